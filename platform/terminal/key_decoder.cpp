#include "platform/terminal/key_decoder.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/pc_keys.h"
#include "platform/terminal/kitty_keys.h"

namespace platform {
namespace {

using keys::Nav;
using keys::Pad;

// Longest control sequence taken; anything longer is dropped as garbage, and
// so is an unfinished one that has grown past the second limit.
constexpr std::size_t kLongestSequence = 64;
constexpr std::size_t kLongestUnfinished = 4096;

constexpr std::uint8_t kLocks = shift::kNumLock | shift::kCapsLock;

// Keypad keys by digit, 0 to 9.
constexpr std::array<Nav, 10> kKeypadDigits{Nav::Ins,    Nav::End,   Nav::Down, Nav::PgDn, Nav::Left,
                                            Nav::Centre, Nav::Right, Nav::Home, Nav::Up,   Nav::PgUp};
// kitty KP_LEFT ... KP_BEGIN.
constexpr std::array<Nav, 11> kKittyKeypadNav{Nav::Left, Nav::Right, Nav::Up,  Nav::Down, Nav::PgUp,  Nav::PgDn,
                                              Nav::Home, Nav::End,   Nav::Ins, Nav::Del,  Nav::Centre};
static_assert(kKittyKeypadNav.size() == kitty::kKeypadBegin - kitty::kKeypadLeft + 1);

// The PC shift state of a modifier parameter (1 + the modifier bits; Super,
// Hyper and Meta have no PC key).
std::uint8_t pcModifiers(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  std::uint8_t mods = 0;
  if (bits & kitty::kShiftBit) mods |= keys::kShift;
  if (bits & kitty::kAltBit) mods |= keys::kAlt;
  if (bits & kitty::kCtrlBit) mods |= keys::kCtrl;
  if (bits & kitty::kCapsLockBit) mods |= shift::kCapsLock;
  if (bits & kitty::kNumLockBit) mods |= shift::kNumLock;
  return mods;
}

// One parameter of a control sequence with up to three colon sub-fields;
// -1 where a field is empty or absent.
struct Parameter {
  std::array<int, 3> value{-1, -1, -1};
};

std::array<Parameter, 4> parseParameters(std::string_view text) {
  std::array<Parameter, 4> out{};
  std::size_t field = 0;
  std::size_t sub = 0;
  for (char c : text) {
    if (c == ';') {
      ++field;
      sub = 0;
    } else if (c == ':') {
      ++sub;
    } else if (c >= '0' && c <= '9' && field < out.size() && sub < 3) {
      int& v = out[field].value[sub];
      v = v < 0 ? 0 : v;
      if (v < 10'000'000) v = v * 10 + (c - '0');
    }
  }
  return out;
}

// A main-block key with Alt held, as an ESC prefix delivers it.
KeyEvent altByte(std::uint8_t b) {
  switch (b) {
    case 0x08:
    case 0x7F: return keys::backspace(keys::kAlt);
    case 0x09: return keys::tab(keys::kAlt);
    case 0x0D: return keys::enter(keys::kAlt);
    case 0x00: return keys::ctrlAlt('2');
    case 0x1C: return keys::ctrlAlt('\\');
    case 0x1D: return keys::ctrlAlt(']');
    case 0x1E: return keys::ctrlAlt('6');
    case 0x1F: return keys::ctrlAlt('-');
    default: break;
  }
  // The terminal has already turned Ctrl+Alt+letter into ESC and the control
  // code; the lock states are not sent, so they count as off.
  if (b >= 0x01 && b <= 0x1A) return keys::ctrlAlt(static_cast<std::uint8_t>('a' + b - 1));
  KeyEvent ev = keys::alt(b);
  if (keys::character(b).shiftState & shift::kShift) ev.shiftState |= keys::kShift;
  return ev;
}

// A control character with the eighth bit set: Alt held with the key that
// gives the control character.
KeyEvent eightBitAlt(char32_t ch) {
  const auto control = static_cast<std::uint8_t>(ch - 0x80);
  if (control == 0x1B) return keys::escape(keys::kAlt);
  return altByte(control);
}

// A single byte outside any sequence.
KeyEvent plainByte(std::uint8_t b) {
  switch (b) {
    case 0x08:
    case 0x7F: return keys::backspace();
    case 0x09: return keys::tab();
    case 0x0D: return keys::enter();
    // With the line discipline off only the keypad's Enter (under tmux) and
    // Ctrl+J send a line feed; both end a line as Enter does.
    case 0x0A: return keys::keypad(Pad::Enter);
    default: return keys::character(b);
  }
}

std::optional<KeyEvent> functionKey(int n, std::uint8_t mods) { return keys::function(n, mods); }

// The keys of the VT220 and xterm "CSI n ~" sequences.
std::optional<KeyEvent> tildeKey(int n, std::uint8_t mods) {
  switch (n) {
    case kitty::kTildeHome:
    case kitty::kTildeHomeAlternative: return keys::navigation(Nav::Home, mods);
    case kitty::kTildeInsert: return keys::navigation(Nav::Ins, mods);
    case kitty::kTildeDelete: return keys::navigation(Nav::Del, mods);
    case kitty::kTildeEnd:
    case kitty::kTildeEndAlternative: return keys::navigation(Nav::End, mods);
    case kitty::kTildePageUp: return keys::navigation(Nav::PgUp, mods);
    case kitty::kTildePageDown: return keys::navigation(Nav::PgDn, mods);
    case kitty::kKeypadBegin: return keys::navigation(Nav::Centre, mods, false);
    default: break;
  }
  for (std::size_t i = 0; i < kitty::kFunctionKeyTilde.size(); ++i) {
    if (kitty::kFunctionKeyTilde[i] == n) return functionKey(static_cast<int>(i) + 1, mods);
  }
  for (std::size_t i = 0; i < kitty::kShiftedFunctionKeyTilde.size(); ++i) {
    if (kitty::kShiftedFunctionKeyTilde[i] == n) {
      return functionKey(kitty::kFirstShiftedFunctionKey + static_cast<int>(i), mods | keys::kShift);
    }
  }
  return std::nullopt;
}

// A cursor key or function key named by the final byte of CSI or SS3.
std::optional<KeyEvent> letterKey(char final, std::uint8_t mods) {
  switch (final) {
    case 'A': return keys::navigation(Nav::Up, mods);
    case 'B': return keys::navigation(Nav::Down, mods);
    case 'C': return keys::navigation(Nav::Right, mods);
    case 'D': return keys::navigation(Nav::Left, mods);
    case 'H': return keys::navigation(Nav::Home, mods);
    case 'F': return keys::navigation(Nav::End, mods);
    case 'E':  // xterm's keypad 5 with Num Lock off
    case 'G':  // the Linux console's
      return keys::navigation(Nav::Centre, mods, false);
    case 'P': return functionKey(1, mods);
    case 'Q': return functionKey(2, mods);
    case 'R': return functionKey(3, mods);
    case 'S': return functionKey(4, mods);
    case 'Z': return keys::tab(static_cast<std::uint8_t>(mods | keys::kShift));
    default: return std::nullopt;
  }
}

// A key that produces text, by its unshifted code point, the shifted one and
// the one of the same position on a US keyboard (-1 where not reported), and
// the text it produced (-1 when not reported).
std::optional<KeyEvent> textKey(int key, int shifted, int base, std::uint8_t mods, int text) {
  const std::uint8_t locks = mods & kLocks;
  const int position = base > 0 && base < 0x80 ? base : key;
  const std::uint8_t positionChar =
      position > 0 && position < 0x80 ? static_cast<std::uint8_t>(std::tolower(position)) : 0;
  if (mods & (keys::kAlt | keys::kCtrl)) {
    if (positionChar == 0 || keys::makeCodeOf(positionChar) == 0) return std::nullopt;
    KeyEvent ev = (mods & keys::kAlt) ? keys::alt(positionChar, locks) : keys::ctrl(positionChar, locks);
    ev.shiftState = mods;
    return ev;
  }
  int produced = key;
  if (text > 0) {
    produced = text;
  } else {
    const bool shiftHeld = mods & keys::kShift;
    if (shiftHeld && shifted > 0) produced = shifted;
    if (key >= 'a' && key <= 'z' && shiftHeld != ((mods & shift::kCapsLock) != 0)) produced = key - 'a' + 'A';
  }
  const std::optional<std::uint8_t> byte = cp437::fromUnicode(static_cast<char32_t>(produced));
  if (!byte || *byte < 0x20 || *byte == 0x7F) return std::nullopt;
  KeyEvent ev = keys::character(*byte, locks);
  ev.shiftState = mods;
  if (const std::uint8_t make = keys::makeCodeOf(positionChar); make != 0) {
    ev.makeCode = make;
    ev.keyCode = make;
  }
  return ev;
}

// A "CSI key ; modifiers ; text u" key of the kitty protocol (or xterm's
// modifyOtherKeys form, which carries the same).
std::optional<KeyEvent> kittyKey(const std::array<Parameter, 4>& p, std::uint8_t mods) {
  const int key = p[0].value[0];
  switch (key) {
    case kitty::kEscape: return keys::escape(mods);
    case kitty::kEnter: return keys::enter(mods);
    case kitty::kTab: return keys::tab(mods);
    case kitty::kBackspaceControl:
    case kitty::kBackspace: return keys::backspace(mods);
    // The Break key: Ctrl with Scroll Lock, or with Pause on keyboards where
    // Break shares that key.
    case kitty::kScrollLock:
    case kitty::kPause:
      if (!(mods & keys::kCtrl)) return std::nullopt;
      return keys::ctrlBreak(mods);
    case kitty::kKeypadDecimal: return keys::navigation(Nav::Del, mods, false);
    case kitty::kKeypadEnter: return keys::keypad(Pad::Enter, mods);
    case kitty::kKeypadEqual: return textKey('=', -1, -1, mods, -1);
    case kitty::kKeypadSeparator: return textKey(',', -1, -1, mods, -1);
    default: break;
  }
  if (key >= kitty::kKeypad0 && key < kitty::kKeypad0 + 10) {
    return keys::navigation(kKeypadDigits[static_cast<std::size_t>(key - kitty::kKeypad0)], mods, false);
  }
  if (key >= kitty::kKeypadDivide && key < kitty::kKeypadEnter) {
    static constexpr std::array<Pad, 4> kOperators{Pad::Divide, Pad::Multiply, Pad::Minus, Pad::Plus};
    return keys::keypad(kOperators[static_cast<std::size_t>(key - kitty::kKeypadDivide)], mods);
  }
  if (key >= kitty::kKeypadLeft && key <= kitty::kKeypadBegin) {
    return keys::navigation(kKittyKeypadNav[static_cast<std::size_t>(key - kitty::kKeypadLeft)], mods, false);
  }
  // Modifier and lock keys, and the other keys the PC does not have.
  if (key < 0x20 || key >= kitty::kFirstFunctional) return std::nullopt;
  return textKey(key, p[0].value[1], p[0].value[2], mods, p[2].value[0]);
}

// A "CSI n ; modifiers ~" key, with xterm's modifyOtherKeys form among them.
std::optional<KeyEvent> tildeSequenceKey(const std::array<Parameter, 4>& p, std::uint8_t mods, bool kittyProtocol) {
  const int n = p[0].value[0];
  if (n == kitty::kModifyOtherKeys) {
    std::array<Parameter, 4> q{};
    q[0].value[0] = p[2].value[0];
    return kittyKey(q, mods);
  }
  // Without the kitty protocol the keypad's Ins and Del arrive as the
  // grey ones; with Ctrl and Alt held they count as the keypad's, so
  // that the combinations only the keypad has can still be pressed.
  if (!kittyProtocol && (n == kitty::kTildeInsert || n == kitty::kTildeDelete) && (mods & keys::kCtrl) &&
      (mods & keys::kAlt)) {
    return keys::navigation(n == kitty::kTildeInsert ? Nav::Ins : Nav::Del, mods, false);
  }
  return tildeKey(n, mods);
}

}  // namespace

struct KeyDecoder::Step {
  bool done = false;       // false: the input so far may still grow into a sequence
  std::size_t length = 0;  // bytes taken
  std::optional<KeyEvent> key;
};

void KeyDecoder::feed(std::string_view bytes, Time now) {
  expire(now);
  const std::size_t before = pending_.size();
  pending_.append(bytes);
  const std::size_t left = pending_.size();
  decode(false);
  // The unfinished part keeps the time its first byte arrived.
  if (!pending_.empty() && (before == 0 || left - pending_.size() >= before)) pendingSince_ = now;
}

void KeyDecoder::expire(Time now) {
  if (!pending_.empty() && now - pendingSince_ >= kEscapeTimeout) decode(true);
}

std::optional<KeyDecoder::Time> KeyDecoder::deadline() const {
  if (pending_.empty()) return std::nullopt;
  return pendingSince_ + kEscapeTimeout;
}

std::optional<KeyEvent> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::decode(bool settle) {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    const Step s = step(pos, settle);
    if (!s.done) break;
    if (s.key) keys_.push_back(*s.key);
    pos += s.length;
  }
  pending_.erase(0, pos);
}

KeyDecoder::Step KeyDecoder::step(std::size_t pos, bool settle) {
  const auto b = static_cast<std::uint8_t>(pending_[pos]);
  if (b == 0x1B) return escapeSequence(pos, settle);
  // A terminal that sends Alt as the eighth bit (stock xterm) in a locale
  // that is not UTF-8; such a byte never starts a UTF-8 character.
  if (b >= 0x80 && b <= 0x9F) return {true, 1, eightBitAlt(b)};
  if (b >= 0x80) return utf8(pos, settle);
  return {true, 1, plainByte(b)};
}

KeyDecoder::Step KeyDecoder::escapeSequence(std::size_t pos, bool settle) {
  if (pos + 1 >= pending_.size()) {
    if (!settle) return {};
    return {true, 1, keys::escape()};
  }
  const auto b = static_cast<std::uint8_t>(pending_[pos + 1]);
  if (b == '[') return csi(pos, settle);
  if (b == 'O') return ss3(pos, settle);
  if (b == 0x1B) {
    // Some terminals send Alt with a cursor or function key as ESC and the
    // key's own sequence.
    if (pos + 2 < pending_.size() && (pending_[pos + 2] == '[' || pending_[pos + 2] == 'O')) {
      altPrefix_ = true;
      Step inner = escapeSequence(pos + 1, settle);
      altPrefix_ = false;
      if (inner.done) ++inner.length;
      return inner;
    }
    if (pos + 2 >= pending_.size() && !settle) return {};
    return {true, 1, keys::escape()};  // the second ESC starts afresh
  }
  if (b >= 0x80) {
    // Alt with a character the PC has no key for: the character alone.
    Step inner = utf8(pos + 1, settle);
    if (inner.done) ++inner.length;
    return inner;
  }
  return {true, 2, altByte(b)};
}

KeyDecoder::Step KeyDecoder::csi(std::size_t pos, bool settle) {
  std::size_t i = pos + 2;
  if (i >= pending_.size()) {
    if (!settle) return {};
    return {true, 2, altByte('[')};
  }
  if (pending_[i] == '[') return linuxConsoleFunction(i + 1, settle);
  char prefix = 0;
  if (std::string_view("<=>?").find(pending_[i]) != std::string_view::npos) prefix = pending_[i++];
  const std::size_t start = i;
  for (; i < pending_.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(pending_[i]);
    if (c >= 0x40 && c <= 0x7E) {
      std::optional<KeyEvent> key;
      if (i - pos <= kLongestSequence) {
        controlSequence(prefix, std::string_view(pending_).substr(start, i - start), static_cast<char>(c), key);
      }
      return {true, i + 1 - pos, key};
    }
    // A byte that cannot be part of a sequence ends it unfinished; the byte
    // itself is decoded afresh.
    if (c < 0x20 || c > 0x7E) return {true, i - pos, std::nullopt};
  }
  if (!settle && pending_.size() - pos < kLongestUnfinished) return {};
  return {true, pending_.size() - pos, std::nullopt};
}

KeyDecoder::Step KeyDecoder::linuxConsoleFunction(std::size_t i, bool settle) {
  if (i >= pending_.size()) {
    if (!settle) return {};
    return {true, 3, std::nullopt};
  }
  const char c = pending_[i];
  const std::uint8_t altMods = altPrefix_ ? keys::kAlt : 0;
  if (c >= 'A' && c <= 'E') return {true, 4, keys::function(c - 'A' + 1, altMods)};
  return {true, 3, std::nullopt};
}

KeyDecoder::Step KeyDecoder::ss3(std::size_t pos, bool settle) {
  std::size_t i = pos + 2;
  if (i >= pending_.size()) {
    if (!settle) return {};
    return {true, 2, altByte('O')};
  }
  // Some terminals put a modifier parameter between SS3 and the final byte.
  int parameter = 0;
  while (i < pending_.size() && pending_[i] >= '0' && pending_[i] <= '9' && i - pos < 8) {
    parameter = parameter * 10 + (pending_[i] - '0');
    ++i;
  }
  if (i >= pending_.size()) {
    if (!settle) return {};
    return {true, i - pos, std::nullopt};
  }
  const char final = pending_[i];
  const std::size_t length = i + 1 - pos;
  const std::uint8_t mods = static_cast<std::uint8_t>(pcModifiers(parameter) | (altPrefix_ ? keys::kAlt : 0));
  // The keypad in application mode, which sends these only with Num Lock on.
  const std::uint8_t padMods = static_cast<std::uint8_t>(mods | shift::kNumLock);
  if (final >= 'p' && final <= 'y') {
    return {true, length, keys::navigation(kKeypadDigits[static_cast<std::size_t>(final - 'p')], padMods, false)};
  }
  switch (final) {
    case 'n': return {true, length, keys::navigation(Nav::Del, padMods, false)};
    case 'j': return {true, length, keys::keypad(Pad::Multiply, padMods)};
    case 'k': return {true, length, keys::keypad(Pad::Plus, padMods)};
    case 'm': return {true, length, keys::keypad(Pad::Minus, padMods)};
    case 'o': return {true, length, keys::keypad(Pad::Divide, padMods)};
    case 'M': return {true, length, keys::keypad(Pad::Enter, padMods)};
    case 'X': return {true, length, keys::character('=', shift::kNumLock)};
    case 'l': return {true, length, keys::character(',', shift::kNumLock)};
    default: return {true, length, letterKey(final, mods)};
  }
}

KeyDecoder::Step KeyDecoder::utf8(std::size_t pos, bool settle) {
  const cp437::Utf8Sequence read = cp437::readUtf8(pending_, pos);
  if (read.kind == cp437::Utf8Sequence::Kind::incomplete && !settle) return {};
  if (read.kind != cp437::Utf8Sequence::Kind::complete) return {true, read.length, std::nullopt};
  const std::size_t length = read.length;
  const char32_t cp = read.codePoint;
  // The same terminal in a UTF-8 locale sends the eighth-bit character as
  // UTF-8: Ctrl+Alt+G arrives as U+0087.
  if (cp <= 0x9F) return {true, length, eightBitAlt(cp)};
  const std::optional<std::uint8_t> byte = cp437::fromUnicode(cp);
  if (!byte) return {true, length, std::nullopt};
  return {true, length, keys::character(*byte)};
}

void KeyDecoder::controlSequence(char prefix, std::string_view params, char final, std::optional<KeyEvent>& key) {
  const std::array<Parameter, 4> p = parseParameters(params);
  if (prefix == '?') {
    if (final == 'u') kittyFlags_ = p[0].value[0] < 0 ? 0 : p[0].value[0];
    if (final == 'c') deviceAttributes_ = true;
    return;
  }
  if (prefix != 0) return;
  if (p[1].value[1] == kitty::kReleaseEvent) return;
  const std::uint8_t mods = static_cast<std::uint8_t>(pcModifiers(p[1].value[0]) | (altPrefix_ ? keys::kAlt : 0));
  switch (final) {
    case 'u': key = kittyKey(p, mods); return;
    case '~': key = tildeSequenceKey(p, mods, kittyFlags_.has_value()); return;
    case 'R':
      // F3 in the older forms; a row number other than 1 would be a cursor
      // position report, which is never asked for.
      if (p[0].value[0] > 1) return;
      key = letterKey(final, mods);
      return;
    default: key = letterKey(final, mods); return;
  }
}

}  // namespace platform
