// Bringing the password index up to date from the screens.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Opens the data file, rebuilds the password index and sets the record
// count.
void refreshIndex(KioskState& state);

}  // namespace kiosk
