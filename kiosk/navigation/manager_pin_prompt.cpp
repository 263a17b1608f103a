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

}  // namespace

bool managerPinAccepted(KioskState& state) {
  Console& con = state.console;
  platform::FileSystem& files = state.machine().files;
  PinFile file = loadManagerPin(files);
  if (file.missing) return true;
  if (!file.pin) {
    con.showProblem("The manager's menu stays closed: " + std::string(kManagerPinFileName) + " " + file.error);
    return false;
  }
  ManagerPin pin = *file.pin;
  if (const std::int64_t left = lockSecondsLeft(pin.lockout, secondsNow(state)); left > 0) {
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
  if (!typed) return false;

  // The attempt counts as wrong on the disk before the PIN is checked, so
  // that switching off during the check gains no extra tries.
  const PinLockout wrong = afterWrongPin(pin.lockout, secondsNow(state));
  ManagerPin stored = pin;
  stored.lockout = wrong;
  if (const platform::Status saved = saveManagerPin(files, stored); !saved) {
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
  if (wrong.lockedUntil > 0) {
    showLocked(con, lockSeconds(wrong.wrongInARow));
  } else {
    con.showNoticeText(" That is NOT the Course Manager's PIN ! ");
  }
  return false;
}

}  // namespace kiosk
