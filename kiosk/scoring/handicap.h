// The handicap computation over the twenty most recent scores.
#pragma once

#include <cstdint>
#include <span>

namespace kiosk {

inline constexpr int scoreSlots = 20;

// The handicap for the score slots of a golfer (element 0 is slot 1, the
// most recent) and the number of scores entered to date: 96 per cent of the
// average of the lowest (at most) ten differentials score minus rating among
// the min(scoreCount, 20) most recent slots, capped at 40.0; a negative
// handicap stays negative. Only those slots are read.
//
// The arithmetic is that of the record's types: each differential is worked
// out in single precision and rounded to a 16-bit integer, halves to even;
// the sum of the lowest ones is a 16-bit integer; the average and the
// factor 0.96 are single precision. Where a differential or the sum does not
// fit 16 bits it is held at the nearest 16-bit limit (-32768 or 32767); a
// differential that is not a number (a damaged rating) is held at 32767, so
// that it is the last to count. A count below 1 gives 0.0.
float computeHandicap(std::span<const std::int16_t, scoreSlots> scores,
                      std::span<const float, scoreSlots> ratings, int scoreCount);

}  // namespace kiosk
