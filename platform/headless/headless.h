// The headless frontend for tests: scripted keys in, a settable clock, and
// every beep, tune, printer byte and program start recorded.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/journal.h"
#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "platform/posix/posix_files.h"

namespace platform {

// Thrown by a key wait when the script has run out, which ends a test run.
struct ScriptExhausted {};
// Thrown when a program is started in place of the running one.
struct ProgramStarted {
  std::string name;
};

class HeadlessClock : public Clock {
 public:
  DateTime now() override { return now_; }
  void set(const DateTime& when) { now_ = when; }
  void advance(int seconds);

 private:
  DateTime now_{1999, 12, 31, 23, 59, 50, 0};
};

class HeadlessKeyboard : public Keyboard {
 public:
  explicit HeadlessKeyboard(HeadlessClock& clock) : clock_(clock) {}
  std::optional<KeyEvent> poll() override;
  void waitForInput(std::optional<std::chrono::milliseconds> limit) override;

  void press(const KeyEvent& key) { script_.push_back(key); }
  void tick(int seconds) { script_.push_back(Tick{seconds}); }
  bool empty() const { return script_.empty(); }
  int waits() const { return waits_; }
  // The limit of the last wait (empty: none).
  std::optional<std::chrono::milliseconds> lastLimit() const { return lastLimit_; }

 private:
  struct Tick {
    int seconds;
  };
  HeadlessClock& clock_;
  std::deque<std::variant<KeyEvent, Tick>> script_;
  int waits_ = 0;
  std::optional<std::chrono::milliseconds> lastLimit_;
};

class HeadlessSound : public Sound {
 public:
  void beep() override { ++beeps; }
  void play(const Tune& tune) override { tunes.push_back(tune); }
  int beeps = 0;
  std::vector<Tune> tunes;
};

class HeadlessPrinter : public PrinterPort {
 public:
  Status begin(const PrintOutLabel& label) override;
  Status write(std::string_view bytes) override;
  Result<Delivery> end() override;

  std::string bytes;         // everything printed
  PrintOutLabel label;       // of the last print-out begun
  Delivery delivery;         // how every print-out ends
  bool available = true;     // false: the destination cannot be opened
  long failAfterBytes = -1;  // >= 0: the printer stops taking bytes after this many
  int printOuts = 0;         // print-outs begun
};

// Keeps every line it is given.
class RecordingJournal : public Journal {
 public:
  void write(Level level, std::string_view message) override { lines.emplace_back(level, std::string(message)); }
  std::vector<std::pair<Level, std::string>> lines;
};

class HeadlessPrograms : public ProgramStarter {
 public:
  Status startInPlace(const std::string& name) override;
  std::vector<std::string> started;
  std::string failure;  // non-empty: starting fails with this reason
};

// One whole headless PC on a club folder.
class HeadlessMachine {
 public:
  explicit HeadlessMachine(const std::string& folder);

  Machine& machine() { return machine_; }

  // Script helpers.
  void type(std::string_view text);  // each character as a key press
  void press(const KeyEvent& key) { keyboard.press(key); }
  void enter() { keyboard.press(keys::enter()); }
  void escape() { keyboard.press(keys::escape()); }
  void tick(int seconds = 1) { keyboard.tick(seconds); }

  // The screen as 25 lines of text, and one row's colours as digits 0-9 and
  // letters a-v for 10-31.
  std::vector<std::string> lines() const;
  std::string row(int r) const { return screen.rowText(r); }
  std::string colours(int r) const;

  Screen screen;
  HeadlessClock clock;
  HeadlessKeyboard keyboard{clock};
  HeadlessSound sound;
  PosixFileSystem files;
  HeadlessPrinter printer;
  HeadlessPrograms programs;

 private:
  Machine machine_;
};

}  // namespace platform
