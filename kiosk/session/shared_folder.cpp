#include "kiosk/session/shared_folder.h"

#include <chrono>
#include <string>

#include "kiosk/console/special_keys.h"

namespace kiosk {
namespace {

using platform::LockMode;

constexpr std::chrono::milliseconds kRetry{100};
// Busy attempts, a tenth of a second apart, before the waiting line shows.
constexpr int kQuietAttempts = 10;

}  // namespace

platform::Result<LockState> takeLockWaiting(KioskState& state, ClubLock lock, LockMode mode,
                                            std::string_view waitingLine) {
  Console& con = state.console;
  bool shown = false;
  bool gaveUp = false;
  platform::Result<LockState> result = state.locks.take(lock, mode, [&](int attempt) {
    if (attempt >= kQuietAttempts && !shown) {
      con.clearPromptRows();
      con.setColour(colour::yellow);
      con.centreLine(22, " " + std::string(waitingLine) + " ");
      con.centreLine(23, " Press <Esc> to stop waiting. ");
      con.setColour(colour::lightCyan);
      shown = true;
    }
    // Special keys (the shutdown, the manager's combination) act as ever.
    for (KeyString key = con.readKey(); !key.empty(); key = con.readKey()) {
      if (key == key::esc) gaveUp = true;
    }
    if (gaveUp) return false;
    con.showClock();
    state.machine().keyboard.waitForInput(kRetry);
    return true;
  });
  if (shown) con.clearPromptRows();
  return result;
}

WritingDialogue::WritingDialogue(KioskState& state, Role role) : state_(state) {
  // A dialogue opened from within another shares its hold.
  if (state.locks.holds(ClubLock::dialogues)) return;
  // The purge lock for a moment first: a purge waiting for the dialogues
  // to end holds it, so no new dialogue starts until that purge is done.
  platform::Result<LockState> outcome =
      takeLockWaiting(state, ClubLock::purge, LockMode::shared,
                      "The golfer file is being purged at another kiosk: please wait.");
  if (outcome && *outcome == LockState::taken) {
    // Never busy: a purge holds this only while it holds the purge lock.
    outcome = state.locks.tryTake(ClubLock::dialogues, LockMode::shared);
    state.locks.release(ClubLock::purge);
    if (outcome && *outcome == LockState::taken) {
      held_ = true;
      return;
    }
  }
  if (!outcome) state.console.showProblem("The golfer file cannot be shared with the other kiosks: " + outcome.why());
  if (role == Role::manager) throw EnterManagerMenu{};
  throw EnterWelcomeScreen{};
}

WritingDialogue::~WritingDialogue() {
  if (held_) state_.locks.release(ClubLock::dialogues);
}

}  // namespace kiosk
