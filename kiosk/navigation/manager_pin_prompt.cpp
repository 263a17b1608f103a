#include "kiosk/navigation/manager_pin_prompt.h"

#include <cstdio>

#include "kiosk/data/manager_pin.h"

namespace kiosk {
namespace {

std::int64_t secondsNow(KioskState& state) { return platform::millisecondsOf(state.machine().clock.now()) / 1000; }

void showLocked(Console& con, std::int64_t seconds) {
  char text[80];
  std::snprintf(text, sizeof text, " PIN entry is LOCKED !  Try again in %lld min %02lld sec. ",
                static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
  con.showNoticeText(text);
}

// The PIN prompt is left for the welcome screen: the manager's combination
// works again at once, also on the notice that says why, so that pressing
// it there opens a new prompt and is not kept back for a later key.
void refused(KioskState& state) { state.traps.rearmForgettingPresses(); }

}  // namespace

bool managerPinAccepted(KioskState& state) {
  Console& con = state.console;
  platform::FileSystem& files = state.machine().files;
  PinFile file = loadManagerPin(files);
  if (file.missing) return true;
  if (!file.pin) {
    refused(state);
    con.showProblem("The manager's menu stays closed: " + std::string(kManagerPinFileName) + " " + file.error);
    return false;
  }
  ManagerPin pin = *file.pin;
  if (const std::int64_t left = lockSecondsLeft(pin.lockout, secondsNow(state)); left > 0) {
    refused(state);
    showLocked(con, left);
    return false;
  }

  con.clearPromptRows();
  con.setColour(colour::yellow);
  con.centreLine(21, " Enter the Course Manager's PIN and press <Enter> ");
  con.setColour(colour::lightBlue);
  con.centreLine(23, " Or press <Esc> to Quit ");
  con.setColour(colour::lightCyan);
  con.printAt(22, 30, " PIN : ");
  const std::optional<std::string> typed = con.readSecretDigits(kShortestPin, kLongestPin);
  con.clearPromptRows();
  if (!typed) {
    refused(state);
    return false;
  }

  // The attempt counts as wrong on the disk before the PIN is checked, so
  // that switching off during the check gains no extra tries.
  const PinLockout wrong = afterWrongPin(pin.lockout, secondsNow(state));
  ManagerPin stored = pin;
  stored.lockout = wrong;
  if (const platform::Status saved = saveManagerPin(files, stored); !saved) {
    refused(state);
    con.showProblem("The manager's menu stays closed: " + saved.why());
    return false;
  }
  if (pinMatches(pin.hash, *typed)) {
    stored.lockout = PinLockout{};
    if (const platform::Status saved = saveManagerPin(files, stored); !saved) {
      con.showProblem("The PIN was right, but " + saved.why());
    }
    return true;
  }
  refused(state);
  if (wrong.lockedUntil > 0) {
    showLocked(con, lockSeconds(wrong.wrongInARow));
  } else {
    con.showNoticeText(" That is NOT the Course Manager's PIN ! ");
  }
  return false;
}

}  // namespace kiosk
