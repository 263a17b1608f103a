/*
 * Feeds raw terminal bytes to the key decoder and checks the key events that come out, from plain
 * characters through several families of escape sequences to broken and random input. The table
 * tests run each case through a fresh decoder, which takes the bytes, is then told that the
 * time-out has passed, and is drained. The later tests drive the same steps by hand to pin down
 * the timing. Time is passed in as a number, so no test has to wait, and the exact millisecond at
 * which a lone ESC becomes a key can be checked.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/terminal/kitty_keys.h"

namespace platform {
namespace {

using Time = KeyDecoder::Time;

// What a key press must come out as: the keyboard side the special
// combinations match and the program side a key read returns.
struct Expect {
  // Scan code of the key on a US keyboard, or 0 when the character has no key there, as with e
  // acute.
  std::uint8_t make;
  // The cases use 0x02 for Shift, 0x04 for Ctrl, 0x08 for Alt, 0x20 for Num Lock and 0x40 for Caps
  // Lock, so 0x84 is Ctrl with a grey key.
  std::uint8_t trapByte;  // shift state plus 0x80 for the grey keys
  // 0 for keys that the program can tell only by their key code, such as F10.
  std::uint8_t character;
  // Often equal to the make code, but a modifier can change it: F10 gives 0x44, Shift+F10 gives
  // 93.
  std::uint8_t keyCode;
  // False for a combination that is seen on the keyboard side but gives a key read nothing, such
  // as Ctrl+1. The character and key code of such a case are not compared.
  bool keystroke = true;
};

// The bytes are a std::string and not a C string because one case is a single NUL, which would
// otherwise read as empty input.
struct Case {
  const char* name;
  std::string bytes;
  Expect key;
};

// The bytes of a functional key of the kitty protocol: its number, then the
// rest of the sequence.
std::string functionalKey(int number, const char* rest) { return "\x1b[" + std::to_string(number) + rest; }

// With `kitty`, the terminal has first answered the kitty flags query.
std::vector<KeyEvent> decodeAll(std::string_view bytes, bool kitty = false) {
  KeyDecoder decoder;
  // The answer itself produces no key, so it does not disturb the count of events. It does change
  // how later bytes are read: ESC [3;7~ is the keypad's Del without it and the grey Del with it.
  if (kitty) decoder.feed("\x1b[?0u", Time{0});
  decoder.feed(bytes, Time{0});
  // Far beyond the 50 ms time-out, so a lone ESC or a cut-off sequence is settled before the keys
  // are collected.
  decoder.expire(Time{1000});
  std::vector<KeyEvent> out;
  while (auto key = decoder.next()) out.push_back(*key);
  return out;
}

void expectOneKey(const Case& c, bool kitty = false) {
  SCOPED_TRACE(c.name);
  const std::vector<KeyEvent> keys = decodeAll(c.bytes, kitty);
  // A failed ASSERT leaves only this function, so the access to keys[0] is guarded and the
  // caller's loop still goes on to the next case.
  ASSERT_EQ(keys.size(), 1u);
  const KeyEvent& k = keys[0];
  EXPECT_EQ(k.makeCode, c.key.make);
  EXPECT_EQ(k.trapShiftByte(), c.key.trapByte);
  EXPECT_EQ(k.hasKeystroke, c.key.keystroke);
  if (c.key.keystroke) {
    EXPECT_EQ(k.character, c.key.character);
    EXPECT_EQ(k.keyCode, c.key.keyCode);
  }
}

TEST(KeyDecoder, PlainBytesAndControlCodes) {
  const Case cases[] = {
      {"a", "a", {0x1E, 0x00, 'a', 0x1E}},
      {"A is Shift+a", "A", {0x1E, 0x02, 'A', 0x1E}},
      {"1", "1", {0x02, 0x00, '1', 0x02}},
      {"! is Shift+1", "!", {0x02, 0x02, '!', 0x02}},
      {"apostrophe", "'", {0x28, 0x00, '\'', 0x28}},
      {"blank", " ", {0x39, 0x00, ' ', 0x39}},
      {"Enter", "\r", {0x1C, 0x00, 13, 0x1C}},
      {"Backspace (DEL byte)", "\x7f", {0x0E, 0x00, 8, 0x0E}},
      {"Backspace (BS byte)", "\b", {0x0E, 0x00, 8, 0x0E}},
      {"Tab", "\t", {0x0F, 0x00, 9, 0x0F}},
      {"Ctrl+A", "\x01", {0x1E, 0x04, 1, 0x1E}},
      {"Ctrl+Z", "\x1a", {0x2C, 0x04, 26, 0x2C}},
      {"Ctrl+backslash", "\x1c", {0x2B, 0x04, 0x1C, 0x2B}},
      {"Ctrl+minus", "\x1f", {0x0C, 0x04, 0x1F, 0x0C}},
      {"Ctrl+2 is NUL with key code 3", std::string(1, '\0'), {0x03, 0x04, 0, 0x03}},
      {"line feed is the keypad's Enter", "\n", {0x1C, 0x80, 13, 0x1C}},
      {"UTF-8 e acute is code page byte 130", "\xc3\xa9", {0x00, 0x00, 0x82, 0x00}},
  };
  for (const Case& c : cases) expectOneKey(c);
}

TEST(KeyDecoder, XtermAndTmuxSequences) {
  // The number after the semicolon is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4. In ESC [21;5~ the
  // 21 is F10 and 5 - 1 = 4 is Ctrl, hence shift state 0x04. Grey keys add 0x80, except that
  // Ctrl+Alt with Ins or Del drops it, because these bytes cannot tell the two kinds of key apart.
  const Case cases[] = {
      {"F1 SS3", "\x1bOP", {0x3B, 0x00, 0, 0x3B}},
      {"F2 SS3", "\x1bOQ", {0x3C, 0x00, 0, 0x3C}},
      {"F3 SS3", "\x1bOR", {0x3D, 0x00, 0, 0x3D}},
      {"F4 SS3", "\x1bOS", {0x3E, 0x00, 0, 0x3E}},
      {"F5", "\x1b[15~", {0x3F, 0x00, 0, 0x3F}},
      {"F9", "\x1b[20~", {0x43, 0x00, 0, 0x43}},
      {"F10", "\x1b[21~", {0x44, 0x00, 0, 0x44}},
      {"Shift+F10 reads as NUL 93", "\x1b[21;2~", {0x44, 0x02, 0, 93}},
      {"Ctrl+F10", "\x1b[21;5~", {0x44, 0x04, 0, 103}},
      {"Alt+F10 reads as NUL 113", "\x1b[21;3~", {0x44, 0x08, 0, 113}},
      {"Alt+F2 reads as NUL 105", "\x1b[12;3~", {0x3C, 0x08, 0, 105}},
      {"F11", "\x1b[23~", {0x57, 0x00, 0, 0x85}},
      {"F12", "\x1b[24~", {0x58, 0x00, 0, 0x86}},
      {"Shift+F12", "\x1b[24;2~", {0x58, 0x02, 0, 0x88}},
      {"Shift+F1", "\x1b[1;2P", {0x3B, 0x02, 0, 0x54}},
      {"Shift+F3 in the CSI R form", "\x1b[1;2R", {0x3D, 0x02, 0, 0x56}},
      {"Up", "\x1b[A", {0x48, 0x80, 0, 72}},
      {"Up in cursor-key mode", "\x1bOA", {0x48, 0x80, 0, 72}},
      {"Down", "\x1b[B", {0x50, 0x80, 0, 80}},
      {"Right", "\x1b[C", {0x4D, 0x80, 0, 77}},
      {"Left", "\x1b[D", {0x4B, 0x80, 0, 75}},
      {"Ctrl+Up", "\x1b[1;5A", {0x48, 0x84, 0, 0x8D}},
      {"Home", "\x1b[H", {0x47, 0x80, 0, 71}},
      {"End", "\x1b[F", {0x4F, 0x80, 0, 79}},
      {"Insert", "\x1b[2~", {0x52, 0x80, 0, 82}},
      {"Delete", "\x1b[3~", {0x53, 0x80, 0, 83}},
      {"PgUp", "\x1b[5~", {0x49, 0x80, 0, 73}},
      {"PgDn", "\x1b[6~", {0x51, 0x80, 0, 81}},
      {"Ctrl+PgDn", "\x1b[6;5~", {0x51, 0x84, 0, 0x76}},
      {"Ctrl+Del stays grey", "\x1b[3;5~", {0x53, 0x84, 0, 0x93}},
      {"Ctrl+Alt+Del counts as the keypad's", "\x1b[3;7~", {0x53, 0x0C, 0, 0, false}},
      {"Ctrl+Alt+Ins counts as the keypad's", "\x1b[2;7~", {0x52, 0x0C, 0, 0, false}},
      {"Ctrl+Alt+Del with Alt as ESC prefix", "\x1b\x1b[3;5~", {0x53, 0x0C, 0, 0, false}},
      {"Shift+Tab", "\x1b[Z", {0x0F, 0x02, 0, 0x0F}},
      {"keypad 5, Num Lock off", "\x1b[E", {0x4C, 0x00, 0, 0, false}},
      {"modifyOtherKeys Ctrl+Tab", "\x1b[27;5;9~", {0x0F, 0x04, 0, 0x94}},
  };
  for (const Case& c : cases) expectOneKey(c);
}

TEST(KeyDecoder, Vt220AndLinuxConsoleSequences) {
  // The console sends F13 to F20 for shifted function keys, so ESC [25~ must come out as F3 with
  // the Shift bit. The application keypad's digits are reported with the Num Lock bit, 0x20, since
  // the keypad gives digits in that state; its Enter is also grey, which makes 0xA0.
  const Case cases[] = {
      {"console F1", "\x1b[[A", {0x3B, 0x00, 0, 0x3B}},
      {"console F5", "\x1b[[E", {0x3F, 0x00, 0, 0x3F}},
      {"VT F1", "\x1b[11~", {0x3B, 0x00, 0, 0x3B}},
      {"VT F4", "\x1b[14~", {0x3E, 0x00, 0, 0x3E}},
      {"VT Find is Home", "\x1b[1~", {0x47, 0x80, 0, 71}},
      {"VT Select is End", "\x1b[4~", {0x4F, 0x80, 0, 79}},
      {"rxvt Home", "\x1b[7~", {0x47, 0x80, 0, 71}},
      {"console keypad 5", "\x1b[G", {0x4C, 0x00, 0, 0, false}},
      {"console Shift+F3 (F13)", "\x1b[25~", {0x3D, 0x02, 0, 0x56}},
      {"console Shift+F10 (F20)", "\x1b[34~", {0x44, 0x02, 0, 93}},
      {"application keypad 0", "\x1bOp", {0x52, 0x20, '0', 0x52}},
      {"application keypad 9", "\x1bOy", {0x49, 0x20, '9', 0x49}},
      {"application keypad point", "\x1bOn", {0x53, 0x20, '.', 0x53}},
      {"application keypad star", "\x1bOj", {0x37, 0x20, '*', 0x37}},
      {"application keypad Enter", "\x1bOM", {0x1C, 0xA0, 13, 0x1C}},
  };
  for (const Case& c : cases) expectOneKey(c);
}

TEST(KeyDecoder, AltAsEscPrefix) {
  // The ESC adds the Alt bit to whatever follows, and the character becomes 0 except for the
  // blank. Some literals are split in two because a hex escape takes in as many hex digits as
  // follow: "\x1ba" would not be ESC and then the letter a.
  const Case cases[] = {
      {"Alt+a",
       "\x1b"
       "a",
       {0x1E, 0x08, 0, 0x1E}},
      {"Alt+Shift+a",
       "\x1b"
       "A",
       {0x1E, 0x0A, 0, 0x1E}},
      {"Alt+q", "\x1bq", {0x10, 0x08, 0, 0x10}},
      {"Alt+1",
       "\x1b"
       "1",
       {0x02, 0x08, 0, 0x78}},
      {"Alt+=", "\x1b=", {0x0D, 0x08, 0, 0x83}},
      {"Alt+blank keeps the blank", "\x1b ", {0x39, 0x08, ' ', 0x39}},
      {"Ctrl+Alt+a: locks count as off", "\x1b\x01", {0x1E, 0x0C, 0, 0x1E}},
      {"Ctrl+Alt+p", "\x1b\x10", {0x19, 0x0C, 0, 0x19}},
      {"Alt+Enter, not Ctrl+Alt+M", "\x1b\r", {0x1C, 0x08, 0, 0x1C}},
      {"Alt+Tab, not Ctrl+Alt+I", "\x1b\t", {0x0F, 0x08, 0, 0xA5}},
      {"Alt+Backspace", "\x1b\x7f", {0x0E, 0x08, 0, 0x0E}},
      {"Alt+Up as ESC and its sequence", "\x1b\x1b[A", {0x48, 0x88, 0, 0x98}},
      {"Alt+F1 as ESC and its sequence", "\x1b\x1bOP", {0x3B, 0x08, 0, 0x68}},
  };
  for (const Case& c : cases) expectOneKey(c);
}

// Stock xterm sets the eighth bit for Alt: in UTF-8 the character U+0080
// plus the control code, in other locales the byte itself.
TEST(KeyDecoder, AltAsTheEighthBit) {
  // Taking 0x80 away leaves the control code: U+0087 gives 7, which is Ctrl+G, and with Alt the
  // shift state is 0x04 + 0x08 = 0x0C. U+00A0 lies just above the 32 control codes, so it must
  // stay a character.
  const Case cases[] = {
      {"Ctrl+Alt+G as U+0087", "\xc2\x87", {0x22, 0x0C, 0, 0x22}},
      {"Ctrl+Alt+A as U+0081", "\xc2\x81", {0x1E, 0x0C, 0, 0x1E}},
      {"Ctrl+Alt+Z as U+009A", "\xc2\x9a", {0x2C, 0x0C, 0, 0x2C}},
      {"Ctrl+Alt+G as the byte 0x87", "\x87", {0x22, 0x0C, 0, 0x22}},
      {"Alt+Enter as U+008D", "\xc2\x8d", {0x1C, 0x08, 0, 0x1C}},
      {"Alt+Tab as U+0089", "\xc2\x89", {0x0F, 0x08, 0, 0xA5}},
      {"Alt+Esc as U+009B", "\xc2\x9b", {0x01, 0x08, 0, 0x01}},
      {"Ctrl+Alt+2 as U+0080", "\xc2\x80", {0x03, 0x0C, 0, 0x79}},
      {"U+00A0 is still the no-break space", "\xc2\xa0", {0x00, 0x00, 0xFF, 0x00}},
  };
  for (const Case& c : cases) expectOneKey(c);
}

TEST(KeyDecoder, KittyProtocolKeysWithModifiersAndLocks) {
  // The modifier number is again 1 plus a sum, here with Caps Lock as 64 and Num Lock as 128. For
  // 199 the sum is 198 = 128 + 64 + 4 + 2, which gives 0x20 + 0x40 + 0x04 + 0x08 = 0x6C. In
  // 122:90:121 the third number is the key's place on a US layout, so the make code is that of Y
  // while the character is Z.
  const Case cases[] = {
      {"Esc", "\x1b[27u", {0x01, 0x00, 27, 0x01}},
      {"Enter", "\x1b[13u", {0x1C, 0x00, 13, 0x1C}},
      {"Backspace", "\x1b[127u", {0x0E, 0x00, 8, 0x0E}},
      {"Tab", "\x1b[9u", {0x0F, 0x00, 9, 0x0F}},
      {"a", "\x1b[97u", {0x1E, 0x00, 'a', 0x1E}},
      {"a with text", "\x1b[97;1;97u", {0x1E, 0x00, 'a', 0x1E}},
      {"Shift+a with shifted key and text", "\x1b[97:65;2;65u", {0x1E, 0x02, 'A', 0x1E}},
      {"Shift+a without text", "\x1b[97:65;2u", {0x1E, 0x02, 'A', 0x1E}},
      {"Shift+1", "\x1b[49:33;2;33u", {0x02, 0x02, '!', 0x02}},
      {"a with Caps Lock", "\x1b[97;65;65u", {0x1E, 0x40, 'A', 0x1E}},
      {"a with Caps Lock, no text", "\x1b[97;65u", {0x1E, 0x40, 'A', 0x1E}},
      {"a with Num Lock", "\x1b[97;129;97u", {0x1E, 0x20, 'a', 0x1E}},
      {"position of a US key (base layout)", "\x1b[122:90:121;2;90u", {0x15, 0x02, 'Z', 0x15}},
      {"e acute", "\x1b[233;1;233u", {0x00, 0x00, 0x82, 0x00}},
      {"Ctrl+a", "\x1b[97;5u", {0x1E, 0x04, 1, 0x1E}},
      {"Ctrl+a with Num Lock", "\x1b[97;133u", {0x1E, 0x24, 1, 0x1E}},
      {"Ctrl+[", "\x1b[91;5u", {0x1A, 0x04, 0x1B, 0x1A}},
      {"Ctrl+1 gives no keystroke", "\x1b[49;5u", {0x02, 0x04, 0, 0, false}},
      {"Alt+x", "\x1b[120;3u", {0x2D, 0x08, 0, 0x2D}},
      {"Ctrl+Alt+a", "\x1b[97;7u", {0x1E, 0x0C, 0, 0x1E}},
      {"Ctrl+Alt+a with Caps Lock", "\x1b[97;71u", {0x1E, 0x4C, 0, 0x1E}},
      {"Ctrl+Alt+a with Num Lock", "\x1b[97;135u", {0x1E, 0x2C, 0, 0x1E}},
      {"Ctrl+Alt+a with both locks", "\x1b[97;199u", {0x1E, 0x6C, 0, 0x1E}},
      {"Ctrl+Alt+Shift+a", "\x1b[97;8u", {0x1E, 0x0E, 0, 0x1E}},
      {"F10 with Caps Lock", "\x1b[21;65~", {0x44, 0x40, 0, 0x44}},
      {"Shift+F10 with Num Lock", "\x1b[21;130~", {0x44, 0x22, 0, 93}},
      {"F3 in the kitty form", "\x1b[13~", {0x3D, 0x00, 0, 0x3D}},
      {"grey Up with Num Lock", "\x1b[1;129A", {0x48, 0xA0, 0, 72}},
      {"Ctrl+Alt+grey Del", "\x1b[3;7~", {0x53, 0x8C, 0, 0, false}},
      {"Ctrl+Scroll Lock", functionalKey(kitty::kScrollLock, ";5u"), {0x46, 0x04, 0, 0}},
      {"Ctrl+Pause is Break too", functionalKey(kitty::kPause, ";5u"), {0x46, 0x04, 0, 0}},
      {"Ctrl+Scroll Lock with Num Lock", functionalKey(kitty::kScrollLock, ";133u"), {0x46, 0x24, 0, 0}},
  };
  // The kitty answer has to come first here, or Ctrl+Alt with the grey Del would lose its 0x80.
  for (const Case& c : cases) expectOneKey(c, true);
}

TEST(KeyDecoder, KittyKeypadKeysAreNotGrey) {
  // The protocol gives keypad keys numbers of their own, so they can be told from the grey keys
  // and carry no 0x80. Slash and Enter are the exceptions, as on the PC keyboard. For keypad 7 the
  // modifier 129 is 1 + 128, Num Lock, and 55 is the text '7'.
  const Case cases[] = {
      {"Ctrl+Alt+keypad Del", functionalKey(kitty::kKeypadDelete, ";7u"), {0x53, 0x0C, 0, 0, false}},
      {"Ctrl+Alt+keypad Ins", functionalKey(kitty::kKeypadInsert, ";7u"), {0x52, 0x0C, 0, 0, false}},
      {"Ctrl+Alt+keypad point with Num Lock", functionalKey(kitty::kKeypadDecimal, ";135u"), {0x53, 0x2C, 0, 0, false}},
      {"keypad 7 with Num Lock", functionalKey(kitty::kKeypad0 + 7, ";129;55u"), {0x47, 0x20, '7', 0x47}},
      {"keypad Home", functionalKey(kitty::kKeypadHome, "u"), {0x47, 0x00, 0, 0x47}},
      {"keypad PgDn", functionalKey(kitty::kKeypadPageDown, "u"), {0x51, 0x00, 0, 0x51}},
      {"keypad Begin", functionalKey(kitty::kKeypadBegin, "u"), {0x4C, 0x00, 0, 0, false}},
      {"Ctrl+keypad Home", functionalKey(kitty::kKeypadHome, ";5u"), {0x47, 0x04, 0, 0x77}},
      {"keypad star", functionalKey(kitty::kKeypadMultiply, "u"), {0x37, 0x00, '*', 0x37}},
      {"keypad minus", functionalKey(kitty::kKeypadSubtract, "u"), {0x4A, 0x00, '-', 0x4A}},
      {"keypad plus", functionalKey(kitty::kKeypadAdd, "u"), {0x4E, 0x00, '+', 0x4E}},
      {"keypad slash is grey", functionalKey(kitty::kKeypadDivide, "u"), {0x35, 0x80, '/', 0x35}},
      {"keypad Enter is grey", functionalKey(kitty::kKeypadEnter, "u"), {0x1C, 0x80, 13, 0x1C}},
  };
  for (const Case& c : cases) expectOneKey(c, true);
}

TEST(KeyDecoder, InputWithoutAPcKeyIsDropped) {
  // The cursor report ends in R just as Shift+F3 does in its form ESC [1;2R; here the first number
  // is 12 and not 1, so it must not become a key.
  for (const std::string& bytes : std::vector<std::string>{
           functionalKey(kitty::kLeftShift, ";2u"),  // Left Shift pressed
           functionalKey(kitty::kCapsLock, ";65u"),  // Caps Lock pressed
           functionalKey(kitty::kScrollLock, "u"),   // Scroll Lock without Ctrl
           "\x1b[97;1:3u",                           // a released
           "\x1b[8364;1;8364u",                      // euro sign
           "\xe2\x82\xac",                           // euro sign in UTF-8
           "\xff",                                   // no UTF-8
           "\xc3",                                   // UTF-8 cut short
           "\x1b[200~",                              // paste start
           "\x1b[>1;10;0c",                          // secondary device attributes
           "\x1b[12;40R",                            // cursor position report
       }) {
    // Prints the control bytes in readable form when a case fails.
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_TRUE(decodeAll(bytes).empty());
  }
}

TEST(KeyDecoder, RecognisesTheAnswersToTheProbe) {
  KeyDecoder kitty;
  // Both answers arrive in one read and are recorded as state of the decoder, not queued as keys.
  kitty.feed("\x1b[?1u\x1b[?62;22c", Time{0});
  EXPECT_EQ(kitty.kittyFlags(), 1);
  EXPECT_TRUE(kitty.deviceAttributesSeen());
  EXPECT_FALSE(kitty.hasKeys());

  KeyDecoder legacy;
  // A key typed before the answer must survive it. Device attributes without kitty flags are what
  // a terminal that does not know the protocol leaves behind.
  legacy.feed("x\x1b[?64;1;2c", Time{0});
  EXPECT_FALSE(legacy.kittyFlags());
  EXPECT_TRUE(legacy.deviceAttributesSeen());
  ASSERT_TRUE(legacy.hasKeys());
  EXPECT_EQ(legacy.next()->character, 'x');
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnceTheTimeOutHasPassed) {
  KeyDecoder decoder;
  decoder.feed("\x1b", Time{1000});
  EXPECT_EQ(decoder.deadline(), Time{1050});
  // The deadline is the arrival time plus 50 ms and belongs to the time-out: at 1049 the ESC still
  // waits, at 1050 it is a key.
  decoder.expire(Time{1049});
  EXPECT_FALSE(decoder.hasKeys());
  decoder.expire(Time{1050});
  const auto key = decoder.next();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 27);
  EXPECT_EQ(key->makeCode, 0x01);
  EXPECT_FALSE(decoder.deadline());
}

TEST(KeyDecoder, EscThenAByteWithinTheTimeOutIsAlt) {
  KeyDecoder decoder;
  decoder.feed("\x1b", Time{0});
  decoder.feed("x", Time{49});
  const auto key = decoder.next();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->trapShiftByte(), shift::kAlt);
  EXPECT_EQ(key->makeCode, 0x2D);
  // The ESC was used up as the Alt prefix and must not also appear as a key.
  EXPECT_FALSE(decoder.next());
}

TEST(KeyDecoder, EscThenAByteAfterTheTimeOutAreTwoKeys) {
  KeyDecoder decoder;
  decoder.feed("\x1b", Time{0});
  // No call to expire comes between the two reads, so feed itself has to settle the overdue ESC
  // before it takes the x.
  decoder.feed("x", Time{51});
  EXPECT_EQ(decoder.next()->character, 27);
  EXPECT_EQ(decoder.next()->character, 'x');
  EXPECT_FALSE(decoder.next());
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  KeyDecoder decoder;
  decoder.feed("\x1b[2", Time{0});
  decoder.feed("1;2", Time{10});
  EXPECT_FALSE(decoder.hasKeys());
  EXPECT_EQ(decoder.deadline(), Time{50});  // the time of the first byte counts
  // The ~ completes ESC [21;2~, Shift+F10 with key code 93, and the same read starts a UTF-8
  // character whose second byte comes later.
  decoder.feed("~\xc3", Time{20});
  decoder.feed("\xa9", Time{30});
  EXPECT_EQ(decoder.next()->keyCode, 93);
  EXPECT_EQ(decoder.next()->character, 0x82);
}

TEST(KeyDecoder, UnfinishedInputIsSettledAtTheTimeOut) {
  auto settle = [](std::string_view bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes, Time{0});
    decoder.expire(Time{100});
    // Once input is settled nothing may be left waiting, or a caller that sleeps until the
    // deadline would wake for no reason.
    EXPECT_FALSE(decoder.deadline());
    std::vector<KeyEvent> keys;
    while (auto k = decoder.next()) keys.push_back(*k);
    return keys;
  };
  // Two ESC bytes could begin Alt with a sequence; when nothing follows they count as two presses
  // of Esc.
  const auto twoEsc = settle("\x1b\x1b");
  ASSERT_EQ(twoEsc.size(), 2u);
  EXPECT_EQ(twoEsc[0].character, 27);
  EXPECT_EQ(twoEsc[1].character, 27);
  // ESC [ alone can still be a key, Alt with the bracket, whereas a sequence that already has
  // parameters is dropped whole.
  const auto altBracket = settle("\x1b[");
  ASSERT_EQ(altBracket.size(), 1u);
  EXPECT_EQ(altBracket[0].trapShiftByte(), shift::kAlt);
  EXPECT_EQ(altBracket[0].makeCode, 0x1A);
  EXPECT_TRUE(settle("\x1b[1;5").empty());
}

TEST(KeyDecoder, BrokenSequencesDoNotSwallowTheKeysAfterThem) {
  // The byte 0x01 cannot belong to a sequence, so the started one is dropped and the byte counts
  // as Ctrl+A. The hundred digits form a number too large for an int; they go together with their
  // ~, and the c after them still arrives.
  const auto keys = decodeAll(
      "\x1b[1;2\x01"
      "b\x1b[" +
      std::string(100, '1') + "~c");
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].character, 1);
  EXPECT_EQ(keys[1].character, 'b');
  EXPECT_EQ(keys[2].character, 'c');
}

TEST(KeyDecoder, RandomInputNeverLeavesInputUnsettled) {
  // The fixed seed makes each run produce the same input, so a failure can be repeated.
  std::mt19937 random(7);
  // Made of the pieces of real sequences and of cut UTF-8 characters, so that random strings often
  // get deep into the decoder's states.
  const std::string alphabet = "\x1b[O;:?~u0123456789ABCDPQRSaz\x01\x7f\xc3\xa9\xe2\x82";
  for (int run = 0; run < 2000; ++run) {
    KeyDecoder decoder;
    Time now{0};
    const int chunks = static_cast<int>(random() % 6) + 1;
    for (int i = 0; i < chunks; ++i) {
      std::string bytes;
      const int length = static_cast<int>(random() % 12);
      for (int k = 0; k < length; ++k) bytes.push_back(alphabet[random() % alphabet.size()]);
      // Steps of 0 to 79 ms fall on both sides of the 50 ms time-out, so pending input is
      // sometimes continued and sometimes settled by the next feed.
      now += Time{static_cast<int>(random() % 80)};
      decoder.feed(bytes, now);
      while (decoder.next()) {
      }
    }
    // Pending bytes arrived at the latest at now, so their deadline has been reached by this time.
    decoder.expire(now + KeyDecoder::kEscapeTimeout);
    EXPECT_FALSE(decoder.deadline());
  }
}

}  // namespace
}  // namespace platform
