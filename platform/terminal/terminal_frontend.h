// The terminal frontend: presents the screen model on any ANSI terminal and
// turns terminal input into PC key events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/result.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace platform {

class TerminalFrontend : public Keyboard {
 public:
  // How the terminal reports keys: not known yet (its answer to the kitty
  // keyboard query is awaited), the classic sequences, or the kitty keyboard
  // protocol.
  enum class KeyProtocol { Probing, Legacy, Kitty };

  // Uses standard input and output; nothing is sent before start().
  explicit TerminalFrontend(Screen& screen);
  ~TerminalFrontend() override;  // restores the terminal

  // Raw input, the alternate screen, the kitty keyboard query. Fails, with
  // the reason, when standard input or output is no terminal.
  Status start();
  // Restores the terminal as it was before start(); safe to call more than
  // once. Also done on SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGABRT (the
  // signal's default action follows), on SIGTSTP (the terminal is set up
  // again when the program continues), at exit(), and must be called before
  // another program is started in place of this one.
  void stop();
  // Restores the terminal as stop() does, but leaves the current screen on
  // the terminal's normal screen, in its colours, with the cursor on the
  // line below it: for a last screen that must stay after the program ends.
  // A window no taller than the screen has no line below it: there the
  // cursor stays hidden on the screen's last row, nothing scrolls, and the
  // result is false, so that nothing more is written.
  [[nodiscard]] bool stopLeavingScreen();
  // Restores the terminal, then writes the message on standard error, so an
  // error report stays readable after the program ends.
  void reportError(std::string_view message);

  std::optional<KeyEvent> poll() override;
  // Presents the screen, then sleeps until input arrives, the window changes
  // size or the time has passed.
  void waitForInput(std::optional<std::chrono::milliseconds> limit) override;

  // Sends the cells that changed since the last frame, and a pending bell.
  void present();
  // Queues the terminal bell; it is sent with the next frame.
  void ringBell();

  KeyProtocol keyProtocol() const;
  // The number of bytes written to the terminal so far.
  std::uint64_t bytesWritten() const;

 private:
  void stopSending(std::string_view leaving);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Beeps and tunes on the terminal bell, played without blocking the program.
class TerminalSound : public Sound {
 public:
  explicit TerminalSound(TerminalFrontend& frontend) : frontend_(frontend) {}
  void beep() override;
  // A tune is one bell: terminals do not play pitches.
  void play(const Tune& tune) override;

 private:
  TerminalFrontend& frontend_;
};

}  // namespace platform
