// The three print-outs, opened from the menus and the record screens.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

void printGolferList(KioskState& state);
void printHandicapCards(KioskState& state);
// Prints the golfer's record shown by the calling screen.
void printGolferRecord(KioskState& state, const GolferRecord& golfer);

}  // namespace kiosk
