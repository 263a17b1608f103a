/*
 * Turns a character, or a named key with its modifier bits, into the event that a BIOS key read
 * would give. A typed character goes through character(), which hands control codes to the
 * builders of the keys that produce them and looks up the rest in the main-block table; ctrl() and
 * alt() reach the same table through makeCodeOf(). The events start in make(), and the builders
 * then correct the grey flag or take the keystroke away. Where several modifiers are held, Alt is
 * tested before Ctrl and Ctrl before Shift. Nothing is kept between calls.
 */
#include "platform/pc_keys.h"

#include <array>
#include <cctype>
#include <string_view>

namespace platform::keys {
namespace {

struct MainKey {
  char plain;
  char shifted;
  std::uint8_t make;
};

// The size must match the rows: a missing row would be filled with zeros and match character 0.
// Space is not here; makeCodeOf() answers for it.
constexpr std::array<MainKey, 47> kMainBlock{{
    {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},  {'6', '^', 0x07},
    {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B}, {'-', '_', 0x0C},  {'=', '+', 0x0D},
    {'q', 'Q', 0x10},  {'w', 'W', 0x11}, {'e', 'E', 0x12}, {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15},
    {'u', 'U', 0x16},  {'i', 'I', 0x17}, {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A},  {']', '}', 0x1B},
    {'a', 'A', 0x1E},  {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22},  {'h', 'H', 0x23},
    {'j', 'J', 0x24},  {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29},
    {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E}, {'v', 'V', 0x2F},  {'b', 'B', 0x30},
    {'n', 'N', 0x31},  {'m', 'M', 0x32}, {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35},
}};

const MainKey* findMain(std::uint8_t ch) {
  for (const MainKey& key : kMainBlock) {
    if (key.plain == static_cast<char>(ch) || key.shifted == static_cast<char>(ch)) return &key;
  }
  return nullptr;
}

constexpr std::uint8_t kLocks = shift::kNumLock | shift::kCapsLock;

// Leaves grey false and hasKeystroke true; a builder that needs otherwise changes them afterwards.
KeyEvent make(std::uint8_t makeCode, std::uint8_t shiftState, std::uint8_t ch, std::uint8_t code) {
  KeyEvent ev;
  ev.makeCode = makeCode;
  ev.shiftState = shiftState;
  ev.character = ch;
  ev.keyCode = code;
  return ev;
}

// Alt key codes of the digit row: Alt+1 is 0x78 ... Alt+= is 0x83.
std::uint8_t altCodeOf(std::uint8_t make) {
  if (make >= 0x02 && make <= 0x0D) return static_cast<std::uint8_t>(make + 0x76);
  // Other keys keep their make code as Alt key code: Alt+A gives 0x1E.
  return make;
}

}  // namespace

std::uint8_t makeCodeOf(std::uint8_t ch) {
  if (ch == ' ') return 0x39;
  const MainKey* key = findMain(ch);
  return key ? key->make : 0;
}

KeyEvent character(std::uint8_t ch, std::uint8_t locks) {
  // Only the lock bits are taken from the caller; whether Shift or Ctrl is held follows from the
  // character itself.
  locks &= kLocks;
  switch (ch) {
    // These codes are also what Ctrl+H, Ctrl+I, Ctrl+M and Ctrl+[ give. The keys of their own win,
    // so they must come before the Ctrl range below.
    case 8: return backspace(locks);
    case 9: return tab(locks);
    case 13: return enter(locks);
    case 27: return escape(locks);
    case ' ': return make(0x39, locks, ' ', 0x39);
    default: break;
  }
  if (ch >= 1 && ch <= 26) return ctrl(static_cast<std::uint8_t>('a' + ch - 1), locks);
  if (ch == 0) return ctrl('2', locks);
  // The string is indexed from 28: 28 is the backslash key, 29 is ], 30 is 6 and 31 is -.
  if (ch >= 28 && ch <= 31) return ctrl(static_cast<std::uint8_t>("\\]6-"[ch - 28]), locks);
  const MainKey* key = findMain(ch);
  // A character without a key still reads as itself, with make code and key code 0.
  if (!key) return make(0, locks, ch, 0);
  bool shifted = key->shifted == static_cast<char>(ch);
  // Caps Lock reverses Shift for letters only: with it on, 'a' needs Shift held and 'A' does not.
  if (std::isalpha(ch) && (locks & shift::kCapsLock)) shifted = !shifted;
  return make(key->make, locks | (shifted ? shift::kLeftShift : 0), ch, key->make);
}

KeyEvent enter(std::uint8_t mods) {
  if (mods & kAlt) return make(0x1C, mods, 0, 0x1C);
  return make(0x1C, mods, (mods & kCtrl) ? 10 : 13, 0x1C);
}

KeyEvent escape(std::uint8_t mods) {
  if (mods & kAlt) return make(0x01, mods, 0, 0x01);
  return make(0x01, mods, 27, 0x01);
}

KeyEvent backspace(std::uint8_t mods) {
  if (mods & kAlt) return make(0x0E, mods, 0, 0x0E);
  return make(0x0E, mods, (mods & kCtrl) ? 127 : 8, 0x0E);
}

KeyEvent tab(std::uint8_t mods) {
  if (mods & kAlt) return make(0x0F, mods, 0, 0xA5);
  if (mods & kCtrl) return make(0x0F, mods, 0, 0x94);
  // shift::kShift covers both Shift bits; the kShift of this namespace is the left one alone and
  // would miss the right. Character 0 is what tells Shift+Tab from Tab, as the key code is the
  // same.
  if (mods & shift::kShift) return make(0x0F, mods, 0, 0x0F);
  return make(0x0F, mods, 9, 0x0F);
}

KeyEvent ctrl(std::uint8_t ch, std::uint8_t locks) {
  const std::uint8_t state = static_cast<std::uint8_t>((locks & kLocks) | shift::kCtrl);
  const std::uint8_t code = makeCodeOf(ch);
  if (std::isalpha(ch)) {
    return make(code, state, static_cast<std::uint8_t>(std::tolower(ch) - 'a' + 1), code);
  }
  // Chosen by make code, so either character of a key finds the same case: '2' and '@' both give
  // NUL.
  switch (code) {
    case 0x1A: return make(code, state, 0x1B, code);  // [
    case 0x2B: return make(code, state, 0x1C, code);  // backslash
    case 0x1B: return make(code, state, 0x1D, code);  // ]
    case 0x07: return make(code, state, 0x1E, code);  // 6
    case 0x0C: return make(code, state, 0x1F, code);  // -
    case 0x03: return make(code, state, 0, code);     // 2
    case 0x39: return make(code, state, ' ', code);   // Space
    default: break;
  }
  // The make code and shift state stay filled in, so a special combination can still match a press
  // that a key read never returns.
  KeyEvent ev = make(code, state, 0, 0);
  ev.hasKeystroke = false;
  return ev;
}

KeyEvent alt(std::uint8_t ch, std::uint8_t locks) {
  const std::uint8_t state = static_cast<std::uint8_t>((locks & kLocks) | shift::kAlt);
  const std::uint8_t code = makeCodeOf(static_cast<std::uint8_t>(std::tolower(ch)));
  if (code == 0x39) return make(code, state, ' ', code);  // Alt+Space keeps its blank
  KeyEvent ev = make(code, state, 0, altCodeOf(code));
  if (code == 0) ev.hasKeystroke = false;
  return ev;
}

KeyEvent ctrlAlt(std::uint8_t letter, std::uint8_t locks) {
  KeyEvent ev = alt(letter, locks);
  // Only the shift byte learns of Ctrl; character and key code stay those of Alt.
  ev.shiftState |= shift::kCtrl;
  return ev;
}

KeyEvent function(int n, std::uint8_t mods) {
  if (n < 1 || n > 12) n = 1;
  const std::uint8_t makeCode = static_cast<std::uint8_t>(n <= 10 ? 0x3A + n : 0x4C + n);  // F11 0x57, F12 0x58
  int code;
  if (n <= 10) {
    code = 0x3A + n;
    // The four runs of ten follow one another: F1 is 0x3B plain, 0x54 with Shift, 0x5E with Ctrl
    // and 0x68 with Alt.
    if (mods & kAlt) code = 0x67 + n;
    else if (mods & kCtrl) code = 0x5D + n;
    else if (mods & shift::kShift) code = 0x53 + n;
  } else {
    // F11 and F12 take pairs instead: F11 is 0x85 plain, 0x87 with Shift, 0x89 with Ctrl and 0x8B
    // with Alt.
    code = 0x85 + (n - 11);
    if (mods & kAlt) code += 6;
    else if (mods & kCtrl) code += 4;
    else if (mods & shift::kShift) code += 2;
  }
  return make(makeCode, mods, 0, static_cast<std::uint8_t>(code));
}

KeyEvent navigation(Nav key, std::uint8_t mods, bool grey) {
  struct Row {
    std::uint8_t make, ctrl, alt;
    char digit;
  };
  // The rows stand in the order of Nav, whose value is the index. The zero Alt code of Centre is
  // not reached, since that key is never grey.
  static constexpr std::array<Row, 11> kRows{{
      {0x47, 0x77, 0x97, '7'},
      {0x48, 0x8D, 0x98, '8'},
      {0x49, 0x84, 0x99, '9'},
      {0x4B, 0x73, 0x9B, '4'},
      {0x4C, 0x8F, 0x00, '5'},
      {0x4D, 0x74, 0x9D, '6'},
      {0x4F, 0x75, 0x9F, '1'},
      {0x50, 0x91, 0xA0, '2'},
      {0x51, 0x76, 0xA1, '3'},
      {0x52, 0x92, 0xA2, '0'},
      {0x53, 0x93, 0xA3, '.'},
  }};
  const Row& row = kRows[static_cast<int>(key)];
  if (key == Nav::Centre) grey = false;
  KeyEvent ev = make(row.make, mods, 0, row.make);
  ev.grey = grey;
  const bool ctrl = mods & kCtrl;
  const bool altHeld = mods & kAlt;
  if (ctrl && altHeld && row.make == 0x53) {
    ev.hasKeystroke = false;  // Ctrl+Alt+Del restarts the PC: no keystroke
    return ev;
  }
  if (altHeld) {
    if (!grey) ev.hasKeystroke = false;  // Alt+keypad is digit entry
    else ev.keyCode = row.alt;
    return ev;
  }
  if (ctrl) {
    ev.keyCode = row.ctrl;
    return ev;
  }
  // Num Lock and Shift cancel each other. Keypad 7 with Num Lock alone reads as '7' with key code
  // 0x47; with both it reads as Home, character 0.
  const bool digit = !grey && (((mods & shift::kNumLock) != 0) != ((mods & shift::kShift) != 0));
  if (digit) {
    ev.character = static_cast<std::uint8_t>(row.digit);
  } else if (key == Nav::Centre) {
    // Without a digit the centre key gives a keystroke only with Ctrl, which has returned above.
    ev.hasKeystroke = false;
  }
  return ev;
}

KeyEvent ctrlBreak(std::uint8_t mods) { return make(0x46, static_cast<std::uint8_t>(mods | kCtrl), 0, 0); }

KeyEvent keypad(Pad key, std::uint8_t mods) {
  struct Row {
    std::uint8_t make, ch, ctrl, alt;
    bool grey;
  };
  // In the order of Pad, whose value is the index. Enter's zero Ctrl code is not used: Ctrl+Enter
  // changes the character to 10 and keeps key code 0x1C.
  static constexpr std::array<Row, 5> kRows{{
      {0x37, '*', 0x96, 0x37, false},
      {0x4A, '-', 0x8E, 0x4A, false},
      {0x4E, '+', 0x90, 0x4E, false},
      {0x35, '/', 0x95, 0xA4, true},
      {0x1C, 13, 0x00, 0xA6, true},
  }};
  const Row& row = kRows[static_cast<int>(key)];
  KeyEvent ev = make(row.make, mods, row.ch, row.make);
  ev.grey = row.grey;
  if (mods & kAlt) {
    ev.character = 0;
    ev.keyCode = row.alt;
  } else if (mods & kCtrl) {
    if (key == Pad::Enter) {
      ev.character = 10;
    } else {
      ev.character = 0;
      ev.keyCode = row.ctrl;
    }
  }
  return ev;
}

}  // namespace platform::keys
