/*
 * Compares a screen with a record of what the terminal last showed and returns the escape
 * sequences and glyphs that make up the difference. render() settles the window size first,
 * showing a message if the screen does not fit and otherwise clearing when the record is stale,
 * then walks the rows and finally places the cursor. Each output step also updates the shared
 * record of frame, colour and cursor position, because later steps pick their shortest sequence
 * from it. The caller must therefore send every returned string in full and in order.
 */
#include "platform/terminal/screen_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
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

// The PC has blue in bit 0 and red in bit 2, ANSI the other way round.
int ansiColour(int foreground) { return ((foreground & 1) << 2) | (foreground & 2) | ((foreground & 4) >> 2); }

// A parameter of 1 is the default in the cursor and erase sequences, so it is left out: one step
// right is "ESC [ C".
std::string number(int n) { return n == 1 ? std::string() : std::to_string(n); }

// Each line is a view into text, so text must outlive the result. The search for a space includes
// index limit itself, so a word ending exactly at the width still fits. With width 40 the enlarge
// message breaks at the space at index 38, giving "80 x 25" as the second line.
std::vector<std::string_view> wrapWords(std::string_view text, int width) {
  std::vector<std::string_view> lines;
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  while (!text.empty()) {
    std::size_t cut = text.size();
    if (cut > limit) {
      cut = text.rfind(' ', limit);
      // With no space to break at, the word is split at the width. The cut is then at least 1, so
      // the loop always advances.
      if (cut == std::string_view::npos || cut == 0) cut = limit;
    }
    lines.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

}  // namespace

// Starts with a reset, so the result does not depend on the state before it. Colour 12 has ANSI
// colour 1 and is bright: it gives "0;91;40", or "0;1;31;40" on the Linux console.
std::string ScreenRenderer::colourSequence(int colour) const {
  const int foreground = colour & 15;
  const int ansi = ansiColour(foreground);
  std::string out = "\x1b[0;";
  if (foreground >= 8 && linuxConsole_) out += "1;";
  out += std::to_string((foreground >= 8 && !linuxConsole_ ? 90 : 30) + ansi);
  out += ";40";
  if (colour & 16) out += ";5";
  out += 'm';
  return out;
}

std::string ScreenRenderer::colourChange(int from, int to) const {
  if (from < 0) return colourSequence(to);
  if (from == to) return {};
  // Only what differs, unless starting afresh is shorter.
  const int oldForeground = from & 15;
  const int newForeground = to & 15;
  std::string params;
  auto add = [&params](const std::string& p) { params += (params.empty() ? "" : ";") + p; };
  if (linuxConsole_) {
    const bool oldBold = oldForeground >= 8;
    const bool newBold = newForeground >= 8;
    // Bold stands for brightness here, so 22 (normal intensity) goes back to a dark colour without
    // touching the rest.
    if (oldBold != newBold) add(newBold ? "1" : "22");
    if ((oldForeground & 7) != (newForeground & 7)) add(std::to_string(30 + ansiColour(newForeground)));
  } else if (oldForeground != newForeground) {
    add(std::to_string((newForeground >= 8 ? 90 : 30) + ansiColour(newForeground)));
  }
  if ((from & 16) != (to & 16)) add((to & 16) ? "5" : "25");
  std::string changed = "\x1b[" + params + "m";
  std::string afresh = colourSequence(to);
  // On the Linux console, going from 31 to 1 needs "22;34;25", one byte longer than "0;34;40", so
  // the full sequence wins.
  return changed.size() <= afresh.size() ? changed : afresh;
}

// Starts from the absolute move, which works from any state, and replaces it only with something
// strictly shorter. Relative moves need the matching coordinate known, that is above 0. From
// column 20 to 23 on row 10, "10;23H" takes 8 bytes with its introducer, "23G" 5 and "3C" 4.
std::string ScreenRenderer::cheapestMove(int row, int column) const {
  std::string best = "\x1b[" + number(row) + (column == 1 ? "" : ";" + std::to_string(column)) + "H";
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (cursorRow_ == row) {
    consider("\x1b[" + number(column) + "G");
    if (cursorColumn_ > 0 && column > cursorColumn_) consider("\x1b[" + number(column - cursorColumn_) + "C");
    if (cursorColumn_ > 0 && column < cursorColumn_) consider("\x1b[" + number(cursorColumn_ - column) + "D");
  } else if (cursorColumn_ == column && cursorColumn_ > 0) {
    consider("\x1b[" + number(row) + "d");
    if (cursorRow_ > 0 && row > cursorRow_) consider("\x1b[" + number(row - cursorRow_) + "B");
    if (cursorRow_ > 0 && row < cursorRow_) consider("\x1b[" + number(cursorRow_ - row) + "A");
  } else if (cursorRow_ > 0 && column == 1) {
    // E and F also return to column 1, so only the row has to be known.
    consider("\x1b[" + number(std::abs(row - cursorRow_)) + (row > cursorRow_ ? "E" : "F"));
  }
  return best;
}

void ScreenRenderer::moveTo(std::string& out, int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  out += cheapestMove(row, column);
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenRenderer::setCursorShown(std::string& out, bool shown) {
  // The unknown state, -1, equals neither value, so the first call always sends a sequence.
  if (cursorShown_ == static_cast<int>(shown)) return;
  out += shown ? "\x1b[?25h" : "\x1b[?25l";
  cursorShown_ = shown;
}

void ScreenRenderer::showEnlargeMessage(std::string& out, int windowRows, int windowColumns) {
  out += "\x1b[0m\x1b[2J";
  // The plain reset leaves the terminal's own default colours, which match no screen colour.
  colour_ = -1;
  setCursorShown(out, false);
  const std::vector<std::string_view> lines = wrapWords(kEnlargeMessage, windowColumns);
  const int shown = std::min(static_cast<int>(lines.size()), std::max(windowRows, 1));
  const int top = std::max(1, (windowRows - shown) / 2 + 1);
  for (int i = 0; i < shown; ++i) {
    const std::string_view line =
        lines[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(std::max(windowColumns, 1)));
    // In a window 40 wide, the 38-character first line starts at column 2 and the 7-character
    // second line at column 17.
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
    // The message is already there for this same window size, so nothing is sent.
    if (valid_ && tooSmall_) return out;
    showEnlargeMessage(out, windowRows, windowColumns);
    valid_ = true;
    tooSmall_ = true;
    return out;
  }
  if (!valid_ || tooSmall_) clearWindow(out);
  const int top = (windowRows - Screen::kRows) / 2;
  // With 80 columns in a window of 100, left is 10 and the first cell lands in window column 11.
  const int left = (windowColumns - Screen::kColumns) / 2;
  for (int r = 0; r < Screen::kRows; ++r) {
    drawRow(out, screen.cells()[static_cast<std::size_t>(r)], frame_[static_cast<std::size_t>(r)], top + r + 1, left,
            windowColumns);
  }
  if (screen.cursorVisible()) {
    // No 1 is added here, unlike for the rows above: the screen's cursor position already counts
    // from 1. The move comes before showing, so the cursor does not appear at the last drawn cell.
    moveTo(out, top + screen.cursorRow(), left + screen.cursorColumn());
    setCursorShown(out, true);
  } else {
    setCursorShown(out, false);
  }
  return out;
}

void ScreenRenderer::clearWindow(std::string& out) {
  // Clearing in colour 7 on black leaves every cell blank, which is what
  // the frame then records.
  out += colourSequence(7);
  colour_ = 7;
  out += "\x1b[2J";
  // The record must match the cleared window exactly, since drawRow() skips whatever agrees with
  // it.
  for (auto& row : frame_) row.fill(Cell{' ', 7});
  cursorRow_ = 0;
  cursorColumn_ = 0;
  valid_ = true;
  tooSmall_ = false;
}

void ScreenRenderer::drawRow(std::string& out, const Row& row, Row& shown, int windowRow, int left, int windowColumns) {
  for (int c = 0; c < Screen::kColumns; ++c) {
    const Cell& cell = row[static_cast<std::size_t>(c)];
    if (looksSame(cell, shown[static_cast<std::size_t>(c)])) continue;
    if (isBlank(cell.ch)) {
      if (const int erased = eraseBlanks(out, row, shown, c, windowRow, left + c + 1)) {
        // The loop's own increment accounts for the remaining cell.
        c += erased - 1;
        continue;
      }
    }
    reach(out, row, windowRow, left + c + 1, left);
    writeCell(out, cell);
    shown[static_cast<std::size_t>(c)] = cell;
    advanceCursor(cell.ch, windowColumns);
  }
}

void ScreenRenderer::writeCell(std::string& out, const Cell& cell) {
  if (isBlank(cell.ch)) {
    // A space shows only the background, so any known colour will do and a colour change is saved.
    if (colour_ < 0) {
      out += colourSequence(cell.colour);
      colour_ = cell.colour;
    }
    out += ' ';
  } else {
    out += colourChange(colour_, cell.colour);
    colour_ = cell.colour;
    cp437::appendGlyph(out, cell.ch);
  }
}

// Column 0 makes the next reach() send a real move, while the row stays known and keeps that move
// short.
void ScreenRenderer::advanceCursor(std::uint8_t ch, int windowColumns) {
  ++cursorColumn_;
  // With autowrap off the cursor stays on the last column.
  if (widthUncertain(ch) || cursorColumn_ > windowColumns) cursorColumn_ = 0;
}

void ScreenRenderer::reach(std::string& out, const Row& row, int windowRow, int windowColumn, int left) {
  if (windowRow == cursorRow_ && windowColumn == cursorColumn_) return;
  std::string move = cheapestMove(windowRow, windowColumn);
  // Writing the unchanged cells up to the target again can be cheaper than
  // a move: blanks in any colour, characters in the colour set now.
  if (windowRow == cursorRow_ && cursorColumn_ > left && windowColumn > cursorColumn_ &&
      windowColumn - cursorColumn_ < static_cast<int>(move.size()) && colour_ >= 0) {
    std::string again;
    // Window column w holds cell w - left - 1. These cells come before the target, so drawRow()
    // has already brought them up to date and rewriting them changes nothing visible.
    for (int k = cursorColumn_ - left - 1; k < windowColumn - left - 1; ++k) {
      const Cell& gap = row[static_cast<std::size_t>(k)];
      if (isBlank(gap.ch)) {
        again += ' ';
      } else if (gap.colour == colour_ && !widthUncertain(gap.ch)) {
        cp437::appendGlyph(again, gap.ch);
      } else {
        // Equal length fails the comparison below, so the move is kept.
        again = move;
        break;
      }
    }
    if (again.size() < move.size()) move = std::move(again);
  }
  out += move;
  cursorRow_ = windowRow;
  cursorColumn_ = windowColumn;
}

// The caller passes a changed blank cell at c. On 0 nothing was sent or recorded, and the caller
// writes that one cell as a space.
int ScreenRenderer::eraseBlanks(std::string& out, const Row& row, Row& shown, int c, int windowRow, int windowColumn) {
  // The stretch of cells blank in the new screen, and the last changed one.
  int end = c;
  while (end + 1 < Screen::kColumns && isBlank(row[static_cast<std::size_t>(end) + 1].ch)) ++end;
  int lastChanged = c;
  for (int k = c; k <= end; ++k) {
    if (!looksSame(row[static_cast<std::size_t>(k)], shown[static_cast<std::size_t>(k)])) lastChanged = k;
  }
  bool moreOnRow = false;
  for (int k = end + 1; k < Screen::kColumns && !moreOnRow; ++k) {
    moreOnRow = !looksSame(row[static_cast<std::size_t>(k)], shown[static_cast<std::size_t>(k)]);
  }
  // Beyond the screen's last column the window is always blank, so a
  // stretch that reaches it can be erased to the end of the line.
  const bool toLineEnd = end == Screen::kColumns - 1;
  const std::string erase = toLineEnd ? "\x1b[K" : "\x1b[" + number(lastChanged - c + 1) + "X";
  // The 3 below is the length of the shortest move, "ESC [ C". Six changed blanks with more to
  // draw cost 4 + 3 bytes against 6 spaces, so they are written; eight are erased.
  const int written = lastChanged - c + 1;
  // An erase leaves the cursor where it is, so the next cell of the row
  // needs a move.
  if (static_cast<int>(erase.size()) + (moreOnRow ? 3 : 0) >= written) return 0;
  reach(out, row, windowRow, windowColumn, windowColumn - c - 1);
  // Terminals may fill erased cells with the current background, so a black one must be set first.
  if (colour_ < 0) {
    out += colourSequence(7);
    colour_ = 7;
  }
  out += erase;
  // Erasing to the end of the line covers the whole stretch, while the counted erase stops at the
  // last changed cell.
  const int last = toLineEnd ? end : lastChanged;
  for (int k = c; k <= last; ++k) shown[static_cast<std::size_t>(k)] = row[static_cast<std::size_t>(k)];
  return last - c + 1;
}

}  // namespace platform
