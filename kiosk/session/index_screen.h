// Bringing the password index up to date from the screens.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

enum class IndexMessages { hidden, shown };

// Opens the data file, rebuilds the password index and sets the record
// count; the progress lines are shown on request.
void refreshIndex(KioskState& state, IndexMessages messages = IndexMessages::hidden);
// What refreshIndex shows once the index is built: the no-records line, or
// on request the progress lines; the cursor shown again.
void showIndexMessages(KioskState& state, IndexMessages messages);

// The same without a word on the screen: the file as it is now, which
// other kiosks may have written since the last rebuild.
void rereadGolferFile(KioskState& state);

}  // namespace kiosk
