/*
 * Checks the bytes a key press in the window is turned into for the program in the terminal. One
 * test sends them through the programs' own KeyDecoder and compares the key that comes out, so
 * encoder and decoder are held to the same reading. The others compare the bytes themselves: under
 * the kitty keyboard protocol, in the older xterm form, and for keys whose text comes from a
 * keyboard layout. The flags passed to encodeKey() choose between the forms, with 0 for xterm's.
 */
#include "tools/parscreen/key_encoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/pc_keys.h"
#include "platform/terminal/key_decoder.h"

namespace parscreen {
namespace {

using platform::KeyEvent;
using platform::keys::Nav;
namespace keys = platform::keys;
namespace shift = platform::shift;

// The flags the programs' terminal frontend pushes.
constexpr int kProgramsFlags = kitty::kProgramFlags;

// The bytes of a functional key of the kitty protocol: its number, then the
// rest of the sequence.
std::string functionalKey(int number, const char* rest) { return "\x1b[" + std::to_string(number) + rest; }

// What the programs read from the bytes sent for a key, once the window has
// answered their kitty keyboard query.
std::optional<KeyEvent> programReads(const std::string& bytes) {
  // The first reply reports the keyboard flags in force, 0, and the second is the terminal's
  // device attributes. Both go in ahead of the key, so the decoder already has its answer about
  // the protocol when the key's bytes come.
  platform::KeyDecoder decoder;
  decoder.feed("\x1b[?0u\x1b[?62;22c", platform::KeyDecoder::Time{0});
  decoder.feed(bytes, platform::KeyDecoder::Time{0});
  // Moves the decoder's clock on from 0, so that bytes held back as the possible start of a longer
  // sequence are settled before the key is taken.
  decoder.expire(platform::KeyDecoder::Time{1000});
  auto key = decoder.next();
  EXPECT_FALSE(decoder.hasKeys()) << "more than one key from one press";
  return key;
}

// Puts the six compared fields into one line of text, so a single EXPECT_EQ compares whole keys
// and a failure prints both in full. A missing key has a text of its own, which lets rows that
// expect no key go through the same comparison.
std::string describe(const std::optional<KeyEvent>& k) {
  if (!k) return "no key";
  return "make " + std::to_string(k->makeCode) + " shift " + std::to_string(k->shiftState) + " grey " +
         std::to_string(k->grey) + " char " + std::to_string(k->character) + " code " + std::to_string(k->keyCode) +
         " stroke " + std::to_string(k->hasKeystroke);
}

// One press and the key the program must read from it; std::nullopt means that the press must give
// the program nothing.
struct Row {
  const char* name;
  SDL_Scancode scancode;
  Uint16 mods;
  std::optional<KeyEvent> expected;
};

// Replaces the whole shift state and does not add to it, so the caller names every bit it wants.
// Shift+a under Caps Lock needs this: the two cancel out to a small 'a', while the state still
// shows both Shift and Caps Lock.
KeyEvent withState(KeyEvent k, std::uint8_t state) {
  k.shiftState = state;
  return k;
}

// The window's key events as the programs see them through the kitty protocol.
TEST(KeyEncoder, ThePcKeysReachTheProgramsExactly) {
  const std::uint8_t ctrlAlt = shift::kCtrl | shift::kAlt;
  // The expected states do not tell left from right: the right Shift is expected as kLeftShift,
  // and either Ctrl or Alt as the one kCtrl or kAlt. The last argument of keys::navigation() is
  // false for the keypad's keys, and Num Lock leaves them the same navigation key with its bit
  // added to the state. Scroll Lock, Caps Lock and Ctrl pressed alone expect no key.
  const Row rows[] = {
      {"a", SDL_SCANCODE_A, KMOD_NONE, keys::character('a')},
      {"Shift+a", SDL_SCANCODE_A, KMOD_LSHIFT, keys::character('A')},
      {"a, Caps Lock", SDL_SCANCODE_A, KMOD_CAPS, keys::character('A', shift::kCapsLock)},
      {"Shift+a, Caps Lock", SDL_SCANCODE_A, KMOD_RSHIFT | KMOD_CAPS,
       withState(keys::character('a'), shift::kLeftShift | shift::kCapsLock)},
      {"z, Num Lock", SDL_SCANCODE_Z, KMOD_NUM, keys::character('z', shift::kNumLock)},
      {"Shift+1", SDL_SCANCODE_1, KMOD_LSHIFT, keys::character('!')},
      {"Space", SDL_SCANCODE_SPACE, KMOD_NONE, keys::character(' ')},
      {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, keys::escape()},
      {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, keys::enter()},
      {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, keys::backspace()},
      {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, keys::tab()},
      // The manager's combination with every lock state.
      {"Ctrl+Alt+G", SDL_SCANCODE_G, KMOD_LCTRL | KMOD_LALT, keys::ctrlAlt('g')},
      {"Ctrl+Alt+G, Caps Lock", SDL_SCANCODE_G, KMOD_LCTRL | KMOD_LALT | KMOD_CAPS,
       keys::ctrlAlt('g', shift::kCapsLock)},
      {"Ctrl+Alt+G, Num Lock", SDL_SCANCODE_G, KMOD_RCTRL | KMOD_RALT | KMOD_NUM, keys::ctrlAlt('g', shift::kNumLock)},
      {"Ctrl+Alt+G, both locks", SDL_SCANCODE_G, KMOD_LCTRL | KMOD_RALT | KMOD_CAPS | KMOD_NUM,
       keys::ctrlAlt('g', shift::kCapsLock | shift::kNumLock)},
      {"Ctrl+Shift+Alt+G", SDL_SCANCODE_G, KMOD_LCTRL | KMOD_LALT | KMOD_LSHIFT,
       withState(keys::ctrlAlt('g'), ctrlAlt | shift::kLeftShift)},
      // The keypad's Ins and Del against the grey ones.
      {"keypad Ins", SDL_SCANCODE_KP_0, KMOD_NONE, keys::navigation(Nav::Ins, 0, false)},
      {"keypad 0, Num Lock", SDL_SCANCODE_KP_0, KMOD_NUM, keys::navigation(Nav::Ins, shift::kNumLock, false)},
      {"Ctrl+Alt+keypad Ins", SDL_SCANCODE_KP_0, KMOD_LCTRL | KMOD_LALT, keys::navigation(Nav::Ins, ctrlAlt, false)},
      {"Ctrl+Alt+keypad Del", SDL_SCANCODE_KP_PERIOD, KMOD_LCTRL | KMOD_LALT,
       keys::navigation(Nav::Del, ctrlAlt, false)},
      {"Ctrl+Alt+keypad Del, Num Lock", SDL_SCANCODE_KP_PERIOD, KMOD_LCTRL | KMOD_LALT | KMOD_NUM,
       keys::navigation(Nav::Del, ctrlAlt | shift::kNumLock, false)},
      {"Ctrl+Alt+grey Ins", SDL_SCANCODE_INSERT, KMOD_LCTRL | KMOD_LALT, keys::navigation(Nav::Ins, ctrlAlt)},
      {"Ctrl+Alt+grey Del", SDL_SCANCODE_DELETE, KMOD_LCTRL | KMOD_LALT, keys::navigation(Nav::Del, ctrlAlt)},
      {"grey Del, Num Lock", SDL_SCANCODE_DELETE, KMOD_NUM, keys::navigation(Nav::Del, shift::kNumLock)},
      {"keypad Up", SDL_SCANCODE_KP_8, KMOD_NONE, keys::navigation(Nav::Up, 0, false)},
      {"keypad 8, Num Lock", SDL_SCANCODE_KP_8, KMOD_NUM, keys::navigation(Nav::Up, shift::kNumLock, false)},
      {"Shift+keypad 8, Num Lock", SDL_SCANCODE_KP_8, KMOD_LSHIFT | KMOD_NUM,
       keys::navigation(Nav::Up, shift::kLeftShift | shift::kNumLock, false)},
      {"keypad 5", SDL_SCANCODE_KP_5, KMOD_NONE, keys::navigation(Nav::Centre, 0, false)},
      {"grey Up", SDL_SCANCODE_UP, KMOD_NONE, keys::navigation(Nav::Up)},
      {"grey Up, Num Lock", SDL_SCANCODE_UP, KMOD_NUM, keys::navigation(Nav::Up, shift::kNumLock)},
      {"grey Left", SDL_SCANCODE_LEFT, KMOD_NONE, keys::navigation(Nav::Left)},
      {"grey PgDn", SDL_SCANCODE_PAGEDOWN, KMOD_NONE, keys::navigation(Nav::PgDn)},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, keys::keypad(keys::Pad::Enter)},
      {"keypad +", SDL_SCANCODE_KP_PLUS, KMOD_NUM, keys::keypad(keys::Pad::Plus, shift::kNumLock)},
      // F10 with each modifier.
      {"F10", SDL_SCANCODE_F10, KMOD_NONE, keys::function(10)},
      {"Shift+F10", SDL_SCANCODE_F10, KMOD_RSHIFT, keys::function(10, shift::kLeftShift)},
      {"Ctrl+F10", SDL_SCANCODE_F10, KMOD_LCTRL, keys::function(10, shift::kCtrl)},
      {"Alt+F10", SDL_SCANCODE_F10, KMOD_LALT, keys::function(10, shift::kAlt)},
      {"F10, Caps Lock", SDL_SCANCODE_F10, KMOD_CAPS, keys::function(10, shift::kCapsLock)},
      {"F3", SDL_SCANCODE_F3, KMOD_NONE, keys::function(3)},
      {"F1, Num Lock", SDL_SCANCODE_F1, KMOD_NUM, keys::function(1, shift::kNumLock)},
      {"F12", SDL_SCANCODE_F12, KMOD_NONE, keys::function(12)},
      // Break: Ctrl with Scroll Lock, or with Pause.
      {"Ctrl+Scroll Lock", SDL_SCANCODE_SCROLLLOCK, KMOD_LCTRL, keys::ctrlBreak(shift::kCtrl)},
      {"Ctrl+Break", SDL_SCANCODE_PAUSE, KMOD_RCTRL, keys::ctrlBreak(shift::kCtrl)},
      {"Ctrl+Scroll Lock, Num Lock", SDL_SCANCODE_SCROLLLOCK, KMOD_LCTRL | KMOD_NUM,
       keys::ctrlBreak(shift::kCtrl | shift::kNumLock)},
      {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, std::nullopt},
      {"Caps Lock", SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, std::nullopt},
      {"Left Ctrl", SDL_SCANCODE_LCTRL, KMOD_LCTRL, std::nullopt},
  };
  for (const Row& row : rows) {
    // The two flags after the modifiers are repeat and release, so this is a first press. A lone
    // modifier has to end up as no key here, whatever bytes were or were not sent for it.
    const std::string bytes = encodeKey({row.scancode, row.mods, false, false}, kProgramsFlags);
    EXPECT_EQ(describe(programReads(bytes)), describe(row.expected)) << row.name;
  }
}

// The number after the first semicolon is 1 plus the modifier bits: Shift 1, Alt 2, Ctrl 4, Caps
// Lock 64, Num Lock 128. Ctrl+Alt+Caps Lock is thus 1 + 4 + 2 + 64 = 71 and Num Lock alone 129. In
// 97:65;2;65 the key is 'a', its shifted character 'A', the modifier Shift and the typed text 'A'.
// Keys that type nothing, such as Ctrl+Alt+G, carry no text field.
TEST(KeyEncoder, KittyBytes) {
  struct Case {
    SDL_Scancode scancode;
    Uint16 mods;
    std::string bytes;
  };
  const Case cases[] = {
      {SDL_SCANCODE_A, KMOD_NONE, "\x1b[97;1;97u"},
      {SDL_SCANCODE_A, KMOD_LSHIFT, "\x1b[97:65;2;65u"},
      {SDL_SCANCODE_G, KMOD_LCTRL | KMOD_LALT | KMOD_CAPS, "\x1b[103;71u"},
      {SDL_SCANCODE_F10, KMOD_NONE, "\x1b[21~"},
      {SDL_SCANCODE_F1, KMOD_LSHIFT, "\x1b[1;2P"},
      {SDL_SCANCODE_KP_PERIOD, KMOD_LCTRL | KMOD_LALT, functionalKey(kitty::kKeypadDelete, ";7u")},
      {SDL_SCANCODE_KP_7, KMOD_NUM, functionalKey(kitty::kKeypad0 + 7, ";129;55u")},
      {SDL_SCANCODE_DELETE, KMOD_LCTRL | KMOD_LALT, "\x1b[3;7~"},
      {SDL_SCANCODE_UP, KMOD_NONE, "\x1b[A"},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, "\x1b[27u"},
  };
  for (const Case& c : cases) {
    // The message leaves out the leading escape byte, which would disturb the terminal the test
    // report is shown on.
    EXPECT_EQ(encodeKey({c.scancode, c.mods, false, false}, kProgramsFlags), c.bytes) << c.bytes.substr(1);
  }
  // Releases are sent only to a program that asked for event types.
  EXPECT_EQ(encodeKey({SDL_SCANCODE_A, KMOD_NONE, false, true}, kProgramsFlags), "");
  // The event type follows the modifiers after a colon, 3 for a release. A release types nothing,
  // so the text field is gone, while the repeat below, type 2, keeps it.
  EXPECT_EQ(encodeKey({SDL_SCANCODE_A, KMOD_NONE, false, true}, kProgramsFlags | kitty::kEventTypes), "\x1b[97;1:3u");
  EXPECT_EQ(encodeKey({SDL_SCANCODE_A, KMOD_NONE, true, false}, kProgramsFlags | kitty::kEventTypes),
            "\x1b[97;1:2;97u");
  // Disambiguation alone keeps plain typing as text.
  EXPECT_EQ(encodeKey({SDL_SCANCODE_A, KMOD_LSHIFT, false, false}, kitty::kDisambiguate), "A");
  // Esc gets a full sequence even at this level, because a bare escape byte could also be the
  // start of another key. Ctrl+Alt+G gets one too, as its old form, an escape byte and a control
  // character, is open to the same doubt.
  EXPECT_EQ(encodeKey({SDL_SCANCODE_ESCAPE, KMOD_NONE, false, false}, kitty::kDisambiguate), "\x1b[27u");
  EXPECT_EQ(encodeKey({SDL_SCANCODE_G, KMOD_LCTRL | KMOD_LALT, false, false}, kitty::kDisambiguate), "\x1b[103;7u");
}

// Before a program asks for the kitty protocol (or one that never does),
// keys come as an xterm sends them.
TEST(KeyEncoder, XtermBytesWithoutTheKittyProtocol) {
  struct Case {
    SDL_Scancode scancode;
    Uint16 mods;
    bool applicationCursor;
    const char* bytes;
  };
  const Case cases[] = {
      {SDL_SCANCODE_A, KMOD_NONE, false, "a"},
      {SDL_SCANCODE_A, KMOD_CAPS, false, "A"},
      {SDL_SCANCODE_SLASH, KMOD_LSHIFT, false, "?"},
      {SDL_SCANCODE_C, KMOD_LCTRL, false, "\x03"},
      {SDL_SCANCODE_G, KMOD_LCTRL | KMOD_LALT, false, "\x1b\x07"},
      {SDL_SCANCODE_X, KMOD_LALT, false, "\x1bx"},
      {SDL_SCANCODE_RETURN, KMOD_NONE, false, "\r"},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, false, "\x7f"},
      {SDL_SCANCODE_TAB, KMOD_LSHIFT, false, "\x1b[Z"},
      {SDL_SCANCODE_UP, KMOD_NONE, false, "\x1b[A"},
      {SDL_SCANCODE_UP, KMOD_NONE, true, "\x1bOA"},
      {SDL_SCANCODE_UP, KMOD_LCTRL, true, "\x1b[1;5A"},
      {SDL_SCANCODE_F1, KMOD_NONE, false, "\x1bOP"},
      {SDL_SCANCODE_F10, KMOD_LALT, false, "\x1b[21;3~"},
      {SDL_SCANCODE_KP_1, KMOD_NUM, false, "1"},
      {SDL_SCANCODE_KP_1, KMOD_NONE, false, "\x1b[F"},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, false, "\x1b[3~"},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, false, "\r"},
      {SDL_SCANCODE_CAPSLOCK, KMOD_CAPS, false, ""},
  };
  for (const Case& c : cases) {
    // Flags of 0 mean that no program has asked for the kitty protocol. Caps Lock alone must then
    // give an empty string, not a stray byte.
    EXPECT_EQ(encodeKey({c.scancode, c.mods, false, false}, 0, c.applicationCursor), c.bytes) << c.bytes;
  }
}

// Keys that type, with the text the keyboard layout gave them: the text is
// sent as typed (AltGr included), and under the kitty protocol the layout's
// key, the shifted character and the US key of the same position go with it.
TEST(KeyEncoder, TypedTextFollowsTheLayout) {
  struct Case {
    const char* what;
    SDL_Scancode scancode;
    Uint16 mods;
    LayoutText layout;
    int flags;
    const char* bytes;
  };
  // AltGr arrives as the right Alt, but when the layout gave a text it has already been used up in
  // making it. The German AltGr+Q is therefore a plain "@", with no escape byte in front, and
  // under the kitty protocol its modifier number stays 1. Without a layout's text the right Alt
  // counts as Alt, as in the Ctrl+Alt+G rows further up.
  const Case cases[] = {
      {"German z on the US Y key", SDL_SCANCODE_Y, KMOD_NONE, {SDLK_z, "z"}, 0, "z"},
      {"German AltGr+Q", SDL_SCANCODE_Q, KMOD_RALT, {SDLK_q, "@"}, 0, "@"},
      {"French e acute", SDL_SCANCODE_2, KMOD_NONE, {0xE9, "\xC3\xA9"}, 0, "\xC3\xA9"},
      {"German z, kitty", SDL_SCANCODE_Y, KMOD_NONE, {SDLK_z, "z"}, kProgramsFlags, "\x1b[122::121;1;122u"},
      {"French Shift+& gives 1, kitty",
       SDL_SCANCODE_1,
       KMOD_LSHIFT,
       {SDLK_AMPERSAND, "1"},
       kProgramsFlags,
       "\x1b[38:49:49;2;49u"},
      {"German AltGr+Q, kitty", SDL_SCANCODE_Q, KMOD_RALT, {SDLK_q, "@"}, kProgramsFlags, "\x1b[113;1;64u"},
      {"French e acute, kitty", SDL_SCANCODE_2, KMOD_NONE, {0xE9, "\xC3\xA9"}, kProgramsFlags, "\x1b[233::50;1;233u"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeKey({c.scancode, c.mods, false, false}, c.flags, false, c.layout), c.bytes) << c.what;
  }
  // Without the layout's text a key goes by its position, as on a US keyboard.
  EXPECT_EQ(encodeKey({SDL_SCANCODE_Y, KMOD_NONE, false, false}, 0), "y");
}

}  // namespace
}  // namespace parscreen
