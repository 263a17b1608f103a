// The kiosk's run: the welcome screen and the manager's menu entered afresh
// each time a screen leaves to them, until the shutdown or the hand-over.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Runs the kiosk from the welcome screen, which tells when the club folder
// was found not writable at start. Returns once F10 has drawn the shutdown
// screen, or fails when the next program could not be started in the
// kiosk's place (the reason names it).
platform::Status runKiosk(KioskState& state, const platform::Status& writable = {});

}  // namespace kiosk
