// The manager's corrections of stored scores and course ratings.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// True when a correction was saved (the index has then been rebuilt).
bool correctRecords(KioskState& state);

}  // namespace kiosk
