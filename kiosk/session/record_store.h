// Bringing the data file and the index up to date from the screens, with
// every failure told to the user.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Writes the record in memory back to the record of the golfer found by the
// last lookup. A failure is told on the prompt rows; false then, and
// nothing is shown as saved.
[[nodiscard]] bool saveRecordBuffer(KioskState& state);

}  // namespace kiosk
