// The manager's corrections of stored scores and course ratings.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

void correctRecords(KioskState& state);

}  // namespace kiosk
