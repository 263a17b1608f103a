// The PC's 80 x 25 colour text screen: cells of a code page 437 byte and a
// colour, a current colour and a cursor. All drawing goes to this model;
// frontends only present it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Colour 0-15 is the PC text colour; adding 16 makes it blink. The
// background is always black.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t colour = 7;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  using Cells = std::array<std::array<Cell, kColumns>, kRows>;

  Screen();

  // Blanks every cell in the current colour and homes the cursor.
  void clear();
  // Selects the 80 x 25 colour text mode, which is the only mode there is.
  void setTextMode() {}
  void setColour(int colour);
  // Rows and columns are 1-based; out-of-range values are clamped.
  void locate(int row, int column);
  // Writes bytes at the cursor in the current colour. A character written in
  // column 80 moves the cursor to column 1 of the next row; writing past the
  // bottom row scrolls the screen up one row.
  void write(std::string_view text);
  // Writes the text, then moves the cursor to column 1 of the next row. A
  // line end right after a wrap at column 80 does not add a second row.
  void writeLine(std::string_view text = {});
  void showCursor(bool visible) { cursorVisible_ = visible; }

  int colour() const { return colour_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  const Cell& at(int row, int column) const { return cells_[row - 1][column - 1]; }
  const Cells& cells() const { return cells_; }
  // The bytes of one row, for tests and diagnostics.
  std::string rowText(int row) const;
  // Counts changes, so a frontend can tell whether anything is new.
  std::uint64_t version() const { return version_; }

 private:
  void put(std::uint8_t ch);
  void newLine();
  void scrollUp();

  Cells cells_{};
  int colour_ = 7;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = true;
  bool justWrapped_ = false;
  std::uint64_t version_ = 0;
};

}  // namespace platform
