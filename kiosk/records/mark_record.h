// Marking a golfer record for deletion, and taking the mark off again.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

enum class Mark { mark, unmark };

// Marks or unmarks the manager's golfer on screen, writes the record back at
// once over the record it was opened from and shows it with the new state.
// False when the write failed (the user has been told, and the golfer keeps
// the mark the file holds).
bool markRecord(KioskState& state, IndexedGolfer& golfer, Mark change);

}  // namespace kiosk
