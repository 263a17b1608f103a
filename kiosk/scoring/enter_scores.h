// Score entry: new adjusted scores and course ratings for the golfer being
// changed, one pair at a time, with the handicap recomputed after each.
#pragma once

#include "kiosk/data/club_handicap.h"
#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Runs the score-entry dialogue on the prompt rows of the record-change
// screen and returns once the user wants no further score. The record in
// memory then holds the new slots, score count, handicap and last typed
// pair, and the screen shows its record sheet again, as the role sees it;
// nothing is written to the data file.
void enterScores(KioskState& state, GolferRecord& record, Role role);

}  // namespace kiosk

namespace kiosk {

// Score entry under today's handicap rules: after each score the tee played
// from a numbered list (or another course, whose rating and slope are
// typed) and, where the tee's nines are rated, 18 holes or one nine; the
// round is dated today and takes the day's PCC at the club's tees. The
// golfer's rounds in memory (golfer.rounds) and record (slots, count, and
// the index in the handicap field) then hold the new scores; nothing is
// written to the files.
void enterWorldScores(KioskState& state, IndexedGolfer& golfer, Role role, const ClubHandicap& club);

}  // namespace kiosk
