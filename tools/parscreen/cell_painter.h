// Draws the terminal's cells as the PC's VGA text mode shows them: 9 x 16
// pixel cells of an 8 x 16 font (the ninth column repeats the eighth for
// the line-drawing characters), the 16 VGA colours, blinking cells and the
// underline cursor, on a 720 x 400 picture; and scales that picture onto a
// window with the 4:3 shape of the PC's monitor.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/parscreen/console_font.h"
#include "tools/parscreen/terminal_model.h"

namespace parscreen {

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  bool operator==(const Rect&) const = default;
};

struct Rgb {
  std::uint8_t r, g, b;
};

// The VGA palette of text mode, by PC colour number.
const std::array<Rgb, 16>& vgaColours();

class CellPainter {
 public:
  static constexpr int kCellWidth = 9;
  static constexpr int kCellHeight = 16;
  static constexpr int kWidth = TerminalModel::kColumns * kCellWidth;
  static constexpr int kHeight = TerminalModel::kRows * kCellHeight;
  // The cursor's scan lines within its cell.
  static constexpr int kCursorTop = 13;
  static constexpr int kCursorBottom = 14;
  // Pixel values of the 16 colours, in the format of the picture's user.
  using Palette = std::array<std::uint32_t, 16>;

  CellPainter(const ConsoleFont& font, const Palette& palette);

  struct Phases {
    bool blinkShown = true;   // blinking characters are showing
    bool cursorShown = true;  // the blinking cursor is showing
  };
  // Brings the picture up to date with the cells; returns the box of the
  // pixels that changed (empty when none did).
  Rect paint(const TerminalModel& model, Phases phases);
  // The next paint() draws every cell.
  void invalidate() { valid_ = false; }

  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

 private:
  struct Shown {
    Cell cell;
    bool glyph = true;
    bool cursor = false;
    bool operator==(const Shown&) const = default;
  };
  void drawCell(int row, int column, const Shown& shown);

  const ConsoleFont& font_;
  Palette palette_;
  std::vector<std::uint32_t> pixels_;
  std::array<bool, 256> blank_{};  // characters whose glyph shows nothing
  std::array<std::array<Shown, TerminalModel::kColumns>, TerminalModel::kRows> shown_{};
  bool valid_ = false;
};

// Where the picture goes in a window: the largest 4:3 box, centred.
Rect fitFourByThree(int windowWidth, int windowHeight);

// Copies the part of the 720 x 400 picture inside source, scaled to the
// viewport by nearest neighbour, into a 32-bit pixel buffer; returns the
// destination box written. Every destination pixel takes the same source
// pixel however the copies are cut up.
Rect scaleInto(const std::uint32_t* picture, Rect source, std::uint32_t* destination, int destinationPitch,
               Rect viewport);

}  // namespace parscreen
