// The three print-outs, opened from the menus and the record screens.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

void printGolferList(KioskState& state);
void printHandicapCards(KioskState& state);
// Prints the golfer in the record buffer.
void printGolferRecord(KioskState& state);

}  // namespace kiosk
