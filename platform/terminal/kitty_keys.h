// The numbers of the kitty keyboard protocol, and of the xterm and VT220
// key sequences it keeps: the one place that knows them, for the key
// decoder, the terminal frontend and parscreen's key encoder.
//
// A key arrives as "CSI number ; modifiers:event ; text u" (or as a legacy
// "CSI number ~" or CSI letter): the number is the key's Unicode code point,
// or one of the functional key numbers below, which lie in the private use
// area; modifiers is 1 plus the modifier bits.
#pragma once

#include <array>
#include <string_view>

namespace platform::kitty {

// The keys that the protocol numbers by their control code.
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kBackspace = 127;
// Backspace as some terminals send it (Ctrl+H).
inline constexpr int kBackspaceControl = 8;

// Functional keys.
inline constexpr int kFirstFunctional = 0xE000;  // the start of the private use area
inline constexpr int kCapsLock = 57358;
inline constexpr int kScrollLock = 57359;
inline constexpr int kNumLock = 57360;
inline constexpr int kPrintScreen = 57361;
inline constexpr int kPause = 57362;
inline constexpr int kMenu = 57363;
inline constexpr int kKeypad0 = 57399;  // to kKeypad0 + 9 for keypad 9
inline constexpr int kKeypadDecimal = 57409;
inline constexpr int kKeypadDivide = 57410;
inline constexpr int kKeypadMultiply = 57411;
inline constexpr int kKeypadSubtract = 57412;
inline constexpr int kKeypadAdd = 57413;
inline constexpr int kKeypadEnter = 57414;
inline constexpr int kKeypadEqual = 57415;
inline constexpr int kKeypadSeparator = 57416;
inline constexpr int kKeypadLeft = 57417;
inline constexpr int kKeypadRight = 57418;
inline constexpr int kKeypadUp = 57419;
inline constexpr int kKeypadDown = 57420;
inline constexpr int kKeypadPageUp = 57421;
inline constexpr int kKeypadPageDown = 57422;
inline constexpr int kKeypadHome = 57423;
inline constexpr int kKeypadEnd = 57424;
inline constexpr int kKeypadInsert = 57425;
inline constexpr int kKeypadDelete = 57426;
inline constexpr int kKeypadBegin = 57427;
// The modifier keys: Shift, Control, Alt, Super, Hyper, Meta on the left,
// then the same six on the right.
inline constexpr int kLeftShift = 57441;
inline constexpr int kLeftControl = 57442;
inline constexpr int kLeftAlt = 57443;
inline constexpr int kLeftSuper = 57444;
inline constexpr int kRightShift = 57447;
inline constexpr int kRightControl = 57448;
inline constexpr int kRightAlt = 57449;
inline constexpr int kRightSuper = 57450;

// Bits of the modifier parameter, which is 1 plus their sum.
inline constexpr int kShiftBit = 1;
inline constexpr int kAltBit = 2;
inline constexpr int kCtrlBit = 4;
inline constexpr int kSuperBit = 8;
inline constexpr int kCapsLockBit = 64;
inline constexpr int kNumLockBit = 128;

// The event sub-field of the modifier parameter (a press is 1, or none).
inline constexpr int kRepeatEvent = 2;
inline constexpr int kReleaseEvent = 3;

// The numbers of the "CSI number ~" keys.
inline constexpr int kTildeHome = 1;
inline constexpr int kTildeInsert = 2;
inline constexpr int kTildeDelete = 3;
inline constexpr int kTildeEnd = 4;
inline constexpr int kTildePageUp = 5;
inline constexpr int kTildePageDown = 6;
// The rxvt and Linux console's Home and End.
inline constexpr int kTildeHomeAlternative = 7;
inline constexpr int kTildeEndAlternative = 8;
// F1 to F12, in order (F1 to F4 also go as SS3 P to S).
inline constexpr std::array<int, 12> kFunctionKeyTilde{11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
// F13 to F20 of the VT220, which the Linux console sends for Shift+F3 to
// Shift+F10.
inline constexpr std::array<int, 8> kShiftedFunctionKeyTilde{25, 26, 28, 29, 31, 32, 33, 34};
inline constexpr int kFirstShiftedFunctionKey = 3;
// xterm's modifyOtherKeys form, "CSI 27 ; modifiers ; key ~".
inline constexpr int kModifyOtherKeys = 27;

// The progressive enhancement flags a program pushes with "CSI > flags u".
inline constexpr int kDisambiguate = 1;
inline constexpr int kEventTypes = 2;
inline constexpr int kAlternateKeys = 4;
inline constexpr int kAllKeysAsEscapes = 8;
inline constexpr int kAssociatedText = 16;
inline constexpr int kAllFlags = 31;
// The programs' flags: disambiguate, alternate keys, all keys as escapes,
// associated text (29). Only with all keys as escapes do the lock states and
// the keypad reach them.
inline constexpr int kProgramFlags = kDisambiguate | kAlternateKeys | kAllKeysAsEscapes | kAssociatedText;

namespace detail {
// "CSI > flags u" for the programs' flags, which fit in two digits.
constexpr std::array<char, 6> pushSequence() {
  static_assert(kProgramFlags >= 10 && kProgramFlags <= kAllFlags);
  return {'\x1b', '[', '>', static_cast<char>('0' + kProgramFlags / 10), static_cast<char>('0' + kProgramFlags % 10),
          'u'};
}
inline constexpr std::array<char, 6> kPushProgramFlags = pushSequence();
}  // namespace detail

// What the programs write to push their flags, and to pop them again;
// constants, so that a signal handler can write them.
inline constexpr std::string_view kPushProgramFlags{detail::kPushProgramFlags.data(), detail::kPushProgramFlags.size()};
inline constexpr std::string_view kPopFlags = "\x1b[<u";
// The query of the flags in force, answered "CSI ? flags u".
inline constexpr std::string_view kQueryFlags = "\x1b[?u";

}  // namespace platform::kitty
