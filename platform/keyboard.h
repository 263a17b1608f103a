// Keyboard events as the PC delivers them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

// Bits of the BIOS shift-state byte that the special key combinations match.
namespace shift {
inline constexpr std::uint8_t kRightShift = 0x01;
inline constexpr std::uint8_t kLeftShift = 0x02;
inline constexpr std::uint8_t kShift = 0x03;  // what "either Shift held" adds
inline constexpr std::uint8_t kCtrl = 0x04;
inline constexpr std::uint8_t kAlt = 0x08;
inline constexpr std::uint8_t kNumLock = 0x20;
inline constexpr std::uint8_t kCapsLock = 0x40;
inline constexpr std::uint8_t kGrey = 0x80;  // key arrived with the E0 prefix
}  // namespace shift

// One key press. The keyboard side (make scan code, shift-state byte, grey
// flag) is what the special combinations match; the program side (character
// code and BIOS key code) is what a key read returns. Shift+F10, for
// instance, has make code 68 but reads as character 0 with key code 93.
struct KeyEvent {
  std::uint8_t makeCode = 0;    // scan code set 1 make code of the key
  std::uint8_t shiftState = 0;  // Shift 0x03, Ctrl 0x04, Alt 0x08, Num Lock 0x20, Caps Lock 0x40
  bool grey = false;            // the separate grey cursor/edit block
  bool hasKeystroke = true;     // false where the BIOS stores no keystroke
  std::uint8_t character = 0;   // AL: 0 for keys without a character
  std::uint8_t keyCode = 0;     // AH: the BIOS key code read with a 0 character

  // The byte the special combinations compare with.
  std::uint8_t trapShiftByte() const { return static_cast<std::uint8_t>(shiftState | (grey ? shift::kGrey : 0)); }
  bool operator==(const KeyEvent&) const = default;
};

// The keyboard and presentation side of a frontend.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key press, without waiting; empty when none is waiting.
  virtual std::optional<KeyEvent> poll() = 0;
  // Shows the current screen, then sleeps until a key may be waiting or the
  // time has passed (no limit when empty). It may return early.
  virtual void waitForInput(std::optional<std::chrono::milliseconds> limit) = 0;
};

}  // namespace platform
