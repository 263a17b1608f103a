#include "kiosk/navigation/manager_pin_prompt.h"

#include <cstdio>
#include <optional>
#include <string>

#include "kiosk/data/manager_pin.h"
#include "kiosk/session/shared_folder.h"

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

// The PIN file as it is now, read under the PIN lock, which the caller then
// holds; a lock-out stretched by a clock set back is cut back and stored.
// Empty when the menu stays closed, the reason shown.
struct PinNow {
  bool missing = false;
  ManagerPin pin;
};
std::optional<PinNow> readUnderLock(KioskState& state) {
  Console& con = state.console;
  platform::FileSystem& files = state.machine().files;
  const platform::Result<LockState> lock =
      takeLockWaiting(state, ClubLock::pin, platform::LockMode::exclusive, "Another kiosk is checking a PIN ...");
  if (!lock || *lock != LockState::taken) {
    refused(state);
    if (!lock) con.showProblem("The manager's menu stays closed: " + lock.why());
    return std::nullopt;
  }
  const PinFile file = loadManagerPin(files);
  if (file.missing) return PinNow{true, {}};
  if (!file.pin) {
    state.locks.release(ClubLock::pin);
    refused(state);
    con.showProblem("The manager's menu stays closed: " + std::string(kManagerPinFileName) + " " + file.error);
    return std::nullopt;
  }
  PinNow now{false, *file.pin};
  const PinLockout settled = settledLockout(now.pin.lockout, secondsNow(state));
  if (settled != now.pin.lockout) {
    now.pin.lockout = settled;
    if (const platform::Status saved = saveManagerPin(files, now.pin); !saved) {
      state.locks.release(ClubLock::pin);
      refused(state);
      con.showProblem("The manager's menu stays closed: " + saved.why());
      return std::nullopt;
    }
  }
  if (const std::int64_t left = lockSecondsLeft(now.pin.lockout, secondsNow(state)); left > 0) {
    state.locks.release(ClubLock::pin);
    refused(state);
    showLocked(con, left);
    return std::nullopt;
  }
  return now;
}

// Counts the try as wrong, checks it, and clears the count when it was
// right; on the file as readUnderLock found it, under the PIN lock, which
// is let go before anything is shown (a notice waits for a key).
bool checkTry(KioskState& state, const ManagerPin& pin, const std::string& typed) {
  Console& con = state.console;
  platform::FileSystem& files = state.machine().files;
  const auto letGo = [&state] { state.locks.release(ClubLock::pin); };
  // The attempt counts as wrong on the disk before the PIN is checked, so
  // that switching off during the check gains no extra tries.
  ManagerPin stored = pin;
  stored.lockout = afterWrongPin(pin.lockout, secondsNow(state));
  if (const platform::Status saved = saveManagerPin(files, stored); !saved) {
    letGo();
    refused(state);
    con.showProblem("The manager's menu stays closed: " + saved.why());
    return false;
  }
  if (pinMatches(pin.hash, typed)) {
    stored.lockout = PinLockout{};
    const platform::Status saved = saveManagerPin(files, stored);
    letGo();
    if (!saved) con.showProblem("The PIN was right, but " + saved.why());
    return true;
  }
  letGo();
  refused(state);
  if (stored.lockout.lockedUntil > 0) {
    showLocked(con, lockSeconds(stored.lockout.wrongInARow));
  } else {
    con.showNoticeText(" That is NOT the Course Manager's PIN ! ");
  }
  return false;
}

}  // namespace

bool managerPinAccepted(KioskState& state) {
  Console& con = state.console;
  // Other kiosks on the folder count tries too: the state is read afresh,
  // under the PIN lock, before the prompt and again for the try.
  const std::optional<PinNow> before = readUnderLock(state);
  if (!before) return false;
  state.locks.release(ClubLock::pin);
  if (before->missing) return true;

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

  const std::optional<PinNow> now = readUnderLock(state);
  if (!now) return false;
  // A PIN removed while this one was typed: the combination alone opens.
  if (now->missing) {
    state.locks.release(ClubLock::pin);
    return true;
  }
  return checkTry(state, now->pin, *typed);
}

}  // namespace kiosk
