// The manager's PIN, asked for on the prompt rows before the manager's menu
// opens when the club folder holds a PIN file.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// True when no PIN is set or the right PIN was typed; otherwise the reason
// has been shown and the caller goes to the welcome screen.
bool managerPinAccepted(KioskState& state);

}  // namespace kiosk
