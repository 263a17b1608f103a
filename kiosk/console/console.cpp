/*
 * Draws the kiosk's framed screen and reads what is typed on it, as single keys, checked fields,
 * edited lines, numbers and masked digits. Input comes from the machine's keyboard through
 * nextEvent; the field and wait loops take it from readKey, while readLine handles events itself
 * so that it can put off special keys. When no key is waiting, a loop calls idle, which flushes
 * the printer and sleeps until input or a time limit. The loops share activeAt_, set by markActive
 * when a prompt starts and at the keys it takes, from which idle measures when to leave an
 * abandoned screen. Notices and problems clear the prompt rows, show their text and block in
 * waitKey.
 */
#include "kiosk/console/console.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "platform/numbers.h"

namespace kiosk {

using platform::readNumberAnswer;
using platform::toInt16;
namespace {

constexpr std::string_view kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ'";
constexpr std::string_view kPasswordCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
constexpr std::string_view kNumberCharacters = ".0123456789";

// showNotice indexes this table with the code's number less one, so the order must follow
// NoticeCode, whose numbering has to start at 1.
constexpr std::string_view kNoticeMessages[] = {
    " You must enter the correct information ! ",       " You MUST enter a proper password ! ",
    " Your  Password  was not found !  Try again. ",    " Only Course Manager allowed this function ! ",
    " Changes to this area are not allowed ! ",         " There are NO RECORDS in the database ! ",
    " There is NO PRINTER connected to your system ! ",
};

constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kEnter = 13;
constexpr char kEsc = 27;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a typed line as one text item; empty when the line must be typed
// again.
std::optional<std::string> textItem(std::string_view line) {
  // An unquoted item ends at a comma and loses its outer blanks; a quoted one keeps blanks and
  // commas. An empty line is a valid empty item, not a refusal.
  std::size_t i = 0;
  while (i < line.size() && isBlank(line[i])) ++i;
  std::string item;
  std::size_t rest;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    // A missing closing quote is accepted: the item then runs to the end of the line.
    if (close == std::string_view::npos) {
      item = std::string(line.substr(i + 1));
      rest = line.size();
    } else {
      item = std::string(line.substr(i + 1, close - i - 1));
      rest = close + 1;
    }
  } else {
    const std::size_t comma = line.find(',', i);
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    item = std::string(line.substr(i, end - i));
    while (!item.empty() && isBlank(item.back())) item.pop_back();
    rest = end;
  }
  // Only blanks may follow the item. SMITH, ANN leaves the comma here and is refused, while
  // "SMITH, ANN" in quotes passes as one item.
  for (std::size_t j = rest; j < line.size(); ++j) {
    if (!isBlank(line[j])) return std::nullopt;
  }
  return item;
}

// A message from the system (a file name, an error text) with anything
// that is no plain printable character shown as "?".
std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  }
  return out;
}

}  // namespace

Console::Console(platform::Machine& machine) : machine_(machine) {}

void Console::printAt(int row, int column, std::string_view text) {
  locate(row, column);
  print(text);
}

void Console::printLineAt(int row, int column, std::string_view text) {
  locate(row, column);
  printLine(text);
}

void Console::centreLine(int row, std::string_view text) {
  const int length = static_cast<int>(text.size());
  // A text of 28 characters starts at (80 - 28) / 2 + 1 = 27 and leaves 26 columns free on each
  // side. Without the test for long texts the column would fall below 1 from 82 characters on.
  const int column = length >= 79 ? 1 : (80 - length) / 2 + 1;
  printLineAt(row, column, text);
}

void Console::drawBox(int top, int left, int bottom, int right) {
  // The edge fills the columns between the corners: 12 characters for columns 6 to 19. A box too
  // narrow for an edge gets an empty one, as a negative count would turn into a huge size.
  const std::string edge(static_cast<std::size_t>(right > left + 1 ? right - left - 1 : 0), '\xCD');
  printAt(top, left, "\xC9" + edge);
  printAt(top, right, "\xBB");
  for (int row = top + 1; row <= bottom - 1; ++row) {
    printAt(row, left, "\xBA");
    printAt(row, right, "\xBA");
  }
  printAt(bottom, left, "\xC8" + edge);
  printAt(bottom, right, "\xBC");
}

void Console::drawFrame() {
  setColour(colour::green);
  drawBox(1, 6, 3, 19);
  drawBox(1, 62, 3, 75);
  setColour(colour::lightGrey);
  drawBox(1, 20, 3, 61);
  setColour(colour::lightCyan);
  drawBox(4, 3, 20, 78);
  printLineAt(2, 21, std::string(40, ' '));
}

// The blanks stay inside the large box of drawFrame, whose lines are in rows 4 and 20 and columns
// 3 and 78, so the frame need not be drawn again.
void Console::clearWorkAreas() {
  for (int row = 5; row <= 19; ++row) printLineAt(row, 6, std::string(70, ' '));
  for (int row = 21; row <= 23; ++row) printLineAt(row, 1, std::string(75, ' '));
}

// The right column itself is not cleared: columns 10 to 20 blank 10 through 19. Both rows are
// included.
void Console::clearRegion(int firstRow, int lastRow, int leftColumn, int rightColumn) {
  const std::size_t width = rightColumn > leftColumn ? static_cast<std::size_t>(rightColumn - leftColumn) : 0;
  for (int row = firstRow; row <= lastRow; ++row) printLineAt(row, leftColumn, std::string(width, ' '));
}

std::optional<platform::KeyEvent> Console::nextEvent() {
  while (auto event = machine_.keyboard.poll()) {
    // Events that give no text and are no special key are dropped here, so an empty result means
    // that the queue has run dry, not that an unusable key was pressed.
    if (keyStringOf(*event).empty() && !(specialKeys_ && specialKeys_->isSpecial(*event))) continue;
    return event;
  }
  return std::nullopt;
}

// Returns at once, with an empty string when nothing is waiting; callers take that as the sign to
// call idle. Letters come back in upper case, which is why the accepted sets of the fields hold
// capitals only.
KeyString Console::readKey() {
  while (auto event = nextEvent()) {
    if (specialKeys_ && specialKeys_->isSpecial(*event)) {
      specialKeys_->press(*event);  // leaves by throwing when acted on
      continue;
    }
    markActive();
    return upperCased(keyStringOf(*event));
  }
  return {};
}

void Console::markActive() { activeAt_ = platform::millisecondsOf(machine_.clock.now()); }

// A limit of zero or less, or an empty function, turns the idle return off.
void Console::setIdleReturn(std::chrono::seconds after, std::function<void()> leave) {
  idleLimit_ = after;
  leaveWhenIdle_ = std::move(leave);
}

// Waits once at most and reads no key, so the caller must poll again afterwards.
void Console::idle(bool untilNextSecond) {
  // Bytes held back for the printer go out before the wait; a failure stays
  // with the port, which reports it at the print-out's next write or end.
  static_cast<void>(machine_.printer.flush());
  const platform::DateTime now = machine_.clock.now();
  std::optional<std::chrono::milliseconds> limit;
  if (untilNextSecond) {
    const int millisecond = now.millisecond;
    // At 250 ms past the second the wait is 750 ms. A millisecond outside 0 to 999 counts as 0,
    // which keeps the limit between 1 and 1000 ms.
    limit = std::chrono::milliseconds(1000 - (millisecond < 0 || millisecond > 999 ? 0 : millisecond));
  }
  if (idleLimit_.count() > 0 && idlePauses_ == 0 && leaveWhenIdle_) {
    const std::int64_t at = platform::millisecondsOf(now);
    if (at < activeAt_) activeAt_ = at;  // the clock was set back
    // With a limit of 60 s and the last activity 45 s ago, 15 s are left; the shorter of this and
    // the wait for the next second is used below.
    const std::chrono::milliseconds left = idleLimit_ - std::chrono::milliseconds(at - activeAt_);
    if (left.count() <= 0) {
      // Restarted before the call, so that the full limit applies again however the function
      // leaves.
      activeAt_ = at;
      leaveWhenIdle_();
      return;
    }
    if (!limit || left < *limit) limit = left;
  }
  machine_.keyboard.waitForInput(limit);
}

void Console::showClock() {
  const platform::DateTime now = machine_.clock.now();
  char date[16];
  char time[16];
  // The remainders keep each number to two digits, so that the text fits its buffer; 2025 shows as
  // 25.
  std::snprintf(date, sizeof date, " %02d/%02d/%02d ", now.month % 100, now.day % 100, now.year % 100);
  std::snprintf(time, sizeof time, " %02d:%02d:%02d ", now.hour % 100, now.minute % 100, now.second % 100);
  setColour(colour::lightBlue);
  printLineAt(2, 8, date);
  printLineAt(2, 64, time);
}

void Console::waitKey() {
  markActive();
  showCursor(false);
  KeyString key;
  for (;;) {
    key = readKey();
    showClock();
    if (!key.empty()) break;
    // Waking at the next second lets the loop redraw the clock while no key comes.
    idle(true);
  }
  showCursor(true);
  // showClock has left its own colour set, so the usual one is put back for the caller.
  setColour(colour::lightCyan);
  lastKey_ = key;
}

// Collects characters until Enter, with no length limit of its own; checkLength tests the result.
// Backspace is in none of the accepted sets, so it is refused like any other wrong key, and what
// was typed before stays.
std::string Console::readField(std::string_view accepted, bool beepOnRefusal) {
  markActive();
  std::string text;
  for (;;) {
    const KeyString key = readKey();
    if (key.empty()) {
      idle(false);
      continue;
    }
    // Esc is passed over silently; without this line it would count as a refused key.
    if (key == key::esc) continue;
    if (key == key::enter) return text;
    if (key.size() != 1 || accepted.find(key[0]) == std::string_view::npos) {
      if (beepOnRefusal) {
        beep();
      } else {
        showNotice(NoticeCode::wrongInformation);
      }
      continue;
    }
    text += key;
    print(key);
  }
}

std::string Console::readNameField() { return readField(kNameCharacters, false); }
std::string Console::readPasswordField() { return readField(kPasswordCharacters, false); }
std::string Console::readNumberField() { return readField(kNumberCharacters, true); }

bool Console::checkLength(int row, int column, std::string_view text, std::size_t maximum) {
  if (text.size() <= maximum) return true;
  clearPromptRows();
  beep();
  setColour(colour::lightMagenta);
  printLineAt(23, 12, " Characters EXCEED maximum !  Press any key to continue. ");
  waitKey();
  setColour(colour::lightCyan);
  printLineAt(23, 1, std::string(79, ' '));
  // Blanks the field from its first column through 75: a field at column 40 gets 36 blanks.
  printLineAt(row, column, std::string(static_cast<std::size_t>(column < 76 ? 76 - column : 0), ' '));
  return false;
}

void Console::eraseBack() {
  int row = screen().cursorRow();
  int column = screen().cursorColumn() - 1;
  // Stepping back from column 1 goes to the last column of the row above, so a line that wrapped
  // can be erased; in row 1 the row stays.
  if (column < 1) {
    column = platform::Screen::kColumns;
    row = row > 1 ? row - 1 : 1;
  }
  locate(row, column);
  print(" ");
  // Printing the blank moved the cursor on, so it is set back once more.
  locate(row, column);
}

// Unlike readKey, this keeps the case of letters and holds special keys back until Enter, since
// acting on one may throw and lose the half-typed line.
std::string Console::readLine() {
  markActive();
  std::string line;
  std::vector<platform::KeyEvent> deferred;
  for (;;) {
    const auto event = nextEvent();
    if (!event) {
      idle(false);
      continue;
    }
    if (specialKeys_ && specialKeys_->isSpecial(*event)) {
      deferred.push_back(*event);
      continue;
    }
    markActive();
    const KeyString key = keyStringOf(*event);
    if (key.size() != 1) continue;  // cursor and function keys do nothing here
    const char c = key[0];
    if (c == kEnter) break;
    if (c == kEsc) continue;
    if (c == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        eraseBack();
      }
      continue;
    }
    if (static_cast<unsigned char>(c) < 32 && c != kTab) continue;
    // Enter and Backspace are handled above, so a full line can still be ended or shortened.
    if (line.size() >= kLongestLine) {
      beep();
      continue;
    }
    line += c;
    print(key);
  }
  printLine();
  // Combinations pressed while the line was typed are acted on now that it
  // has ended; one that is acted on leaves the caller behind.
  for (const platform::KeyEvent& event : deferred) specialKeys_->press(event);
  return line;
}

std::string Console::promptLine(std::string_view prompt, LineForm form) {
  for (;;) {
    print(prompt);
    if (form == LineForm::answer) print("? ");
    std::string line = readLine();
    // Only this form returns the line exactly as typed; otherwise textItem must accept it, or the
    // prompt is repeated.
    if (form == LineForm::wholeLine) return line;
    if (auto item = textItem(line)) return *item;
    printLine("Redo from start");
  }
}

std::int16_t Console::promptInteger(std::string_view prompt) {
  for (;;) {
    print(prompt);
    const std::string line = readLine();
    if (auto value = readNumberAnswer(line)) {
      // A number that toInt16 refuses is asked for again, just like a line that is no number.
      if (auto whole = toInt16(*value)) return *whole;
    }
    printLine("Redo from start");
  }
}

float Console::promptFloat(std::string_view prompt) {
  for (;;) {
    print(prompt);
    const std::string line = readLine();
    if (auto value = readNumberAnswer(line)) {
      // Tested before narrowing. The limits lie slightly beyond the largest float, about
      // 3.40282347e38, because values just above it, such as 3.4028235e38, still round to it. A
      // NaN fails both comparisons and is asked for again.
      if (*value >= -3.4028235677973366e38 && *value <= 3.4028235677973366e38) return static_cast<float>(*value);
    }
    printLine("Redo from start");
  }
}

std::optional<std::string> Console::readSecretDigits(std::size_t minimum, std::size_t maximum) {
  markActive();
  std::string digits;
  for (;;) {
    const KeyString key = readKey();
    if (key.empty()) {
      idle(false);
      continue;
    }
    if (key == key::esc) return std::nullopt;
    // With too few digits Enter falls through to the beep below, and the digits typed so far are
    // kept.
    if (key == key::enter && digits.size() >= minimum) return digits;
    if (key.size() == 1 && key[0] == kBackspace && !digits.empty()) {
      digits.pop_back();
      eraseBack();
      continue;
    }
    if (key.size() != 1 || key[0] < '0' || key[0] > '9' || digits.size() >= maximum) {
      beep();
      continue;
    }
    digits += key;
    // One star a digit, so that eraseBack removes exactly one cell for each digit taken back.
    print("*");
  }
}

void Console::showNotice(NoticeCode code) { showNoticeText(kNoticeMessages[static_cast<int>(code) - 1]); }

void Console::showNoticeText(std::string_view message) {
  clearPromptRows();
  // Parsed on the first notice only and kept for later ones.
  static const platform::Tune alert = platform::parseMusic("MB L40 o4 ABAB");
  machine_.sound.play(alert);
  setColour(colour::lightMagenta);
  centreLine(22, message);
  centreLine(23, " Press any key to continue. ");
  waitKey();
  setColour(colour::lightCyan);
  clearNoticeRows();
}

namespace {

// With the blank that showRows adds on either side a full row takes 68 columns, 7 to 74.
constexpr std::size_t kMessageWidth = 66;

// Up to two rows of the prompt area, broken at a blank where possible.
std::pair<std::string_view, std::string_view> messageRows(std::string_view message) {
  std::string_view first = message.substr(0, std::min(message.size(), kMessageWidth));
  if (message.size() > kMessageWidth) {
    const std::size_t blank = first.rfind(' ');
    // A blank in the first half is ignored, as it would leave a very short first row; the text is
    // then cut at 66. A 100-character message whose last blank within reach is at index 60 gives
    // rows of 60 and 39 characters.
    if (blank != std::string_view::npos && blank > kMessageWidth / 2) first = first.substr(0, blank);
  }
  std::string_view second = message.substr(first.size());
  while (!second.empty() && second.front() == ' ') second.remove_prefix(1);
  // Both views point into the message, which must outlive them. The second may still be too long;
  // showRows cuts it.
  return {first, second};
}

}  // namespace

void Console::showProblem(std::string_view message) {
  const auto [first, second] = messageRows(message);
  showRows(first, second, colour::lightRed, true);
}

// The caller chooses the break here: nothing moves from the first row to the second, and excess
// text in either is cut off.
void Console::showProblem(std::string_view first, std::string_view second) {
  showRows(first, second, colour::lightRed, true);
}

void Console::showNote(std::string_view message) {
  const auto [first, second] = messageRows(message);
  showRows(first, second, colour::yellow, false);
}

void Console::showRows(std::string_view first, std::string_view second, int textColour, bool withBeep) {
  first = first.substr(0, std::min(first.size(), kMessageWidth));
  second = second.substr(0, std::min(second.size(), kMessageWidth));
  clearPromptRows();
  if (withBeep) beep();
  setColour(textColour);
  centreLine(21, " " + printable(first) + " ");
  if (!second.empty()) centreLine(22, " " + printable(second) + " ");
  setColour(colour::lightMagenta);
  centreLine(23, " Press any key to continue. ");
  waitKey();
  setColour(colour::lightCyan);
  clearPromptRows();
}

void Console::beep() { machine_.sound.beep(); }

std::string Console::dateText() {
  const platform::DateTime now = machine_.clock.now();
  char text[16];
  // Month first, with a four-digit year: 7 March 2025 gives 03-07-2025.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month % 100, now.day % 100, now.year % 10000);
  return text;
}

}  // namespace kiosk
