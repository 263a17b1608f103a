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

// Runs the kiosk from the welcome screen.
RunEnd runKiosk(KioskState& state);

}  // namespace kiosk
