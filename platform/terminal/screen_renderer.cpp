#include "platform/terminal/screen_renderer.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"

namespace platform {
namespace {

// Blank cells look alike whatever their colour: the background is always black.
bool isBlank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

bool looksSame(const Cell& a, const Cell& b) { return a == b || (isBlank(a.ch) && isBlank(b.ch)); }

// The symbols of bytes 1 to 31 and 127 are drawn double width by some
// terminals, so the cursor position after them is not relied on.
bool widthUncertain(std::uint8_t ch) { return (ch >= 0x01 && ch < 0x20) || ch == 0x7F; }

std::vector<std::string_view> wrapWords(std::string_view text, int width) {
  std::vector<std::string_view> lines;
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  while (!text.empty()) {
    std::size_t cut = text.size();
    if (cut > limit) {
      cut = text.rfind(' ', limit);
      if (cut == std::string_view::npos || cut == 0) cut = limit;
    }
    lines.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

}  // namespace

std::string ScreenRenderer::colourSequence(int colour) const {
  const int foreground = colour & 15;
  // The PC has blue in bit 0 and red in bit 2, ANSI the other way round.
  const int ansi = ((foreground & 1) << 2) | (foreground & 2) | ((foreground & 4) >> 2);
  std::string out = "\x1b[0;";
  if (foreground >= 8 && linuxConsole_) out += "1;";
  out += std::to_string((foreground >= 8 && !linuxConsole_ ? 90 : 30) + ansi);
  out += ";40";
  if (colour & 16) out += ";5";
  out += 'm';
  return out;
}

void ScreenRenderer::moveTo(std::string& out, int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  if (row == cursorRow_ && cursorColumn_ > 0 && column > cursorColumn_) {
    const int gap = column - cursorColumn_;
    out += gap == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(gap) + "C";
  } else {
    out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenRenderer::setCursorShown(std::string& out, bool shown) {
  if (cursorShown_ == static_cast<int>(shown)) return;
  out += shown ? "\x1b[?25h" : "\x1b[?25l";
  cursorShown_ = shown;
}

void ScreenRenderer::showEnlargeMessage(std::string& out, int windowRows, int windowColumns) {
  out += "\x1b[0m\x1b[2J";
  colour_ = -1;
  setCursorShown(out, false);
  const std::vector<std::string_view> lines = wrapWords(kEnlargeMessage, windowColumns);
  const int shown = std::min(static_cast<int>(lines.size()), std::max(windowRows, 1));
  const int top = std::max(1, (windowRows - shown) / 2 + 1);
  for (int i = 0; i < shown; ++i) {
    const std::string_view line = lines[static_cast<std::size_t>(i)].substr(
        0, static_cast<std::size_t>(std::max(windowColumns, 1)));
    const int column = std::max(1, (windowColumns - static_cast<int>(line.size())) / 2 + 1);
    out += "\x1b[" + std::to_string(top + i) + ';' + std::to_string(column) + 'H';
    out += line;
  }
  cursorRow_ = 0;
  cursorColumn_ = 0;
}

std::string ScreenRenderer::render(const Screen& screen, int windowRows, int windowColumns) {
  std::string out;
  if (windowRows != windowRows_ || windowColumns != windowColumns_) {
    valid_ = false;
    windowRows_ = windowRows;
    windowColumns_ = windowColumns;
  }
  if (windowRows < Screen::kRows || windowColumns < Screen::kColumns) {
    if (valid_ && tooSmall_) return out;
    showEnlargeMessage(out, windowRows, windowColumns);
    valid_ = true;
    tooSmall_ = true;
    return out;
  }
  if (!valid_ || tooSmall_) {
    // Clearing in colour 7 on black leaves every cell blank, which is what
    // the frame then records.
    setCursorShown(out, false);
    out += colourSequence(7);
    colour_ = 7;
    out += "\x1b[2J";
    for (auto& row : frame_) row.fill(Cell{' ', 7});
    cursorRow_ = 0;
    cursorColumn_ = 0;
    valid_ = true;
    tooSmall_ = false;
  }
  const int top = (windowRows - Screen::kRows) / 2;
  const int left = (windowColumns - Screen::kColumns) / 2;
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      const Cell& cell = screen.cells()[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      Cell& shown = frame_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (looksSame(cell, shown)) continue;
      setCursorShown(out, false);
      moveTo(out, top + r + 1, left + c + 1);
      if (isBlank(cell.ch)) {
        if (colour_ < 0) {
          out += colourSequence(cell.colour);
          colour_ = cell.colour;
        }
        out += ' ';
      } else {
        if (cell.colour != colour_) {
          out += colourSequence(cell.colour);
          colour_ = cell.colour;
        }
        cp437::appendGlyph(out, cell.ch);
      }
      shown = cell;
      ++cursorColumn_;
      // With autowrap off the cursor stays on the last column.
      if (widthUncertain(cell.ch) || cursorColumn_ > windowColumns) cursorColumn_ = 0;
    }
  }
  if (screen.cursorVisible()) {
    moveTo(out, top + screen.cursorRow(), left + screen.cursorColumn());
    setCursorShown(out, true);
  } else {
    setCursorShown(out, false);
  }
  return out;
}

}  // namespace platform
