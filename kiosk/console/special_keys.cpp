/*
 * Matches key presses against a fixed table of eight traps and acts on a match by throwing, so
 * control goes to whoever catches the type and not back to the caller. A trap is armed until its
 * action runs, then held; a press while held only sets pending. One of the two rearm calls must
 * free it before it acts again, and they differ in whether a pending press is run or dropped.
 */
#include "kiosk/console/special_keys.h"

#include "platform/pc_keys.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
namespace shift = platform::shift;

// The shift bytes of the combinations: Ctrl+Alt in each state of the locks,
// and Ctrl alone.
constexpr std::uint8_t kCtrlAlt = shift::kCtrl | shift::kAlt;
constexpr std::uint8_t kCtrlAltCaps = kCtrlAlt | shift::kCapsLock;
constexpr std::uint8_t kCtrlAltNum = kCtrlAlt | shift::kNumLock;
constexpr std::uint8_t kCtrlAltBothLocks = kCtrlAlt | shift::kCapsLock | shift::kNumLock;
constexpr std::uint8_t kCtrlAlone = shift::kCtrl;

}  // namespace

// The tests run in this order so that null is never read and an empty value is not read past its
// end. "g" passes; "GH" and "7" give nullopt.
std::optional<std::uint8_t> accessKeyScanCode(const char* setting) {
  if (setting == nullptr || setting[0] == '\0' || setting[1] != '\0') return std::nullopt;
  const char letter = setting[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return std::nullopt;
  return keys::makeCodeOf(static_cast<std::uint8_t>(letter));
}

// F10 must stay at index 0: both rearm loops start at 1 to leave it out.
TrapTable::TrapTable(std::uint8_t managerAccessKey)
    : traps_{{
          {std::nullopt, keys::function(10).makeCode, TrapAction::shutdown},
          {kCtrlAlt, managerAccessKey, TrapAction::managerMenu},
          {kCtrlAltCaps, managerAccessKey, TrapAction::managerMenu},
          {kCtrlAltNum, managerAccessKey, TrapAction::managerMenu},
          {kCtrlAltBothLocks, managerAccessKey, TrapAction::managerMenu},
          // Scroll Lock, which Ctrl makes the Break key.
          {kCtrlAlone, keys::ctrlBreak().makeCode, TrapAction::welcomeScreen},
          {kCtrlAlt, keys::navigation(keys::Nav::Ins, 0, false).makeCode, TrapAction::welcomeScreen},
          {kCtrlAlt, keys::navigation(keys::Nav::Del, 0, false).makeCode, TrapAction::welcomeScreen},
      }} {}

std::optional<std::size_t> TrapTable::match(const platform::KeyEvent& event) const {
  for (std::size_t i = 0; i < kTraps; ++i) {
    const Trap& t = traps_[i];
    if (event.makeCode != t.scanCode) continue;
    // The whole byte must be equal, so Ctrl+Alt with Caps Lock set does not match kCtrlAlt; hence
    // four entries for the manager's key.
    if (!t.shiftByte || *t.shiftByte == event.trapShiftByte()) return i;
  }
  return std::nullopt;
}

bool TrapTable::isSpecial(const platform::KeyEvent& event) const { return match(event).has_value(); }

void TrapTable::press(const platform::KeyEvent& event) {
  const auto i = match(event);
  if (!i) return;
  Trap& t = traps_[*i];
  if (t.held) {
    t.pending = true;
    return;
  }
  // Set before run, which throws: nothing after that call is reached.
  t.held = true;
  t.pending = false;
  run(t.action);
}

void TrapTable::rearmCtrlCombinations() {
  for (std::size_t i = 1; i < kTraps; ++i) {
    Trap& t = traps_[i];
    t.held = false;
    if (t.pending) {
      t.pending = false;
      // The remembered press counts as a new one, so its trap is held again. The throw ends the
      // loop here, and later traps keep their flags until the next call.
      t.held = true;
      run(t.action);
    }
  }
}

void TrapTable::rearmForgettingPresses() {
  for (std::size_t i = 1; i < kTraps; ++i) {
    traps_[i].held = false;
    traps_[i].pending = false;
  }
}

void TrapTable::run(TrapAction action) {
  switch (action) {
    case TrapAction::shutdown: throw ShutdownKiosk{};
    case TrapAction::managerMenu: throw EnterManagerMenu{};
    case TrapAction::welcomeScreen: break;
  }
  // Ending on a throw outside the switch keeps the [[noreturn]] promise on every path.
  throw EnterWelcomeScreen{};
}

}  // namespace kiosk
