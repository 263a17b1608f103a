/*
 * Interprets a terminal byte stream and keeps the resulting screen. feed() drives a state machine
 * one byte at a time: ground() decodes text for print(), while escape() and csiByte() collect
 * sequences, which dispatchCsi() carries out on the active grid. The state lives in members, so a
 * sequence or a UTF-8 character may be split between calls. Answers gather in replies_ until
 * taken, and changed() raises a version number that tells a viewer when to redraw.
 */
#include "tools/parscreen/terminal_model.h"

#include <algorithm>
#include <utility>

#include "platform/cp437.h"
#include "platform/terminal/kitty_keys.h"

namespace parscreen {
namespace {

// A sequence with more parameters than this is read to its end but not carried out.
constexpr std::size_t kMostParameters = 32;
// The cap is applied after each digit, so the largest value ever computed is 9999 * 10 + 9, far
// from overflowing an int.
constexpr int kLargestParameter = 9999;
constexpr std::size_t kDeepestKeyboardStack = 16;
// The PC has blue in bit 0 and red in bit 2, ANSI the other way round.
constexpr std::uint8_t pcColour(int ansi) {
  // Swaps bits 0 and 2 and keeps green (bit 1) and brightness (bit 3): ANSI red 1 becomes 4,
  // yellow 3 becomes 6, bright red 9 becomes 12.
  return static_cast<std::uint8_t>(((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2) | (ansi & 8));
}

// The code page 437 byte shown for a character; '?' for one the PC lacks.
std::uint8_t cellByteOf(char32_t ch) { return platform::cp437::glyphByte(ch).value_or('?'); }

}  // namespace

TerminalModel::TerminalModel() { reset(); }

// back() is valid because each stack keeps at least one entry.
int TerminalModel::keyboardFlags() const { return screens_[active_].keyboardFlags.back(); }

std::string TerminalModel::takeReplies() { return std::exchange(replies_, std::string()); }

int TerminalModel::takeBells() { return std::exchange(bells_, 0); }

// The result holds code page 437 bytes, not UTF-8. row must be within 0 to kRows - 1; it is not
// checked.
std::string TerminalModel::rowText(int row) const {
  std::string text;
  for (const Cell& c : cells()[static_cast<std::size_t>(row)]) text.push_back(static_cast<char>(c.ch));
  return text;
}

// Serves the constructor and ESC c. Replies and bells not yet taken survive, and the version goes
// on counting instead of restarting, so a viewer comparing versions still sees a change.
void TerminalModel::reset() {
  for (ScreenBuffer& s : screens_) {
    for (auto& row : s.cells) row.fill(Cell{});
    s.keyboardFlags.assign(1, 0);
  }
  active_ = 0;
  cursorRow_ = cursorColumn_ = 0;
  wrapPending_ = false;
  autowrap_ = true;
  cursorVisible_ = true;
  applicationCursorKeys_ = false;
  scrollTop_ = 0;
  scrollBottom_ = kRows - 1;
  pen_ = Cell{};
  bold_ = reverse_ = false;
  saved_ = savedForAlternate_ = SavedCursor{};
  awaitingContent_ = true;
  changed();
}

void TerminalModel::feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    // CAN and SUB end any sequence; ESC starts a new one anywhere.
    if (b == 0x18 || b == 0x1A) {
      state_ = State::Ground;
      utf8Left_ = 0;
      continue;
    }
    switch (state_) {
      case State::Ground: ground(b); break;
      case State::Escape: escape(b); break;
      // In ESC ( B, the '(' leads to this state and the 'B' ends it without effect.
      case State::EscapeIntermediate:
        if (b == 0x1B) {
          state_ = State::Escape;
        } else if (b >= 0x30 && b <= 0x7E) {
          state_ = State::Ground;  // character set designations: one set here
        } else if (b < 0x20) {
          control(b);
        }
        break;
      case State::Csi: csiByte(b); break;
      // The contents of these strings are discarded; BEL, or ESC followed by a backslash, ends
      // them.
      case State::String:
        if (b == 0x1B) state_ = State::StringEscape;
        else if (b == 0x07) state_ = State::Ground;
        break;
      case State::StringEscape:
        state_ = b == '\\' ? State::Ground : State::String;
        // A second ESC may itself begin the terminator, so the wait for the backslash goes on.
        if (b == 0x1B) state_ = State::StringEscape;
        break;
    }
  }
}

void TerminalModel::ground(std::uint8_t b) {
  // Each continuation byte adds six bits. For C3 A9 the lead byte leaves 3, and (3 << 6) | 0x29
  // gives U+00E9. The finished character takes one cell, whatever its width elsewhere.
  if (utf8Left_ > 0) {
    if ((b & 0xC0) == 0x80) {
      utf8Code_ = (utf8Code_ << 6) | (b & 0x3F);
      if (--utf8Left_ == 0) print(cellByteOf(utf8Code_));
      return;
    }
    // The character was cut short: '?' stands for it, and the byte that interrupted it is then
    // handled in its own right below.
    utf8Left_ = 0;
    print('?');
  }
  if (b < 0x20 || b == 0x7F) {
    control(b);
  } else if (b < 0x80) {
    print(b);
  } else if (b >= 0xC2 && b <= 0xDF) {
    utf8Code_ = b & 0x1F;
    utf8Left_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    utf8Code_ = b & 0x0F;
    utf8Left_ = 2;
  } else if (b >= 0xF0 && b <= 0xF4) {
    utf8Code_ = b & 0x07;
    utf8Left_ = 3;
  } else {
    print('?');
  }
}

void TerminalModel::control(std::uint8_t b) {
  switch (b) {
    case 0x07: ++bells_; break;
    case 0x08:
      if (cursorColumn_ > 0) moveCursor(cursorRow_, cursorColumn_ - 1);
      break;
    // Tab stops lie at every eighth column: 5 goes to 8, 8 goes to 16, and 75 would go to 80 but
    // stops at 79. No cells are written.
    case 0x09: moveCursor(cursorRow_, std::min(kColumns - 1, (cursorColumn_ / 8 + 1) * 8)); break;
    case 0x0A:
    case 0x0B:
    case 0x0C: lineFeed(); break;
    case 0x0D: moveCursor(cursorRow_, 0); break;
    case 0x1B:
      state_ = State::Escape;
      intermediates_.clear();
      break;
    default: break;
  }
}

void TerminalModel::escape(std::uint8_t b) {
  // Most sequences end with this byte, so Ground is set first and the cases that continue override
  // it.
  state_ = State::Ground;
  switch (b) {
    case '[':
      state_ = State::Csi;
      prefix_ = 0;
      params_.clear();
      paramStarted_ = false;
      sequenceTooLong_ = false;
      intermediates_.clear();
      return;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_': state_ = State::String; return;
    case '7': saved_ = {cursorRow_, cursorColumn_, pen_, bold_}; return;
    case '8':
      pen_ = saved_.pen;
      bold_ = saved_.bold;
      moveCursor(saved_.row, saved_.column);
      return;
    case 'c': reset(); return;
    case 'D': lineFeed(); return;
    case 'E':
      lineFeed();
      moveCursor(cursorRow_, 0);
      return;
    case 'M':
      // At the top margin the region scrolls down and the cursor stays; elsewhere the cursor moves
      // up, and moveCursor() stops it at row 0.
      if (cursorRow_ == scrollTop_) scrollDown(scrollTop_, scrollBottom_, 1);
      else moveCursor(cursorRow_ - 1, cursorColumn_);
      return;
    default: break;
  }
  if (b >= 0x20 && b <= 0x2F) {
    state_ = State::EscapeIntermediate;
  } else if (b < 0x20) {
    // A control byte acts at once without ending the sequence: ESC, CR, D returns the cursor to
    // column 0 and then feeds a line.
    control(b);
    if (b != 0x1B) state_ = State::Escape;
  }
}

// Starts a parameter holding value, unless the sequence has all it can hold.
void TerminalModel::startParameter(int value) {
  if (params_.size() >= kMostParameters) sequenceTooLong_ = true;
  else params_.push_back(value);
}

// Digits build the current parameter, and a separator closes it. A separator with no digits before
// it stores -1 for an omitted value, so ";5H" gives {-1, 5}. A colon counts as a semicolon.
void TerminalModel::csiByte(std::uint8_t b) {
  if (b >= '0' && b <= '9') {
    if (!paramStarted_) {
      startParameter(0);
      paramStarted_ = true;
    }
    if (!sequenceTooLong_) params_.back() = std::min(params_.back() * 10 + (b - '0'), kLargestParameter);
  } else if (b == ';' || b == ':') {
    if (!paramStarted_) startParameter(-1);
    paramStarted_ = false;
  } else if (b >= '<' && b <= '?') {
    // A prefix counts only ahead of the parameters, and only the first one is kept.
    if (params_.empty() && !paramStarted_ && prefix_ == 0) prefix_ = static_cast<char>(b);
  } else if (b >= 0x20 && b <= 0x2F) {
    intermediates_.push_back(static_cast<char>(b));
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = State::Ground;
    if (!sequenceTooLong_ && intermediates_.size() <= 2) dispatchCsi(static_cast<char>(b));
  } else if (b == 0x1B) {
    state_ = State::Escape;
  } else if (b < 0x20) {
    control(b);
  }
}

// Zero and omitted both give the fallback, so CSI 0 A moves up one row just as CSI A does.
int TerminalModel::param(std::size_t i, int fallback) const {
  if (i >= params_.size() || params_[i] <= 0) return fallback;
  return params_[i];
}

void TerminalModel::dispatchCsi(char final) {
  // This test comes first because 'u' without a prefix restores the cursor instead.
  if (final == 'u' && prefix_ != 0) {
    kittyKeyboard(prefix_);
    return;
  }
  // An intermediate byte makes a different command of the same final byte, so it must not reach
  // the switch below. The prefix test further down does the same: CSI > 4 m is not a graphics
  // command.
  if (!intermediates_.empty()) return;
  if (final == 'h' || final == 'l') {
    setMode(final == 'h');
    return;
  }
  if (final == 'c') {
    if (prefix_ == 0 && param(0, 0) == 0) reply("\x1b[?62;22c");
    else if (prefix_ == '>' && param(0, 0) == 0) reply("\x1b[>1;10;0c");
    return;
  }
  if (prefix_ != 0) return;
  const int n = param(0, 1);
  switch (final) {
    // A cursor at or below the top margin stops there; one above it can go on to row 0. With the
    // margin at row 5, ten rows up from row 7 ends at 5, but from row 3 at 0. Moving down mirrors
    // this at the bottom margin.
    case 'A': moveCursor(std::max(cursorRow_ - n, cursorRow_ >= scrollTop_ ? scrollTop_ : 0), cursorColumn_); break;
    case 'B':
    case 'e':
      moveCursor(std::min(cursorRow_ + n, cursorRow_ <= scrollBottom_ ? scrollBottom_ : kRows - 1), cursorColumn_);
      break;
    case 'C':
    case 'a': moveCursor(cursorRow_, cursorColumn_ + n); break;
    case 'D': moveCursor(cursorRow_, cursorColumn_ - n); break;
    case 'E': moveCursor(cursorRow_ + n, 0); break;
    case 'F': moveCursor(cursorRow_ - n, 0); break;
    case 'G':
    case '`': moveCursor(cursorRow_, n - 1); break;
    case 'd': moveCursor(n - 1, cursorColumn_); break;
    case 'H':
    // Positions arrive 1-based and are stored 0-based.
    case 'f': moveCursor(param(0, 1) - 1, param(1, 1) - 1); break;
    case 'J': eraseDisplay(param(0, 0)); break;
    case 'K': eraseInLine(param(0, 0)); break;
    case 'X': eraseCells(cursorRow_, cursorColumn_, std::min(kColumns, cursorColumn_ + n)); break;
    case '@':
    case 'P': shiftCells(final == 'P', n); break;
    case 'L':
    case 'M': insertOrDeleteLines(final == 'L', n); break;
    case 'S': scrollUp(scrollTop_, scrollBottom_, n); break;
    case 'T': scrollDown(scrollTop_, scrollBottom_, n); break;
    case 'm': selectGraphics(); break;
    case 'n': reportStatus(param(0, 0)); break;
    case 'r': setScrollRegion(); break;
    case 's': saved_ = {cursorRow_, cursorColumn_, pen_, bold_}; break;
    case 'u':
      pen_ = saved_.pen;
      bold_ = saved_.bold;
      moveCursor(saved_.row, saved_.column);
      break;
    case 't':
      // The screen has one size; a request for its size in cells is answered.
      if (param(0, 0) == 18) reply("\x1b[8;25;80t");
      break;
    default: break;
  }
}

// Modes 0 and 1 both include the cursor's own cell: at column 10 they clear 10 to 79 and 0 to 10.
void TerminalModel::eraseInLine(int mode) {
  if (mode == 0) eraseCells(cursorRow_, cursorColumn_, kColumns);
  else if (mode == 1) eraseCells(cursorRow_, 0, cursorColumn_ + 1);
  else if (mode == 2) eraseCells(cursorRow_, 0, kColumns);
  wrapPending_ = false;
}

// Deletes n cells at the cursor, pulling the rest of the row left, or
// inserts n blank cells there, pushing it right.
void TerminalModel::shiftCells(bool remove, int n) {
  auto& row = grid()[static_cast<std::size_t>(cursorRow_)];
  // Limits the shift to the cells right of the cursor, which keeps the iterators below within the
  // row: at column 70, a count of 20 becomes 10 and blanks the rest.
  const int count = std::min(n, kColumns - cursorColumn_);
  const auto at = row.begin() + cursorColumn_;
  if (remove) {
    std::move(at + count, row.end(), at);
    std::fill(row.end() - count, row.end(), blankCell());
  } else {
    // Source and target overlap, so a shift to the right must copy from the end backwards.
    std::move_backward(at, row.end() - count, row.end());
    std::fill(at, at + count, blankCell());
  }
  changed();
}

void TerminalModel::insertOrDeleteLines(bool insert, int n) {
  // Outside the scroll region this does nothing. Inside, the cursor row serves as the top of the
  // scrolled part, so rows above it and below the region stay put.
  if (cursorRow_ < scrollTop_ || cursorRow_ > scrollBottom_) return;
  if (insert) scrollDown(cursorRow_, scrollBottom_, n);
  else scrollUp(cursorRow_, scrollBottom_, n);
  moveCursor(cursorRow_, 0);
}

void TerminalModel::reportStatus(int request) {
  if (request == 5) reply("\x1b[0n");
  if (request == 6) {
    // The answer is 1-based: row 4, column 9 is sent as 5;10.
    reply("\x1b[" + std::to_string(cursorRow_ + 1) + ';' + std::to_string(cursorColumn_ + 1) + 'R');
  }
}

void TerminalModel::setScrollRegion() {
  const int top = param(0, 1) - 1;
  const int bottom = std::min(param(1, kRows), kRows) - 1;
  // A region needs at least two rows; otherwise the old one stays and the cursor does not move.
  // "5;20" gives rows 4 to 19, and a bottom beyond the screen is cut to the last row.
  if (top < bottom) {
    scrollTop_ = top;
    scrollBottom_ = bottom;
    moveCursor(0, 0);
  }
}

void TerminalModel::kittyKeyboard(char prefix) {
  std::vector<int>& stack = screens_[active_].keyboardFlags;
  switch (prefix) {
    case '?': reply("\x1b[?" + std::to_string(stack.back()) + 'u'); break;
    case '>':
      // A full stack loses its oldest entry, so a program that pushes without end cannot make it
      // grow.
      if (stack.size() >= kDeepestKeyboardStack) stack.erase(stack.begin());
      stack.push_back(std::max(param(0, 0), 0) & platform::kitty::kAllFlags);
      break;
    case '<': {
      const int count = param(0, 1);
      for (int i = 0; i < count && stack.size() > 1; ++i) stack.pop_back();
      if (count >= static_cast<int>(stack.size())) stack.assign(1, 0);
      break;
    }
    case '=': {
      const int flags = std::max(param(0, 0), 0) & platform::kitty::kAllFlags;
      const int mode = param(1, 1);
      // Mode 1 replaces the top entry, 2 adds bits and 3 removes them: with 5 on top and flags of
      // 1, the results are 1, 5 and 4.
      if (mode == 1) stack.back() = flags;
      else if (mode == 2) stack.back() |= flags;
      else if (mode == 3) stack.back() &= ~flags;
      break;
    }
    default: break;
  }
}

void TerminalModel::setMode(bool on) {
  if (prefix_ != '?') return;
  // One sequence may set several modes. With no parameters the loop still runs once, on mode 0,
  // which does nothing.
  for (std::size_t i = 0; i < std::max<std::size_t>(params_.size(), 1); ++i) {
    switch (param(i, 0)) {
      case 1: applicationCursorKeys_ = on; break;
      case 7:
        autowrap_ = on;
        if (!on) wrapPending_ = false;
        break;
      case 25:
        if (cursorVisible_ != on) changed();
        cursorVisible_ = on;
        break;
      case 47:
      case 1047: switchScreen(on); break;
      case 1049:
        // Saved only when leaving the normal screen, so that a repeated request on the alternate
        // one cannot overwrite the position to return to. It is kept apart from saved_, which the
        // program may use meanwhile.
        if (on && active_ == 0) savedForAlternate_ = {cursorRow_, cursorColumn_, pen_, bold_};
        switchScreen(on);
        if (!on) {
          pen_ = savedForAlternate_.pen;
          bold_ = savedForAlternate_.bold;
          moveCursor(savedForAlternate_.row, savedForAlternate_.column);
        }
        break;
      default: break;
    }
  }
}

// The alternate screen starts blank with fresh keyboard flags on each entry, while the normal one
// keeps its cells and flags for the return. Cursor, pen and scroll region are shared by both.
void TerminalModel::switchScreen(bool alternate) {
  const int wanted = alternate ? 1 : 0;
  if (wanted == active_) return;
  if (alternate) {
    for (auto& row : screens_[1].cells) row.fill(blankCell());
    screens_[1].keyboardFlags.assign(1, 0);
  }
  active_ = wanted;
  wrapPending_ = false;
  awaitingContent_ = true;
  changed();
}

void TerminalModel::selectGraphics() {
  // CSI m without parameters means reset, the same as CSI 0 m.
  if (params_.empty()) params_.push_back(0);
  for (std::size_t i = 0; i < params_.size(); ++i) {
    const int p = std::max(params_[i], 0);
    if ((p == 38 || p == 48) && i + 1 < params_.size()) {
      // Skips the parameters that belong to the colour. In 38;5;9;1 the call takes two, the loop's
      // own step moves past them, and 1 is then read as bold.
      i += extendedColour(p == 38, i + 1);
    } else {
      graphicsParameter(p);
    }
  }
}

// One SGR parameter other than an extended colour.
void TerminalModel::graphicsParameter(int p) {
  if (p == 0) {
    pen_ = Cell{};
    bold_ = reverse_ = false;
  } else if (p == 1 || p == 22) {
    // Bold stays out of pen_.fg and is applied in print(), so that turning it off brings back the
    // plain colour.
    bold_ = p == 1;
  } else if (p == 5 || p == 6 || p == 25) {
    pen_.blink = p != 25;
  } else if (p == 7 || p == 27) {
    reverse_ = p == 7;
  } else if (p >= 30 && p <= 37) {
    pen_.fg = pcColour(p - 30);
  } else if (p == 39) {
    pen_.fg = 7;
  } else if (p >= 40 && p <= 47) {
    pen_.bg = pcColour(p - 40);
  } else if (p == 49) {
    pen_.bg = 0;
  } else if (p >= 90 && p <= 97) {
    pen_.fg = pcColour(p - 90 + 8);
  } else if (p >= 100 && p <= 107) {
    // With blinking on, the PC has only the eight dark backgrounds.
    pen_.bg = pcColour(p - 100);
  }
}

// The colour of 38 or 48 whose form begins at params_[at]: 5;index or
// 2;r;g;b. Indexed colours: the first sixteen are the PC's; others, and
// direct colours, are skipped. Returns the parameters it took.
std::size_t TerminalModel::extendedColour(bool foreground, std::size_t at) {
  if (params_[at] == 5 && at + 1 < params_.size()) {
    const int index = params_[at + 1];
    if (index >= 0 && index < 16) {
      if (foreground) pen_.fg = pcColour(index);
      else pen_.bg = pcColour(index) & 7;
    }
    return 2;
  }
  // The components must be stepped over, or they would be read as attributes of their own. Passing
  // the end of the list merely ends the caller's loop.
  if (params_[at] == 2) return 4;
  return 0;
}

// Erased and scrolled-in cells take the background the pen would show, which under reverse video
// is its foreground without the bright bit.
Cell TerminalModel::blankCell() const {
  Cell c;
  c.bg = reverse_ ? pen_.fg & 7 : pen_.bg;
  return c;
}

void TerminalModel::print(std::uint8_t ch) {
  // The wrap is put off until another character comes. The 80th character leaves the cursor on
  // column 79, so a full row followed by CR LF does not produce an empty row.
  if (wrapPending_) {
    wrapPending_ = false;
    lineFeed();
    cursorColumn_ = 0;
  }
  Cell cell = pen_;
  cell.ch = ch;
  if (bold_ && cell.fg < 8) cell.fg = static_cast<std::uint8_t>(cell.fg + 8);
  // Reverse is applied after bold: bright red 12 on blue 1 becomes foreground 1 on background 4,
  // since the bright bit has no place in a background.
  if (reverse_) {
    const std::uint8_t fg = cell.fg;
    cell.fg = cell.bg;
    cell.bg = fg & 7;
  }
  Cell& target = grid()[static_cast<std::size_t>(cursorRow_)][static_cast<std::size_t>(cursorColumn_)];
  if (target != cell) {
    target = cell;
    changed();
  }
  awaitingContent_ = false;
  if (cursorColumn_ < kColumns - 1) {
    ++cursorColumn_;
    // With autowrap off the cursor stays in the last column, and later characters overwrite it
    // there.
    changed();
  } else if (autowrap_) {
    wrapPending_ = true;
  }
}

void TerminalModel::lineFeed() {
  wrapPending_ = false;
  // Only the bottom margin scrolls. A cursor below the region moves down to the last row and then
  // stays. The column is kept in each case.
  if (cursorRow_ == scrollBottom_) {
    scrollUp(scrollTop_, scrollBottom_, 1);
  } else if (cursorRow_ < kRows - 1) {
    ++cursorRow_;
    changed();
  }
}

void TerminalModel::scrollUp(int top, int bottom, int count) {
  // A count beyond the region's height blanks the whole region. For rows 4 to 19 and a count of 3,
  // rows 7 to 19 move to 4 to 16, and 17 to 19 are blanked.
  count = std::min(count, bottom - top + 1);
  Grid& g = grid();
  std::move(g.begin() + top + count, g.begin() + bottom + 1, g.begin() + top);
  for (int r = bottom - count + 1; r <= bottom; ++r) g[static_cast<std::size_t>(r)].fill(blankCell());
  changed();
}

void TerminalModel::scrollDown(int top, int bottom, int count) {
  count = std::min(count, bottom - top + 1);
  Grid& g = grid();
  // The rows overlap and move down, so they are copied from the bottom up; the other direction
  // would overwrite rows not yet moved.
  std::move_backward(g.begin() + top, g.begin() + bottom + 1 - count, g.begin() + bottom + 1);
  for (int r = top; r < top + count; ++r) g[static_cast<std::size_t>(r)].fill(blankCell());
  changed();
}

void TerminalModel::eraseCells(int row, int from, int to) {
  auto& cells = grid()[static_cast<std::size_t>(row)];
  std::fill(cells.begin() + std::clamp(from, 0, kColumns), cells.begin() + std::clamp(to, 0, kColumns), blankCell());
  changed();
}

void TerminalModel::eraseDisplay(int mode) {
  if (mode == 0) {
    eraseCells(cursorRow_, cursorColumn_, kColumns);
    for (int r = cursorRow_ + 1; r < kRows; ++r) eraseCells(r, 0, kColumns);
  } else if (mode == 1) {
    for (int r = 0; r < cursorRow_; ++r) eraseCells(r, 0, kColumns);
    eraseCells(cursorRow_, 0, cursorColumn_ + 1);
  } else if (mode == 2 || mode == 3) {
    for (int r = 0; r < kRows; ++r) eraseCells(r, 0, kColumns);
    awaitingContent_ = true;
  }
  wrapPending_ = false;
}

// Callers may pass positions off the screen, as they are clamped here. A pending wrap is dropped
// even when the position does not change, so the next character overwrites the last column instead
// of wrapping.
void TerminalModel::moveCursor(int row, int column) {
  row = std::clamp(row, 0, kRows - 1);
  column = std::clamp(column, 0, kColumns - 1);
  wrapPending_ = false;
  if (row != cursorRow_ || column != cursorColumn_) changed();
  cursorRow_ = row;
  cursorColumn_ = column;
}

}  // namespace parscreen
