/*
 * Checks how a table of games and a count of scores to date become a handicap. Each score minus
 * its rating is rounded to a whole number, at most the ten lowest are averaged, and the average
 * times 0.96 is capped at 40. One test follows ordinary games through to the printed text, the
 * other feeds values too large for 16 bits.
 */
#include "kiosk/scoring/handicap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kiosk/console/numbers.h"

namespace kiosk {
namespace {

struct Game {
  std::int16_t score;
  float rating;
};

// Games fill the slots from 1 upward in list order; slots left over keep the table's initial
// values, and games past kScoreSlots are dropped.
ScoreTable tableOf(const std::vector<Game>& games) {
  ScoreTable table;
  int k = 1;
  for (const Game& g : games) {
    if (k > kScoreSlots) break;
    table.score(k) = g.score;
    table.rating(k) = Float32::of(g.rating);
    ++k;
  }
  return table;
}

std::vector<Game> repeated(int n, Game g) { return std::vector<Game>(static_cast<std::size_t>(n), g); }

TEST(Handicap, WorkedCases) {
  struct Case {
    const char* name;
    std::vector<Game> games;
    std::int16_t count;
    float expected;
    const char* shown;  // under "##.##"
  };
  std::vector<Game> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back({static_cast<std::int16_t>(80 + i), 70.0f});  // 10..21
  std::vector<Game> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back({static_cast<std::int16_t>(100 - i), 70.0f});  // 30..11
  // The cap case has a differential of 134 - 64 = 70, and 70 * 0.96 = 67.2 is cut to 40. No such
  // limit applies at -28.8, whose six characters overflow the five-character field and so gain a
  // %.
  const Case cases[] = {
      {"first score: 14.5 rounds to 14", {{85, 70.5f}}, 1, 14 * 0.96f, "13.44"},
      {"14.7 rounds to 15", {{85, 70.3f}}, 1, 15 * 0.96f, "14.40"},
      {"13.5 rounds to 14", {{85, 71.5f}}, 1, 14 * 0.96f, "13.44"},
      {"four scores all averaged", {{80, 70.0f}, {90, 70.0f}, {75, 70.0f}, {84, 70.0f}}, 4, 12.25f * 0.96f, "11.76"},
      // Lowest ten of twelve: 10..19, average 14.5.
      {"lowest ten of twelve", twelve, 12, 14.5f * 0.96f, "13.92"},
      // 21 to date: the twenty slots, lowest ten are 11..20, average 15.5.
      {"twenty-first score", twenty, 21, 15.5f * 0.96f, "14.88"},
      {"cap at forty", {{134, 64.0f}}, 1, 40.0f, "40.00"},
      {"negative kept", repeated(20, {54, 84.0f}), 20, -30 * 0.96f, "%-28.80"},
      {"unsorted input", {{90, 70.0f}, {72, 70.0f}, {72, 70.0f}, {100, 70.0f}}, 4, 13.5f * 0.96f, "12.96"},
  };
  for (const Case& c : cases) {
    const float h = computeHandicap(tableOf(c.games), c.count);
    // Equality is exact, so expected values are float products of the average and 0.96f: (10 + 20
    // + 5 + 14) / 4 gives 12.25f * 0.96f.
    EXPECT_EQ(h, c.expected) << c.name;
    EXPECT_EQ(formatUsing(h, 2, 2), c.shown) << c.name;
  }
}

TEST(Handicap, ValuesBeyondSixteenBitsSaturate) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<Game> games;
    std::int16_t count;
    float expected;
  };
  // The sum saturates as well as each differential: ten times -32768 stays at -32768, so the
  // average is -3276.8. A differential that is not a number counts as 0.
  const Case cases[] = {
      {"differential above the range", {{32767, -1e9f}}, 1, 40.0f},
      {"differential below the range", {{-32768, 1e9f}}, 1, -32768 * 0.96f},
      {"sum beyond the range", repeated(10, {32767, 0.0f}), 10, 40.0f},
      {"sum below the range", repeated(10, {-32768, 0.0f}), 10, (-32768.0f / 10) * 0.96f},
      {"infinite rating", {{80, inf}}, 1, -32768 * 0.96f},
      {"not a number", {{80, std::nanf("")}}, 1, 0.0f},
      {"no scores", {}, 0, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(computeHandicap(tableOf(c.games), c.count), c.expected) << c.name;
}

}  // namespace
}  // namespace kiosk
