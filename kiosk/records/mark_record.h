// Marking a golfer record for deletion, and taking the mark off again.
#pragma once

#include <cstdint>

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

enum class Mark { mark, unmark };

// Marks or unmarks the record in the record buffer, writes it back at once
// as record recordNumber of the data file and shows it with the new state.
// False when the write failed (the user has been told, and the buffer keeps
// the mark the file holds).
bool markRecord(KioskState& state, std::int16_t recordNumber, Mark change);

}  // namespace kiosk
