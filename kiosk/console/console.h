// The console every screen draws on and reads keys from: screen layout, the
// key wait with its running clock, the typed fields, the prompted line entry
// and the numbered notices.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kiosk/console/key_string.h"
#include "platform/machine.h"

namespace kiosk {

// Where the special key combinations are decided. The console hands it
// every key press before any screen sees it.
class SpecialKeys {
 public:
  virtual ~SpecialKeys() = default;
  virtual bool isSpecial(const platform::KeyEvent& event) const = 0;
  // Acts on a special key press; an action leaves every screen in use by
  // throwing, so the caller does not continue.
  virtual void press(const platform::KeyEvent& event) = 0;
};

// The PC text colours the screens use, by name; adding blink makes one
// blink.
namespace colour {
inline constexpr int black = 0;
inline constexpr int green = 2;
inline constexpr int lightGrey = 7;
inline constexpr int lightBlue = 9;
inline constexpr int lightGreen = 10;
inline constexpr int lightCyan = 11;  // the text colour of every screen
inline constexpr int lightRed = 12;
inline constexpr int lightMagenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
inline constexpr int blink = 16;
}  // namespace colour

// The numbered refusals.
enum class NoticeCode {
  wrongInformation = 1,
  noPassword,
  passwordNotFound,
  managerOnly,
  notChangeable,
  noRecords,
  noPrinter
};

// The text forms of the prompted line entry.
enum class LineForm {
  answer,       // "? " after the prompt; one text item
  plainAnswer,  // the same without "? "
  wholeLine,    // the line exactly as typed
};

class Console {
 public:
  explicit Console(platform::Machine& machine);

  void setSpecialKeys(SpecialKeys* keys) { specialKeys_ = keys; }
  platform::Machine& machine() { return machine_; }
  platform::Screen& screen() { return machine_.screen; }

  // The console used directly.
  void clearScreen() { screen().clear(); }
  void setTextMode() { screen().setTextMode(); }
  void setColour(int colour) { screen().setColour(colour); }
  void locate(int row, int column) { screen().locate(row, column); }
  void print(std::string_view text) { screen().write(text); }
  void printLine(std::string_view text = {}) { screen().writeLine(text); }
  void printAt(int row, int column, std::string_view text);
  void printLineAt(int row, int column, std::string_view text);
  void showCursor(bool visible) { screen().showCursor(visible); }

  // Screen layout.
  void centreLine(int row, std::string_view text);
  void drawBox(int top, int left, int bottom, int right);
  void drawFrame();
  void clearWorkAreas();
  void clearRegion(int firstRow, int lastRow, int leftColumn, int rightColumn);
  // The prompt rows 21 to 23 inside the frame, where the screens ask and
  // the notices and problems are told.
  void clearPromptRows() { clearRegion(kFirstPromptRow, kLastPromptRow, 6, 76); }
  // The notice rows 22 and 23 of the prompt rows: a numbered notice and
  // "Press any key to continue."
  void clearNoticeRows() { clearRegion(kLastPromptRow - 1, kLastPromptRow, 6, 76); }
  static constexpr int kFirstPromptRow = 21;
  static constexpr int kLastPromptRow = 23;

  // Keys.
  // One key without waiting, upper-cased; empty when none is waiting.
  KeyString readKey();
  // Waits for one key with the date and time running in the header band.
  void waitKey();
  const KeyString& lastKey() const { return lastKey_; }
  // The date and time in the header band, as now.
  void showClock();
  // Sleeps until a key may be waiting; no longer than the next clock second
  // when asked, nor than the idle return's moment.
  void idle(bool untilNextSecond);

  // Idle return: a key wait that has waited this long since it began or
  // since the last key calls leave, which leaves by throwing (to the welcome
  // screen). Zero: never.
  void setIdleReturn(std::chrono::seconds after, std::function<void()> leave);
  // While one of these lives, key waits do not return for being idle (the
  // welcome screen itself).
  class IdleReturnPaused {
   public:
    explicit IdleReturnPaused(Console& con) : con_(con) { ++con_.idlePauses_; }
    ~IdleReturnPaused() { --con_.idlePauses_; }
    IdleReturnPaused(const IdleReturnPaused&) = delete;
    IdleReturnPaused& operator=(const IdleReturnPaused&) = delete;

   private:
    Console& con_;
  };

  // Typed fields.
  std::string readNameField();
  std::string readPasswordField();
  std::string readNumberField();
  // True when the text typed at row and column is no longer than maximum.
  // Otherwise the user has been told, has pressed a key, and the entry is
  // blanked for typing again.
  [[nodiscard]] bool checkLength(int row, int column, std::string_view text, std::size_t maximum);
  // Digits typed at the cursor, each shown as "*"; Backspace takes the last
  // one back. Other keys beep, as do a digit past maximum and Enter before
  // minimum. Empty for Esc.
  std::optional<std::string> readSecretDigits(std::size_t minimum, std::size_t maximum);

  // The prompted line entry: the text forms, and the plain-number forms for
  // a 16-bit integer and a 32-bit float. A number that cannot be read or
  // does not fit its type is asked for again after "Redo from start".
  std::string promptLine(std::string_view prompt, LineForm form);
  std::int16_t promptInteger(std::string_view prompt);
  float promptFloat(std::string_view prompt);

  // Notices and sounds.
  void showNotice(NoticeCode code);
  // A notice of the same form with another message.
  void showNoticeText(std::string_view message);
  // Tells of a failure the numbered notices do not cover (a file that could
  // not be written, a printer that failed) in plain words on the prompt
  // rows, and waits for a key.
  void showProblem(std::string_view message);
  // The same with a row each for the two parts.
  void showProblem(std::string_view first, std::string_view second);
  // Tells of something that is not a failure but worth a word (a print-out
  // waiting at the printer) the same way, without the beep.
  void showNote(std::string_view message);
  void beep();

  // Today's date from the system clock as mm-dd-yyyy.
  std::string dateText();

  static constexpr std::size_t kLongestLine = 255;

 private:
  // The next key press that reads as a key or is special; empty when none.
  std::optional<platform::KeyEvent> nextEvent();
  // A message on rows 21 and 22 of the prompt area, "Press any key to
  // continue." on row 23, and the wait for the key.
  void showRows(std::string_view first, std::string_view second, int textColour, bool withBeep);
  std::string readField(std::string_view accepted, bool beepOnRefusal);
  std::string readLine();
  // A key wait begins, or a key came: the idle time starts again.
  void markActive();
  // Blanks the cell before the cursor, on the row above from column 1, and
  // leaves the cursor there.
  void eraseBack();

  platform::Machine& machine_;
  SpecialKeys* specialKeys_ = nullptr;
  KeyString lastKey_;
  std::chrono::milliseconds idleLimit_{0};
  std::function<void()> leaveWhenIdle_;
  std::int64_t activeAt_ = 0;
  int idlePauses_ = 0;
};

}  // namespace kiosk
