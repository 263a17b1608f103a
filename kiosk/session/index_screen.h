// Bringing the password index up to date from the screens.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

enum class IndexMessages { hidden, shown };

// Opens the data file and rebuilds the password index, which counts the
// golfers; the progress lines are shown on request. A failure tells why the
// golfer file cannot be read (the index is then empty), for the screen that
// shows the state of the club folder.
platform::Status refreshIndex(KioskState& state, IndexMessages messages = IndexMessages::hidden);
// What refreshIndex shows once the index is built: the no-records line, or
// on request the progress lines; the cursor shown again.
void showIndexMessages(KioskState& state, IndexMessages messages);

// The same without a word on the screen: the file as it is now, which
// other kiosks may have written since the last rebuild.
platform::Status rereadGolferFile(KioskState& state);

}  // namespace kiosk
