/*
 * Checks the handicap computed from a table of scores and course ratings. Score minus rating,
 * rounded to a whole number, gives a differential; the lowest ten of those in use are averaged,
 * multiplied by 0.96 and capped at 40. The helpers build plain arrays from short lists, and a
 * wrapper copies them into the table the real function takes. One test runs through the rule and
 * its limits, and the others pin the exact single precision result, counts above twenty and the
 * printed form.
 */
#include "kiosk/data/handicap.h"

#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kiosk {

using platform::formatUsing;
namespace {

struct Slots {
  std::array<std::int16_t, kScoreSlots> scores{};
  std::array<float, kScoreSlots> ratings{};
};

// Copies the arrays, which count from 0, into the table, whose slots count from 1. The qualified
// call at the end reaches the function under test instead of this wrapper of the same name.
float computeHandicap(const std::array<std::int16_t, kScoreSlots>& scores,
                      const std::array<float, kScoreSlots>& ratings, int scoreCount) {
  ScoreTable table;
  for (int k = 1; k <= kScoreSlots; ++k) {
    table.score(k) = scores[static_cast<std::size_t>(k - 1)];
    table.rating(k) = Float32::of(ratings[static_cast<std::size_t>(k - 1)]);
  }
  return kiosk::computeHandicap(table, static_cast<std::int16_t>(scoreCount));
}

// Slot 1 first; the slots not given hold what a record's empty slots hold.
Slots slots(const std::vector<std::pair<int, float>>& pairs) {
  // Both arrays start out as zeros. The list may hold no more than kScoreSlots pairs, since the
  // index is not checked.
  Slots s;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    s.scores[i] = static_cast<std::int16_t>(pairs[i].first);
    s.ratings[i] = pairs[i].second;
  }
  return s;
}

Slots repeated(int count, int score, float rating) {
  // The parentheses matter: they choose the constructor that takes a count and a value to repeat.
  return slots(std::vector<std::pair<int, float>>(static_cast<std::size_t>(count), {score, rating}));
}

// Slots whose differentials are the given whole numbers (rating 70).
Slots differentials(const std::vector<int>& values) {
  std::vector<std::pair<int, float>> pairs;
  pairs.reserve(values.size());
  // Both numbers are whole, so rounding plays no part: 12 becomes a score of 82 and -30 a score of
  // 40.
  for (int d : values) pairs.emplace_back(70 + d, 70.0f);
  return slots(pairs);
}

struct Case {
  std::string what;
  Slots table;
  int scoreCount;
  float handicap;
};

TEST(ComputeHandicap, FollowsTheRuleOfTheTwentyMostRecentScores) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Halves round to the even neighbour, so 14.5 and 13.5 both give 14, and 14 × 0.96 is 13.44.
  // With twelve scores 30 and 21 drop out, leaving 104 / 10 × 0.96 = 9.984. The sum is held at the
  // limits only once complete: -20000 twice and 20000 twice give 0, while ten differentials held
  // at -32768 give a sum held at -32768, so the average is -3276.8. The rating that is not a
  // number ranks highest, and the other ten average 19.
  const Case cases[] = {
      {"first score: 14.5 rounds to 14", slots({{85, 70.5f}}), 1, 13.44f},
      {"13.5 rounds to 14", slots({{85, 71.5f}}), 1, 13.44f},
      {"14.7 rounds to 15", slots({{85, 70.3f}}), 1, 14.4f},
      {"15.5 rounds to 16", slots({{86, 70.5f}}), 1, 16 * 0.96f},
      {"-10.5 rounds to -10", slots({{60, 70.5f}}), 1, -9.6f},
      // 20 + 17 + 22 (22.5) + 14 (13.8) = 73, over 4.
      {"four scores: all four averaged", slots({{90, 70.0f}, {88, 71.0f}, {95, 72.5f}, {84, 70.2f}}), 4, 17.52f},
      {"twelve scores: the lowest ten of them", differentials({21, 3, 15, 9, 20, 12, 4, 18, 7, 30, 11, 5}), 12,
       (3 + 4 + 5 + 7 + 9 + 11 + 12 + 15 + 18 + 20) / 10.0f * 0.96f},
      {"ties are averaged once each", differentials({8, 8, 8, 2, 2, 8, 8, 8, 8, 8, 8}), 11, 6.8f * 0.96f},
      {"only the slots of the count are read", differentials({10, 12, -30, -30}), 2, 11 * 0.96f},
      {"twenty scores of 54 against 84", repeated(20, 54, 84.0f), 20, -28.8f},
      {"70 over the cap gives 40", slots({{134, 64.0f}}), 1, 40.0f},
      {"exactly 40 stays 40", differentials({41, 42, 42}), 3, 40.0f},
      {"empty slots of a short record are not read", slots({{80, 70.0f}}), 1, 9.6f},
      {"no scores yet", repeated(20, 90, 70.0f), 0, 0.0f},
      // Out of range: differentials and the sum are held at the 16-bit limits.
      {"differential above 32767", slots({{32767, -40000.0f}}), 1, 40.0f},
      {"differentials and sum below -32768", repeated(10, -32768, 40000.0f), 10, -3276.8f * 0.96f},
      {"partial sums out of range, total in range", differentials({-20000, -20000, 20000, 20000}), 4, 0.0f},
      {"an infinite rating", slots({{80, inf}}), 1, -32768 * 0.96f},
      {"a damaged rating counts last",
       slots({{80, nan},
              {80, 70.0f},
              {82, 70.0f},
              {84, 70.0f},
              {86, 70.0f},
              {88, 70.0f},
              {90, 70.0f},
              {92, 70.0f},
              {94, 70.0f},
              {96, 70.0f},
              {98, 70.0f}}),
       11, 19 * 0.96f},
  };
  for (const Case& c : cases) {
    // This comparison allows four units in the last place, because the expected values are
    // themselves computed in floating point.
    EXPECT_FLOAT_EQ(computeHandicap(c.table.scores, c.table.ratings, c.scoreCount), c.handicap) << c.what;
  }
}

// Compares exactly, since a result that is off by one unit in the last place would pass the
// tolerant comparison used for the table of cases.
TEST(ComputeHandicap, TheFactorIsASinglePrecisionProduct) {
  const Slots first = slots({{85, 70.5f}});
  EXPECT_EQ(computeHandicap(first.scores, first.ratings, 1), 13.44f);
  const Slots low = repeated(20, 54, 84.0f);
  EXPECT_EQ(computeHandicap(low.scores, low.ratings, 20), -28.8f);
  // 11 × 0.96 in single precision; a double factor would round to 0x1.51eb86p+3.
  const Slots two = differentials({10, 12});
  EXPECT_EQ(computeHandicap(two.scores, two.ratings, 2), 0x1.51eb84p+3f);
}

TEST(ComputeHandicap, BeyondTwentyScoresOnlyTheTwentySlotsCount) {
  // Slots 1 to 20 after 21 or more scores: the lowest ten of the twenty.
  const Slots table = differentials({1, 30, 2, 29, 3, 28, 4, 27, 5, 26, 6, 25, 7, 24, 8, 23, 9, 22, 10, 21});
  const float lowestTen = 55 / 10.0f * 0.96f;
  // 20 just fills the slots, and 32767 is the largest count the 16-bit parameter can hold.
  for (int count : {20, 21, 22, 500, 32767}) {
    EXPECT_FLOAT_EQ(computeHandicap(table.scores, table.ratings, count), lowestTen) << count;
  }
}

TEST(ComputeHandicap, ShownUnderTheHandicapPicture) {
  const Slots first = slots({{85, 70.5f}});
  EXPECT_EQ(formatUsing(computeHandicap(first.scores, first.ratings, 1), 2, 2), "13.44");
  const Slots low = repeated(20, 54, 84.0f);
  // The picture has two places before the point and the minus sign needs one of them, so -28.80
  // does not fit and is printed in full behind a percent sign.
  EXPECT_EQ(formatUsing(computeHandicap(low.scores, low.ratings, 20), 2, 2), "%-28.80");
  const Slots capped = slots({{134, 64.0f}});
  EXPECT_EQ(formatUsing(computeHandicap(capped.scores, capped.ratings, 1), 2, 2), "40.00");
}

}  // namespace
}  // namespace kiosk
