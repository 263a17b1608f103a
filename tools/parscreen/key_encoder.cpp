#include "tools/parscreen/key_encoder.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace parscreen {
namespace {

// A key event with what the layout made of it.
struct Key : KeyPress {
  SDL_Keycode layoutKey = SDLK_UNKNOWN;
  std::string text;
};

using namespace platform::kitty;  // the protocol's numbers

// How a key is sent: a character of the main block, a key with a legacy
// CSI-letter or CSI-tilde form, a keypad key, or one sent only as a kitty
// number.
enum class Kind { None, Text, Letter, Tilde, Keypad, KittyOnly };

struct KeyForm {
  Kind kind = Kind::None;
  char plain = 0;    // Text: the unshifted character; Letter: the final byte
  char shifted = 0;  // Text: the shifted character
  int number = 0;    // Tilde: the parameter; Keypad/KittyOnly: the kitty number
  char legacy = 0;   // Keypad: the character with Num Lock; KittyOnly: the legacy byte
};

struct KeypadKey {
  int digitNumber;   // kitty KP_n (Num Lock on)
  int cursorNumber;  // kitty KP_HOME ... (Num Lock off)
  char digit;
  Kind cursorKind;  // legacy form with Num Lock off
  int cursorForm;   // the CSI letter or tilde parameter
};

KeyForm text(char plain, char shifted) { return {Kind::Text, plain, shifted, 0, 0}; }
KeyForm letter(char final) { return {Kind::Letter, final, 0, 1, 0}; }
KeyForm tilde(int n) { return {Kind::Tilde, 0, 0, n, 0}; }
KeyForm kittyOnly(int n, char legacy = 0) { return {Kind::KittyOnly, 0, 0, n, legacy}; }

KeyForm formOf(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    const char c = static_cast<char>('a' + (sc - SDL_SCANCODE_A));
    return text(c, static_cast<char>(c - 'a' + 'A'));
  }
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    static constexpr char kDigits[] = "1234567890";
    static constexpr char kShifted[] = "!@#$%^&*()";
    const int i = sc - SDL_SCANCODE_1;
    return text(kDigits[i], kShifted[i]);
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
    const int n = sc - SDL_SCANCODE_F1;
    if (n == 0) return letter('P');
    if (n == 1) return letter('Q');
    if (n == 3) return letter('S');
    return tilde(kFunctionKeyTilde[static_cast<std::size_t>(n)]);
  }
  switch (sc) {
    case SDL_SCANCODE_SPACE: return text(' ', ' ');
    case SDL_SCANCODE_MINUS: return text('-', '_');
    case SDL_SCANCODE_EQUALS: return text('=', '+');
    case SDL_SCANCODE_LEFTBRACKET: return text('[', '{');
    case SDL_SCANCODE_RIGHTBRACKET: return text(']', '}');
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_NONUSBACKSLASH: return text('\\', '|');
    case SDL_SCANCODE_SEMICOLON: return text(';', ':');
    case SDL_SCANCODE_APOSTROPHE: return text('\'', '"');
    case SDL_SCANCODE_GRAVE: return text('`', '~');
    case SDL_SCANCODE_COMMA: return text(',', '<');
    case SDL_SCANCODE_PERIOD: return text('.', '>');
    case SDL_SCANCODE_SLASH: return text('/', '?');
    case SDL_SCANCODE_ESCAPE: return kittyOnly(kEscape, 0x1B);
    case SDL_SCANCODE_RETURN: return kittyOnly(kEnter, 0x0D);
    case SDL_SCANCODE_TAB: return kittyOnly(kTab, 0x09);
    case SDL_SCANCODE_BACKSPACE: return kittyOnly(kBackspace, 0x7F);
    case SDL_SCANCODE_UP: return letter('A');
    case SDL_SCANCODE_DOWN: return letter('B');
    case SDL_SCANCODE_RIGHT: return letter('C');
    case SDL_SCANCODE_LEFT: return letter('D');
    case SDL_SCANCODE_HOME: return letter('H');
    case SDL_SCANCODE_END: return letter('F');
    case SDL_SCANCODE_INSERT: return tilde(kTildeInsert);
    case SDL_SCANCODE_DELETE: return tilde(kTildeDelete);
    case SDL_SCANCODE_PAGEUP: return tilde(kTildePageUp);
    case SDL_SCANCODE_PAGEDOWN: return tilde(kTildePageDown);
    case SDL_SCANCODE_CAPSLOCK: return kittyOnly(kCapsLock);
    case SDL_SCANCODE_SCROLLLOCK: return kittyOnly(kScrollLock);
    case SDL_SCANCODE_NUMLOCKCLEAR: return kittyOnly(kNumLock);
    case SDL_SCANCODE_PRINTSCREEN: return kittyOnly(kPrintScreen);
    case SDL_SCANCODE_PAUSE: return kittyOnly(kPause);
    case SDL_SCANCODE_APPLICATION: return kittyOnly(kMenu);
    case SDL_SCANCODE_LSHIFT: return kittyOnly(kLeftShift);
    case SDL_SCANCODE_LCTRL: return kittyOnly(kLeftControl);
    case SDL_SCANCODE_LALT: return kittyOnly(kLeftAlt);
    case SDL_SCANCODE_LGUI: return kittyOnly(kLeftSuper);
    case SDL_SCANCODE_RSHIFT: return kittyOnly(kRightShift);
    case SDL_SCANCODE_RCTRL: return kittyOnly(kRightControl);
    case SDL_SCANCODE_RALT: return kittyOnly(kRightAlt);
    case SDL_SCANCODE_RGUI: return kittyOnly(kRightSuper);
    case SDL_SCANCODE_KP_DIVIDE: return {Kind::Keypad, 0, 0, kKeypadDivide, '/'};
    case SDL_SCANCODE_KP_MULTIPLY: return {Kind::Keypad, 0, 0, kKeypadMultiply, '*'};
    case SDL_SCANCODE_KP_MINUS: return {Kind::Keypad, 0, 0, kKeypadSubtract, '-'};
    case SDL_SCANCODE_KP_PLUS: return {Kind::Keypad, 0, 0, kKeypadAdd, '+'};
    case SDL_SCANCODE_KP_ENTER: return {Kind::Keypad, 0, 0, kKeypadEnter, '\r'};
    default: return {};
  }
}

// The keypad's keys with two meanings, in SDL's order 1 ... 9, 0, '.'.
std::optional<KeypadKey> keypadKey(SDL_Scancode sc) {
  static constexpr std::array<KeypadKey, 11> kKeys{{
      {kKeypad0 + 1, kKeypadEnd, '1', Kind::Letter, 'F'},
      {kKeypad0 + 2, kKeypadDown, '2', Kind::Letter, 'B'},
      {kKeypad0 + 3, kKeypadPageDown, '3', Kind::Tilde, kTildePageDown},
      {kKeypad0 + 4, kKeypadLeft, '4', Kind::Letter, 'D'},
      {kKeypad0 + 5, kKeypadBegin, '5', Kind::Letter, 'E'},
      {kKeypad0 + 6, kKeypadRight, '6', Kind::Letter, 'C'},
      {kKeypad0 + 7, kKeypadHome, '7', Kind::Letter, 'H'},
      {kKeypad0 + 8, kKeypadUp, '8', Kind::Letter, 'A'},
      {kKeypad0 + 9, kKeypadPageUp, '9', Kind::Tilde, kTildePageUp},
      {kKeypad0, kKeypadInsert, '0', Kind::Tilde, kTildeInsert},
      {kKeypadDecimal, kKeypadDelete, '.', Kind::Tilde, kTildeDelete},
  }};
  if (sc < SDL_SCANCODE_KP_1 || sc > SDL_SCANCODE_KP_PERIOD) return std::nullopt;
  return kKeys[static_cast<std::size_t>(sc - SDL_SCANCODE_KP_1)];
}

struct Modifiers {
  bool shift, alt, ctrl, super, caps, num;
  // The protocol's modifier parameter: 1 + the modifier bits.
  int parameter(bool withLocks) const {
    int bits = (shift ? kShiftBit : 0) | (alt ? kAltBit : 0) | (ctrl ? kCtrlBit : 0) | (super ? kSuperBit : 0);
    if (withLocks) bits |= (caps ? kCapsLockBit : 0) | (num ? kNumLockBit : 0);
    return bits + 1;
  }
};

Modifiers modifiersOf(Uint16 mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & (KMOD_ALT | KMOD_MODE)) != 0,
          (mod & KMOD_CTRL) != 0,  (mod & KMOD_GUI) != 0,
          (mod & KMOD_CAPS) != 0,  (mod & KMOD_NUM) != 0};
}

// The character a main-block key types with Shift and Caps Lock.
char typed(const KeyForm& form, const Modifiers& m) {
  const bool isLetter = form.plain >= 'a' && form.plain <= 'z';
  const bool shifted = isLetter ? m.shift != m.caps : m.shift;
  return shifted ? form.shifted : form.plain;
}

std::string csi(int number, int modifierParameter, const std::string& eventSuffix, char final) {
  std::string out = "\x1b[";
  if (number != 1 || modifierParameter != 1 || !eventSuffix.empty() || final == '~') out += std::to_string(number);
  if (modifierParameter != 1 || !eventSuffix.empty()) out += ';' + std::to_string(modifierParameter) + eventSuffix;
  out += final;
  return out;
}

// The legacy form of a cursor or function key: SS3 for an unmodified
// letter key in application cursor mode (and always for F1-F4), CSI else.
std::string legacyCursor(Kind kind, int value, int modifierParameter, bool applicationCursor) {
  if (kind == Kind::Letter) {
    const char final = static_cast<char>(value);
    if (modifierParameter == 1 && (applicationCursor || (final >= 'P' && final <= 'S'))) {
      return std::string("\x1bO") + final;
    }
    return csi(1, modifierParameter, "", final);
  }
  return csi(value, modifierParameter, "", '~');
}

// The control character Ctrl gives with a main-block key; nullopt for a
// key that has none.
std::optional<char> controlCode(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 1);
  static constexpr std::array<std::pair<char, char>, 8> kCodes{{
      {'[', 0x1B},
      {'\\', 0x1C},
      {']', 0x1D},
      {'6', 0x1E},
      {'-', 0x1F},
      {'/', 0x1F},
      {'2', 0x00},
      {' ', 0x00},
  }};
  for (const auto& [key, code] : kCodes) {
    if (key == c) return code;
  }
  return std::nullopt;
}

// The xterm forms, used before a program asks for the kitty protocol.
std::string legacy(const Key& key, const KeyForm& form, const Modifiers& m, bool applicationCursor) {
  if (key.release) return {};
  const int modifierParameter = m.parameter(false);
  const std::string altPrefix = m.alt ? "\x1b" : "";
  switch (form.kind) {
    case Kind::Text: {
      if (!key.text.empty() && !m.ctrl) return key.text;
      if (!m.ctrl) return altPrefix + std::string(1, typed(form, m));
      const auto code = controlCode(form.plain);
      if (!code) return {};
      return altPrefix + std::string(1, *code);
    }
    case Kind::Letter: return legacyCursor(Kind::Letter, form.plain, modifierParameter, applicationCursor);
    case Kind::Tilde: return legacyCursor(Kind::Tilde, form.number, modifierParameter, applicationCursor);
    case Kind::Keypad: return std::string(1, form.legacy);
    case Kind::KittyOnly:
      if (form.legacy == 0) return {};
      if (form.legacy == 0x09 && m.shift) return "\x1b[Z";
      if (form.legacy == 0x7F && m.ctrl) return altPrefix + "\x08";
      return altPrefix + std::string(1, form.legacy);
    case Kind::None: return {};
  }
  return {};
}

std::string kittyText(char c) { return std::to_string(static_cast<unsigned char>(c)); }

// The form of a key after the keypad's two meanings are settled.
KeyForm resolvedForm(const Key& key, const Modifiers& m, int flags) {
  const auto pad = keypadKey(key.scancode);
  if (!pad) return formOf(key.scancode);
  // The keypad gives the digit when exactly one of Num Lock and Shift holds.
  if (m.num != m.shift) return {Kind::Keypad, 0, 0, pad->digitNumber, pad->digit};
  if (flags != 0) return kittyOnly(pad->cursorNumber);
  return pad->cursorKind == Kind::Letter ? letter(static_cast<char>(pad->cursorForm)) : tilde(pad->cursorForm);
}

// A lock or modifier key, which only "all keys as escapes" reports.
bool reportedOnlyAsEscape(const KeyForm& form) {
  if (form.kind != Kind::KittyOnly) return false;
  if (form.number >= kLeftShift) return true;
  return form.number >= kCapsLock && form.number != kPrintScreen && form.number != kPause && form.number != kMenu &&
         form.number < kKeypad0;
}

// Disambiguate only: keys that type text without Ctrl or Alt send it as
// before, and Enter, Tab and Backspace keep their bytes. Nullopt where the
// kitty form follows.
std::optional<std::string> disambiguatedOnly(const Key& key, const KeyForm& form, const Modifiers& m) {
  const bool plainText = (form.kind == Kind::Text || form.kind == Kind::Keypad) && !m.ctrl && !m.alt && !m.super;
  if (form.kind == Kind::Text && !key.text.empty() && !m.ctrl && !key.release) return key.text;
  if (plainText && !key.release) {
    return std::string(1, form.kind == Kind::Text ? typed(form, m) : form.legacy);
  }
  if (form.kind == Kind::KittyOnly && (form.number == kEnter || form.number == kTab || form.number == kBackspace) &&
      !m.ctrl && !m.alt && !key.release) {
    return legacy(key, form, m, false);
  }
  if (reportedOnlyAsEscape(form)) return std::string();
  return std::nullopt;
}

// The ";modifiers:event" and ";text" parameters and the final 'u' of a
// kitty CSI-u sequence.
std::string kittyTail(int modifierParameter, const std::string& eventSuffix, std::optional<char> text) {
  std::string out;
  if (modifierParameter != 1 || !eventSuffix.empty() || text) {
    out += ';' + std::to_string(modifierParameter) + eventSuffix;
  }
  if (text) out += ';' + kittyText(*text);
  return out + 'u';
}

// The code points of UTF-8 text; a malformed byte stands for itself.
std::vector<char32_t> codePoints(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.push_back(lead);
      ++i;
      continue;
    }
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// A key of the main block as the layout has it: the layout's unshifted
// character as the key, then (with the alternate keys) the shifted
// character typed and the key of the same position on a US keyboard, and
// the text typed.
std::string kittyLayoutText(const Key& key, const KeyForm& form, const Modifiers& m, int flags,
                            const std::string& eventSuffix) {
  const std::vector<char32_t> typedText = codePoints(key.text);
  const bool layoutKnown =
      key.layoutKey >= 0x20 && key.layoutKey < 0x110000 && (key.layoutKey & SDLK_SCANCODE_MASK) == 0;
  const auto base = static_cast<char32_t>(static_cast<unsigned char>(form.plain));
  const char32_t number = layoutKnown ? static_cast<char32_t>(key.layoutKey) : base;
  std::string out = "\x1b[" + std::to_string(number);
  if (flags & kAlternateKeys) {
    const bool shiftedOther = m.shift && typedText.size() == 1 && typedText[0] != number;
    const std::string shifted = shiftedOther ? std::to_string(typedText[0]) : "";
    if (base != number) {
      out += ':' + shifted + ':' + std::to_string(base);
    } else if (!shifted.empty()) {
      out += ':' + shifted;
    }
  }
  const bool withText = (flags & kAssociatedText) && !key.release;
  // AltGr, which typed the text with the key, is no Alt combination.
  Modifiers typing = m;
  typing.alt = false;
  const int modifierParameter = typing.parameter(true);
  if (modifierParameter != 1 || !eventSuffix.empty() || withText) {
    out += ';' + std::to_string(modifierParameter) + eventSuffix;
  }
  if (withText) {
    out += ';';
    for (std::size_t i = 0; i < typedText.size(); ++i) out += (i ? ":" : "") + std::to_string(typedText[i]);
  }
  return out + 'u';
}

std::string kittyForm(const Key& key, const KeyForm& form, const Modifiers& m, int flags,
                      const std::string& eventSuffix) {
  const bool allAsEscapes = (flags & kAllKeysAsEscapes) != 0;
  const bool withText = (flags & kAssociatedText) && !m.ctrl && !m.alt && !key.release;
  const int modifierParameter = m.parameter(true);
  switch (form.kind) {
    case Kind::Letter: return csi(1, modifierParameter, eventSuffix, form.plain);
    case Kind::Tilde: return csi(form.number, modifierParameter, eventSuffix, '~');
    case Kind::KittyOnly:
    case Kind::Keypad: {
      const bool padText = withText && allAsEscapes && form.kind == Kind::Keypad && form.legacy != '\r';
      return "\x1b[" + std::to_string(form.number) +
             kittyTail(modifierParameter, eventSuffix, padText ? std::optional<char>(form.legacy) : std::nullopt);
    }
    case Kind::Text: {
      if (!key.text.empty()) return kittyLayoutText(key, form, m, flags, eventSuffix);
      std::string out = "\x1b[" + kittyText(form.plain);
      if ((flags & kAlternateKeys) && m.shift && form.shifted != form.plain) {
        out += ':' + kittyText(form.shifted);
      }
      return out +
             kittyTail(modifierParameter, eventSuffix, withText ? std::optional<char>(typed(form, m)) : std::nullopt);
    }
    case Kind::None: break;
  }
  return {};
}

}  // namespace

bool typesText(SDL_Scancode scancode) { return formOf(scancode).kind == Kind::Text; }

std::string encodeKey(const KeyPress& press, int flags, bool applicationCursor, const LayoutText& layout) {
  Key key;
  static_cast<KeyPress&>(key) = press;
  key.layoutKey = layout.key;
  key.text = layout.text;
  const Modifiers m = modifiersOf(key.modifiers);
  const KeyForm form = resolvedForm(key, m, flags);
  if (form.kind == Kind::None) return {};

  const bool allAsEscapes = (flags & kAllKeysAsEscapes) != 0;
  if (flags == 0 || (!allAsEscapes && !(flags & kDisambiguate))) {
    return legacy(key, form, m, applicationCursor);
  }

  // The kitty protocol.
  const bool withEvents = (flags & kEventTypes) != 0;
  if (key.release && !withEvents) return {};
  std::string eventSuffix;
  if (withEvents && key.release) eventSuffix = ':' + std::to_string(kReleaseEvent);
  else if (withEvents && key.repeat) eventSuffix = ':' + std::to_string(kRepeatEvent);

  if (!allAsEscapes) {
    if (auto sent = disambiguatedOnly(key, form, m)) return *sent;
  }
  return kittyForm(key, form, m, flags, eventSuffix);
}

}  // namespace parscreen
