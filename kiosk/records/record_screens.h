// The screens of the golfer records, opened from the menus. Each returns to
// the menu that opened it, unless it leaves to another screen afresh.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Returns only after a confirmed registration.
void registerGolfer(KioskState& state);
void viewRecord(KioskState& state);
void changeRecord(KioskState& state);
void browseRecords(KioskState& state);
void purgeMarkedRecords(KioskState& state);

}  // namespace kiosk
