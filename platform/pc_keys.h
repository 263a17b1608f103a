// Key presses of the PC keyboard (US layout) as the BIOS reports them: the
// one place that knows make codes, shift bytes and BIOS key codes.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace platform::keys {

// Modifier bits for the builders below (the shift-byte values).
inline constexpr std::uint8_t kShift = shift::kLeftShift;
inline constexpr std::uint8_t kCtrl = shift::kCtrl;
inline constexpr std::uint8_t kAlt = shift::kAlt;

// Make code of a letter (either case), digit or main-block punctuation
// (shifted or not); 0 when the character has no key of its own.
std::uint8_t makeCodeOf(std::uint8_t ch);

// A typed character. Capitals and shifted punctuation come with Shift held;
// codes 1 to 26 are Ctrl+letter, 8 Backspace, 9 Tab, 13 Enter, 27 Esc, 0 and
// 28 to 31 the other Ctrl combinations that give a control code.
// Codes from 128 on (code page 437) have no key of their own.
KeyEvent character(std::uint8_t ch, std::uint8_t locks = 0);
// Ctrl held with a main-block key (named by its unshifted character): a
// letter gives 1 to 26, [ \ ] 6 - give 27 to 31, 2 gives NUL and key code 3,
// Space stays a blank; the other keys give no keystroke.
KeyEvent ctrl(std::uint8_t ch, std::uint8_t locks = 0);
KeyEvent enter(std::uint8_t mods = 0);
KeyEvent escape(std::uint8_t mods = 0);
KeyEvent backspace(std::uint8_t mods = 0);
KeyEvent tab(std::uint8_t mods = 0);
// Alt+letter or Alt+digit of the main block: NUL and the Alt key code.
KeyEvent alt(std::uint8_t ch, std::uint8_t locks = 0);
// Ctrl+Alt+letter: reads like Alt+letter (Alt wins in the BIOS).
KeyEvent ctrlAlt(std::uint8_t letter, std::uint8_t locks = 0);
// F1 to F12 with any of kShift, kCtrl, kAlt and lock bits.
KeyEvent function(int n, std::uint8_t mods = 0);

enum class Nav { Home, Up, PgUp, Left, Centre, Right, End, Down, PgDn, Ins, Del };
// A cursor or edit key: grey (the separate block) or of the numeric keypad.
// For the keypad, Num Lock on without Shift (or off with Shift) gives the
// digit; Alt on the keypad gives no keystroke (digit entry).
KeyEvent navigation(Nav key, std::uint8_t mods = 0, bool grey = true);
// Ctrl+Scroll Lock, the Break key where Break shares that key.
KeyEvent ctrlBreak(std::uint8_t mods = 0);

enum class Pad { Multiply, Minus, Plus, Divide, Enter };
// The keypad's operator keys and Enter; grey / and grey Enter are the
// E0-prefixed ones and read like the main-block keys.
KeyEvent keypad(Pad key, std::uint8_t mods = 0);

}  // namespace platform::keys
