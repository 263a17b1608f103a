// The screen of the window's terminal: an 80 x 25 grid of PC text cells fed
// by the bytes the program inside writes, with the answers the program asks
// for (the kitty keyboard flags, device attributes, the cursor position).
// Pure: bytes in, cells and replies out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parscreen {

// One character cell as the PC's text mode holds it: a code page 437 byte,
// a foreground colour 0-15, a background colour 0-7 and the blink bit.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

class TerminalModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  using Grid = std::array<std::array<Cell, kColumns>, kRows>;

  TerminalModel();

  void feed(std::string_view bytes);

  // The screen shown (normal or alternate).
  const Grid& cells() const { return screens_[active_].cells; }
  // 0-based, clamped to the screen.
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  // The kitty keyboard flags in force on the screen shown.
  int keyboardFlags() const;
  // Cursor keys in application mode (DECCKM).
  bool applicationCursorKeys() const { return applicationCursorKeys_; }
  // Bytes to send back to the program, oldest first; taking them empties the queue.
  std::string takeReplies();
  // Bell characters received since the last call.
  int takeBells();
  // Counts changes of anything shown.
  std::uint64_t version() const { return version_; }
  // True from a whole-screen clear or a switch of screens until the next
  // character is written: the picture is then about to be drawn afresh.
  bool awaitingContent() const { return awaitingContent_; }
  // The bytes of one row (0-based), for tests and diagnostics.
  std::string rowText(int row) const;

 private:
  enum class State { Ground, Escape, EscapeIntermediate, Csi, String, StringEscape };
  struct ScreenBuffer {
    Grid cells{};
    std::vector<int> keyboardFlags{0};  // the kitty flags stack, top last
  };
  struct SavedCursor {
    int row = 0;
    int column = 0;
    Cell pen{};
    bool bold = false;
  };

  void ground(std::uint8_t b);
  void control(std::uint8_t b);
  void escape(std::uint8_t b);
  void csiByte(std::uint8_t b);
  void dispatchCsi(char final);
  void print(std::uint8_t cp437);
  void selectGraphics();
  void setMode(bool on);
  void kittyKeyboard(char prefix);
  void reply(std::string_view bytes) { replies_.append(bytes); }

  Grid& grid() { return screens_[active_].cells; }
  Cell blankCell() const;
  void lineFeed();
  void scrollUp(int top, int bottom, int count);
  void scrollDown(int top, int bottom, int count);
  void eraseCells(int row, int from, int to);  // columns [from, to)
  void eraseDisplay(int mode);
  void moveCursor(int row, int column);
  void switchScreen(bool alternate);
  void reset();
  void changed() { ++version_; }
  int param(std::size_t i, int fallback) const;

  std::array<ScreenBuffer, 2> screens_{};
  int active_ = 0;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool wrapPending_ = false;
  bool autowrap_ = true;
  bool cursorVisible_ = true;
  bool applicationCursorKeys_ = false;
  int scrollTop_ = 0;
  int scrollBottom_ = kRows - 1;
  Cell pen_{};
  bool bold_ = false;
  bool reverse_ = false;
  SavedCursor saved_{};
  SavedCursor savedForAlternate_{};

  State state_ = State::Ground;
  char prefix_ = 0;
  std::string intermediates_;
  std::vector<int> params_;
  bool paramStarted_ = false;
  bool sequenceTooLong_ = false;
  std::uint32_t utf8Code_ = 0;
  int utf8Left_ = 0;

  std::string replies_;
  int bells_ = 0;
  std::uint64_t version_ = 0;
  bool awaitingContent_ = false;
};

}  // namespace parscreen
