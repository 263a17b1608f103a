// Bringing the password index up to date from the screens.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

enum class IndexMessages { hidden, shown };

// Opens the data file, rebuilds the password index and sets the record
// count; the progress lines are shown on request.
void refreshIndex(KioskState& state, IndexMessages messages = IndexMessages::hidden);

}  // namespace kiosk
