// Marking a golfer record for deletion, and taking the mark off again.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Acts on the last key read: "M" marks the record in the record buffer,
// "U" unmarks it, anything else does nothing. The record is written back
// at once to the golfer found by the last lookup, then shown with the new
// state. False when the write failed (the user has been told, and the
// buffer keeps the mark the file holds).
bool markRecord(KioskState& state);

}  // namespace kiosk
