// Turns the bytes a terminal sends for key presses into PC key events.
//
// Understands the xterm, VT220 and Linux-console sequences, Alt sent as an
// ESC prefix or as the eighth bit, xterm's modifyOtherKeys form and the kitty
// keyboard protocol,
// and picks out the terminal's answers to the kitty flags query and to the
// primary device attributes request. Pure: bytes and the time they arrived
// in, events out; nothing here reads a terminal or a clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace platform {

class KeyDecoder {
 public:
  // Any steady clock's reading.
  using Time = std::chrono::milliseconds;
  // How long an ESC byte waits for the rest of a sequence before it counts as
  // the Esc key (or an unfinished sequence is given up).
  static constexpr Time kEscapeTimeout{50};

  // Takes bytes that arrived at the given time. Input left unfinished by an
  // earlier call that is older than the time-out is settled first.
  void feed(std::string_view bytes, Time now);
  // Settles unfinished input once it is older than the time-out: a lone ESC
  // becomes the Esc key.
  void expire(Time now);
  // When expire() will settle the unfinished input; empty when there is none.
  std::optional<Time> deadline() const;

  // The next decoded key press, oldest first.
  std::optional<KeyEvent> next();
  bool hasKeys() const { return !keys_.empty(); }

  // The flags in the terminal's answer to the kitty flags query, once seen.
  std::optional<int> kittyFlags() const { return kittyFlags_; }
  // Whether an answer to the primary device attributes request was seen.
  bool deviceAttributesSeen() const { return deviceAttributes_; }

 private:
  struct Step;
  void decode(bool settle);
  Step step(std::size_t pos, bool settle);
  Step escapeSequence(std::size_t pos, bool settle);
  Step csi(std::size_t pos, bool settle);
  Step ss3(std::size_t pos, bool settle);
  Step utf8(std::size_t pos, bool settle);
  void controlSequence(char prefix, std::string_view params, char final, std::optional<KeyEvent>& key);

  std::string pending_;
  Time pendingSince_{0};
  std::deque<KeyEvent> keys_;
  std::optional<int> kittyFlags_;
  bool deviceAttributes_ = false;
  bool altPrefix_ = false;  // decoding the key after an ESC prefix
};

}  // namespace platform
