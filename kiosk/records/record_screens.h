// The screens of the golfer records, opened from the menus. Each returns to
// the menu that opened it, unless it leaves to another screen afresh.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Returns only after a confirmed registration.
void registerGolfer(KioskState& state, Role role);
void viewRecord(KioskState& state, Role role);
void changeRecord(KioskState& state, Role role);
void browseRecords(KioskState& state, Role role);
void purgeMarkedRecords(KioskState& state);

}  // namespace kiosk
