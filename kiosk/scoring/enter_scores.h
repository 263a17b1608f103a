// Score entry: new adjusted scores and course ratings for the golfer being
// changed, one pair at a time, with the handicap recomputed after each.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Runs the score-entry dialogue on the prompt rows of the record-change
// screen and returns once the user wants no further score. The record in
// memory then holds the new slots, score count, handicap and last typed
// pair, and the screen shows its record sheet again, as the role sees it;
// nothing is written to the data file.
void enterScores(KioskState& state, GolferRecord& record, Role role);

}  // namespace kiosk
