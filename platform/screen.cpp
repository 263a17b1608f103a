/*
 * Each byte passes through put(), which stores a cell and advances the cursor, wrapping or
 * scrolling through newLine(). The drawing calls raise version_; the private helpers leave that to
 * them.
 */
#include "platform/screen.h"

#include <algorithm>

namespace platform {

Screen::Screen() { clear(); }

void Screen::clear() {
  for (auto& row : cells_) row.fill(Cell{' ', static_cast<std::uint8_t>(colour_)});
  row_ = 1;
  column_ = 1;
  justWrapped_ = false;
  ++version_;
}

// Keeps the low five bits, so 32 becomes 0; version_ stays, as no cell changes.
void Screen::setColour(int colour) { colour_ = colour & 31; }

void Screen::locate(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  justWrapped_ = false;
  ++version_;
}

void Screen::write(std::string_view text) {
  for (char c : text) put(static_cast<std::uint8_t>(c));
  ++version_;
}

void Screen::writeLine(std::string_view text) {
  write(text);
  // After 80 characters from column 1, put() has already moved down, so only the flag is cleared.
  if (justWrapped_) {
    justWrapped_ = false;
  } else {
    newLine();
  }
  ++version_;
}

void Screen::put(std::uint8_t ch) {
  cells_[row_ - 1][column_ - 1] = Cell{ch, static_cast<std::uint8_t>(colour_)};
  justWrapped_ = false;
  if (column_ < kColumns) {
    ++column_;
    return;
  }
  newLine();
  justWrapped_ = true;
}

void Screen::newLine() {
  column_ = 1;
  if (row_ < kRows) {
    ++row_;
  } else {
    scrollUp();
  }
}

void Screen::scrollUp() {
  std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
  cells_.back().fill(Cell{' ', static_cast<std::uint8_t>(colour_)});
}

// The row must be 1 to 25; unlike in locate(), nothing clamps it.
std::string Screen::rowText(int row) const {
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text.push_back(static_cast<char>(cell.ch));
  return text;
}

}  // namespace platform
