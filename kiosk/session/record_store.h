// Bringing the data file and the index up to date from the screens, with
// every failure told to the user.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Writes the golfer's record back over the record it was opened from (the
// golfer found by the login or the browse). A failure is told on the
// prompt rows; false then, and nothing is shown as saved.
[[nodiscard]] bool saveGolfer(KioskState& state, IndexedGolfer& golfer);

}  // namespace kiosk
