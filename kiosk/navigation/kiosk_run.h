// The kiosk's run: the welcome screen and the manager's menu entered afresh
// each time a screen leaves to them, until the shutdown or the hand-over.
#pragma once

#include <string>

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

struct RunEnd {
  bool shutdown = false;  // F10: the shutdown screen is drawn
  std::string error;      // the next program could not be started
};

// Runs the kiosk from the welcome screen, which tells when the club folder
// was found not writable at start.
RunEnd runKiosk(KioskState& state, const platform::Status& writable = {});

}  // namespace kiosk
