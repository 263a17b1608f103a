// Turns the screen model into the bytes that show it on an ANSI terminal,
// frame by frame: only the cells that changed since the last frame are sent.
// Pure: it writes nothing itself, so it can be driven without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace platform {

class ScreenRenderer {
 public:
  // Shown instead of the screen while the window is smaller than it.
  static constexpr std::string_view kEnlargeMessage = "Please enlarge this window to at least 80 x 25";

  // The Linux console shows the bright colours as bold; other terminals get
  // the bright colour codes.
  explicit ScreenRenderer(bool linuxConsole = false) : linuxConsole_(linuxConsole) {}

  // Forgets what the terminal shows, so that the next frame is drawn in full.
  void invalidate() { valid_ = false; }

  // The bytes that bring the terminal from the last frame to this screen,
  // centred in a window of the given size; empty when nothing changed. Every
  // cell's byte is sent as its code page 437 character in UTF-8, so no byte
  // of the screen model reaches the terminal as a control character.
  std::string render(const Screen& screen, int windowRows, int windowColumns);

  // The attribute sequence that selects a screen colour (0-15, +16 blinks)
  // on a black background.
  std::string colourSequence(int colour) const;
  // The shortest attribute sequence from one colour to another (from -1:
  // from an unknown state); empty when they are the same.
  std::string colourChange(int from, int to) const;

 private:
  using Row = std::array<Cell, Screen::kColumns>;

  void showEnlargeMessage(std::string& out, int windowRows, int windowColumns);
  // The shortest sequence that puts the cursor at a window position.
  std::string cheapestMove(int row, int column) const;
  void moveTo(std::string& out, int row, int column);
  // Brings the cursor to a cell of the row, by a move or by writing the
  // unchanged cells before it again, whichever is shorter.
  void reach(std::string& out, const Row& row, int windowRow, int windowColumn, int left);
  // Erases the changed blanks from column c (0-based) on where an erase is
  // shorter than writing them; the number of cells done, 0 when not.
  int eraseBlanks(std::string& out, const Row& row, Row& shown, int c, int windowRow, int windowColumn);
  // Clears the window and records every cell as blank in colour 7.
  void clearWindow(std::string& out);
  // Sends the cells of one row that differ from what the window shows.
  void drawRow(std::string& out, const Row& row, Row& shown, int windowRow, int left, int windowColumns);
  void writeCell(std::string& out, const Cell& cell);
  void advanceCursor(std::uint8_t ch, int windowColumns);
  void setCursorShown(std::string& out, bool shown);

  bool linuxConsole_;
  bool valid_ = false;     // frame_ is what the terminal shows
  bool tooSmall_ = false;  // the terminal shows the enlarge message
  int windowRows_ = 0;
  int windowColumns_ = 0;
  Screen::Cells frame_{};
  int colour_ = -1;       // colour the terminal is set to; -1 unknown
  int cursorRow_ = 0;     // the terminal's cursor, in window positions; 0 unknown
  int cursorColumn_ = 0;  // (each on its own)
  int cursorShown_ = -1;  // 1 shown, 0 hidden, -1 unknown
};

}  // namespace platform
