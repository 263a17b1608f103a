/*
 * Feeds key events to a TrapTable and checks which of them end in a thrown ShutdownKiosk,
 * EnterManagerMenu or EnterWelcomeScreen. The table-driven test gives each event a fresh
 * TrapTable, so a trap held by one press cannot affect the next case. The second test keeps one
 * TrapTable and depends on the order of its presses, because it follows a trap through being held,
 * remembering a press and being re-armed. The last one covers the lookup from an access key
 * setting to a scan code.
 */
#include "kiosk/console/special_keys.h"

#include <gtest/gtest.h>

#include "platform/pc_keys.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using platform::KeyEvent;
using platform::keys::Nav;

constexpr std::uint8_t kCaps = platform::shift::kCapsLock;
constexpr std::uint8_t kNum = platform::shift::kNumLock;
constexpr std::uint8_t kCtrlAlt = keys::kCtrl | keys::kAlt;

enum class Outcome { none, shutdown, manager, welcome };

// The result none covers two paths: isSpecial turns the event down, or press returns without
// throwing.
Outcome pressOnce(const KeyEvent& event) {
  // 50 is the scan code accessKeyScanCode gives for M, which makes M the access key in these
  // tests.
  TrapTable traps(50);
  if (!traps.isSpecial(event)) return Outcome::none;
  try {
    traps.press(event);
  } catch (const ShutdownKiosk&) {
    return Outcome::shutdown;
  } catch (const EnterManagerMenu&) {
    return Outcome::manager;
  } catch (const EnterWelcomeScreen&) {
    return Outcome::welcome;
  }
  return Outcome::none;
}

TEST(SpecialKeys, EachCombinationMatchesItsExactShiftState) {
  struct Case {
    const char* name;
    KeyEvent event;
    Outcome outcome;
  };
  // F10 fires under every shift state tried, but the Ctrl combinations are exact. Ctrl+Alt+M
  // matches in all four lock states and fails with Shift added, while Ctrl+Break fails with Caps
  // Lock on.
  const Case cases[] = {
      {"F10", keys::function(10), Outcome::shutdown},
      {"Shift+F10", keys::function(10, keys::kShift), Outcome::shutdown},
      {"Ctrl+F10", keys::function(10, keys::kCtrl), Outcome::shutdown},
      {"F10 with Caps Lock", keys::function(10, kCaps), Outcome::shutdown},
      {"Ctrl+Alt+M", keys::ctrlAlt('m'), Outcome::manager},
      {"Ctrl+Alt+M, Caps Lock", keys::ctrlAlt('m', kCaps), Outcome::manager},
      {"Ctrl+Alt+M, Num Lock", keys::ctrlAlt('m', kNum), Outcome::manager},
      {"Ctrl+Alt+M, both locks", keys::ctrlAlt('m', kCaps | kNum), Outcome::manager},
      {"Ctrl+Alt+Shift+M",
       [] {
         KeyEvent e = keys::ctrlAlt('m');
         e.shiftState |= platform::shift::kLeftShift;
         return e;
       }(),
       Outcome::none},
      {"Ctrl+Alt+N", keys::ctrlAlt('n'), Outcome::none},
      {"Alt+M", keys::alt('m'), Outcome::none},
      {"Ctrl+Break", keys::ctrlBreak(), Outcome::welcome},
      {"Ctrl+Break, Caps Lock", keys::ctrlBreak(kCaps), Outcome::none},
      {"Ctrl+Alt+keypad Ins", keys::navigation(Nav::Ins, kCtrlAlt, false), Outcome::welcome},
      {"Ctrl+Alt+keypad Del", keys::navigation(Nav::Del, kCtrlAlt, false), Outcome::welcome},
      {"Ctrl+Alt+keypad Del, Num Lock", keys::navigation(Nav::Del, kCtrlAlt | kNum, false), Outcome::none},
      {"Ctrl+Alt+grey Del", keys::navigation(Nav::Del, kCtrlAlt, true), Outcome::none},
      {"plain M", keys::character('M'), Outcome::none},
  };
  for (const Case& c : cases) EXPECT_EQ(pressOnce(c.event), c.outcome) << c.name;
}

TEST(SpecialKeys, AHeldTrapRemembersOnePressUntilItIsRearmed) {
  TrapTable traps(50);
  EXPECT_THROW(traps.press(keys::ctrlAlt('m')), EnterManagerMenu);
  // Held: further presses are swallowed and remembered once.
  EXPECT_NO_THROW(traps.press(keys::ctrlAlt('m')));
  EXPECT_NO_THROW(traps.press(keys::ctrlAlt('m')));
  EXPECT_TRUE(traps.trap(1).pending);
  // Another lock state is another trap, still armed.
  EXPECT_THROW(traps.press(keys::ctrlAlt('m', kCaps)), EnterManagerMenu);
  // Re-arming acts on the remembered press and holds the trap again.
  EXPECT_THROW(traps.rearmCtrlCombinations(), EnterManagerMenu);
  // Acting on the remembered press clears pending but leaves the trap held, so it takes one more
  // call, with nothing pending, to release it.
  EXPECT_TRUE(traps.trap(1).held);
  EXPECT_FALSE(traps.trap(1).pending);
  EXPECT_NO_THROW(traps.rearmCtrlCombinations());
  EXPECT_FALSE(traps.trap(1).held);
}

TEST(SpecialKeys, AccessKeySetting) {
  EXPECT_EQ(accessKeyScanCode("M"), std::optional<std::uint8_t>(50));
  EXPECT_EQ(accessKeyScanCode("g"), std::optional<std::uint8_t>(34));
  // A setting must be exactly one letter, in either case; empty, longer and non-letter settings
  // give no value.
  for (const char* bad : {"", "MM", "1", "*", "\x81"}) EXPECT_FALSE(accessKeyScanCode(bad)) << bad;
  EXPECT_FALSE(accessKeyScanCode(nullptr));
}

}  // namespace
}  // namespace kiosk
