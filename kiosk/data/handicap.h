// The handicap: 96 per cent of the average of the lowest (at most) ten
// differentials among the (at most) twenty most recent scores, capped at 40.
#pragma once

#include <cstdint>

#include "kiosk/data/golfer_record.h"

namespace kiosk {

// The handicap for the first min(scoreCount, 20) slots of the table.
//
// Each differential is score minus rating in single precision, rounded to
// a 16-bit whole number, halves to even. Values the 16-bit arithmetic
// cannot hold (a corrected score or rating far out of range) saturate: a
// differential beyond the 16-bit range counts as -32768 or 32767, a rating
// that is not a number as 32767 (it sorts last, so it never lowers a
// handicap), and a sum of the lowest differentials, added exactly, beyond
// the range as its nearest limit. A count below 1 gives 0.
float computeHandicap(const ScoreTable& table, std::int16_t scoreCount);

}  // namespace kiosk
