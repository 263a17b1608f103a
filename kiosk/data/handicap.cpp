/*
 * Computes a golfer's handicap from the score table, without changing it, by taking a 16-bit
 * differential for each counted slot, sorting the lowest to the front and averaging the first ten
 * or fewer before the factor and the cap are applied.
 */
#include "kiosk/data/handicap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/numbers.h"

namespace kiosk {

using platform::toInt16Saturated;

float computeHandicap(const ScoreTable& table, std::int16_t scoreCount) {
  if (scoreCount < 1) return 0.0f;
  int m = std::min<int>(scoreCount, kScoreSlots);
  std::array<std::int16_t, kScoreSlots + 1> differentials{};  // 1-based
  for (int i = 1; i <= m; ++i) {
    const float difference = static_cast<float>(table.score(i)) - table.rating(i).value();
    differentials[static_cast<std::size_t>(i)] =
        std::isnan(difference) ? std::int16_t{INT16_MAX} : toInt16Saturated(difference);
  }
  // Bubble sort whose range shrinks to the last exchange; equal
  // differentials are never exchanged.
  for (;;) {
    int lastSwap = 0;
    for (int i = 1; i <= m - 1; ++i) {
      auto& a = differentials[static_cast<std::size_t>(i)];
      auto& b = differentials[static_cast<std::size_t>(i) + 1];
      if (a > b) {
        std::swap(a, b);
        lastSwap = i;
      }
    }
    if (lastSwap == 0) break;
    // Everything after the last exchange is already in its final place: with the last exchange at
    // i = 3, only places 1 to 3 need another pass.
    m = lastSwap;
  }
  const int k = std::min<int>(scoreCount, 10);
  int sum = 0;
  for (int i = 1; i <= k; ++i) sum += differentials[static_cast<std::size_t>(i)];
  const std::int16_t sum16 = static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
  const float average = static_cast<float>(sum16) / static_cast<float>(k);
  const float product = average * 0.96f;
  // An average of 50 gives 48, which counts as 40.
  return product > 40.0f ? 40.0f : product;
}

}  // namespace kiosk
