/*
 * Turns a golfer's scores and ratings into a handicap. computeHandicap rounds each score's
 * differential to 16 bits, sorts them ascending, and averages the lowest before applying the
 * factor and the cap.
 */
#include "kiosk/scoring/handicap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace kiosk {
namespace {

constexpr int lowestCounted = 10;
constexpr float factor = 0.96f;
constexpr float cap = 40.0f;
constexpr int int16Min = std::numeric_limits<std::int16_t>::min();
constexpr int int16Max = std::numeric_limits<std::int16_t>::max();

// Rounds to the nearest whole number, halves to even, held at the 16-bit
// limits.
std::int16_t differential(std::int16_t score, float rating) {
  const float difference = static_cast<float>(score) - rating;
  // NaN would fail both limit tests below and reach the cast, which is undefined for it.
  if (std::isnan(difference)) return int16Max;
  // In the default rounding mode 18.5 becomes 18 and 19.5 becomes 20.
  const float rounded = std::nearbyint(difference);
  if (rounded <= static_cast<float>(int16Min)) return int16Min;
  if (rounded >= static_cast<float>(int16Max)) return int16Max;
  return static_cast<std::int16_t>(rounded);
}

// Ascending bubble sort whose range shrinks to the last exchange; equal
// values are never exchanged.
void sortAscending(std::span<std::int16_t> values) {
  std::size_t end = values.size();
  while (end > 1) {
    std::size_t lastSwap = 0;
    for (std::size_t i = 0; i + 1 < end; ++i) {
      if (values[i] > values[i + 1]) {
        std::swap(values[i], values[i + 1]);
        lastSwap = i + 1;
      }
    }
    // Everything from the last exchange on is in its final place; a pass without one leaves 0 and
    // ends the loop.
    end = lastSwap;
  }
}

}  // namespace

float computeHandicap(std::span<const std::int16_t, scoreSlots> scores,
                      std::span<const float, scoreSlots> ratings, int scoreCount) {
  if (scoreCount < 1) return 0.0f;
  const auto used = static_cast<std::size_t>(std::min(scoreCount, scoreSlots));
  std::array<std::int16_t, scoreSlots> differentials{};
  for (std::size_t i = 0; i < used; ++i) differentials[i] = differential(scores[i], ratings[i]);
  sortAscending(std::span(differentials).first(used));

  const auto counted = static_cast<std::size_t>(std::min(scoreCount, lowestCounted));
  int sum = 0;
  for (std::size_t i = 0; i < counted; ++i) sum += differentials[i];
  // Ten 16-bit values cannot overflow an int, so clamping once after the sum is enough.
  const auto total = static_cast<std::int16_t>(std::clamp(sum, int16Min, int16Max));

  // With 20 scores whose lowest ten differentials add up to 153, the average is 15.3 and the
  // result about 14.69.
  const float average = static_cast<float>(total) / static_cast<float>(counted);
  const float product = average * factor;
  return product > cap ? cap : product;
}

}  // namespace kiosk
