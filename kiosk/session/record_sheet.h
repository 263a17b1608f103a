// The record sheet: the standard display of one golfer record in the work
// box, used by the change, browse, view, score-entry and correction screens.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Draws the sheet in the colour in force; the password is shown only to
// the manager.
void showRecordSheet(KioskState& state, const GolferRecord& record, Role role);

}  // namespace kiosk
