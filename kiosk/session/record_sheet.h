// The record sheet: the standard display of one golfer record in the work
// box, used by the change, browse, view, score-entry and correction screens.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Draws the sheet in the colour in force; the password is shown only to
// the manager. Under today's handicap rules it is the sheet of
// world_sheet.h, with the golfer's rounds as stored.
void showRecordSheet(KioskState& state, const GolferRecord& record, Role role);
// The same with the golfer's rounds as changed in memory, when they are.
void showRecordSheet(KioskState& state, const IndexedGolfer& golfer, Role role);
// The identity rows at the head of every sheet, and the line under them.
void showSheetHead(Console& con, const GolferRecord& record, Role role);

// The classic sheet whatever the rules.
void showClassicSheet(KioskState& state, const GolferRecord& record, Role role);

}  // namespace kiosk
