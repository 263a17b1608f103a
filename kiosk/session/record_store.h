// Bringing the data file and the index up to date from the screens, with
// every failure told to the user.
#pragma once

#include <cstdint>

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Writes the record in memory back as record recordNumber of the data file
// (the golfer's record found by the login). A failure is told on the prompt
// rows; false then, and nothing is shown as saved.
[[nodiscard]] bool saveRecordBuffer(KioskState& state, std::int16_t recordNumber);

}  // namespace kiosk
