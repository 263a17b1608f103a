// The club folder's locks as the screens meet them: a lock another kiosk
// holds for more than a moment shows a waiting line, with the keys and the
// clock alive, and Esc gives up the wait.
#pragma once

#include <string_view>

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// The waiting line of a write or a read of the golfer file.
inline constexpr std::string_view kWaitingForWrites = "Waiting for another kiosk to finish writing the golfer file ...";

// Takes a lock, waiting for it in short sleeps. After a second a waiting
// line goes on the prompt rows (cleared once the lock is had). Busy when
// the user gave up by Esc; a failure, with the reason, when the lock cannot
// be had at all.
platform::Result<LockState> takeLockWaiting(KioskState& state, ClubLock lock, platform::LockMode mode,
                                            std::string_view waitingLine);

// Held by a dialogue that can write the golfer file, for as long as it
// runs, so that a purge at another kiosk waits for it to end. Entering it
// waits while a purge runs or waits elsewhere; Esc then, or a lock that
// cannot be had, leaves to the welcome screen (the manager's menu for the
// manager).
class WritingDialogue {
 public:
  WritingDialogue(KioskState& state, Role role);
  ~WritingDialogue();
  WritingDialogue(const WritingDialogue&) = delete;
  WritingDialogue& operator=(const WritingDialogue&) = delete;

 private:
  KioskState& state_;
  bool held_ = false;
};

}  // namespace kiosk
