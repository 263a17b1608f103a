// The terminal frontend: presents the screen model on any ANSI terminal and
// turns terminal input into PC key events.
#pragma once

#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace platform {

class TerminalFrontend : public Keyboard {
 public:
  // Uses standard input and output; nothing is sent before start().
  explicit TerminalFrontend(Screen& screen);
  ~TerminalFrontend() override;  // restores the terminal

  // Raw input, the alternate screen, the kitty keyboard query. False, with
  // the reason, when standard input or output is no terminal.
  bool start(std::string* error);
  // Restores the terminal as it was before start(); safe to call more than
  // once. Also done on SIGTERM, SIGHUP and SIGINT, and before another program
  // is started in place of this one.
  void stop();

  std::optional<KeyEvent> poll() override;
  void waitForInput(std::optional<std::chrono::milliseconds> limit) override;

  // Sends the cells that changed since the last frame.
  void present();

  // The number of bytes written to the terminal so far.
  std::uint64_t bytesWritten() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Beeps and tunes on the terminal bell, played without blocking the program.
class TerminalSound : public Sound {
 public:
  void beep() override;
  void play(const Tune& tune) override;
};

}  // namespace platform
