#include "kiosk/data/world_handicap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kiosk::world {
namespace {

Day day(const char* text) { return *parseDay(text); }

Round round18(const char* date, int score, int ratingTenths, int slope, int pcc = 0) {
  Round r;
  r.date = day(date);
  r.score = static_cast<std::int16_t>(score);
  r.ratingTenths = static_cast<std::int16_t>(ratingTenths);
  r.slope = static_cast<std::int16_t>(slope);
  r.pcc = static_cast<std::int8_t>(pcc);
  return r;
}

Round round9(const char* date, int score, int ratingTenths, int slope, int pcc = 0) {
  Round r = round18(date, score, ratingTenths, slope, pcc);
  r.holes = Holes::front;
  return r;
}

// Posts n rounds of the same differential on consecutive days from first on.
void postSame(Golfer& g, Day first, int n, int score) {
  for (int i = 0; i < n; ++i) {
    Round r;
    r.date = first + i;
    r.score = static_cast<std::int16_t>(score);
    r.ratingTenths = 720;
    r.slope = 113;
    post(g, r);
  }
}

TEST(WorldDifferential, RoundsToTheTenthHalfUpwardAndNegativeTowardZero) {
  struct Case {
    const char* name;
    int score, rating, slope, pcc;
    int tenths;
  } cases[] = {
      // 113 / 125 x (85 - 71.6) = 12.1136
      {"score differential worked example", 85, 716, 125, 0, 121},
      // 113 / 113 x (84 - 71.5 - 1) = 11.5
      {"PCC of +1 taken off", 84, 715, 113, 1, 115},
      {"exact half goes upward", 85, 725, 113, 0, 125},
      // 113 / 113 x (70 - 71.55) is not a tenth rating; a slope gives it:
      // 113 / 126 x (68 - 70.0) = -1.793... gives -1.8
      {"negative rounds to the nearer tenth", 68, 700, 126, 0, -18},
      {"slope 55 and 155 are whole tenths too", 100, 700, 155, 0, 219},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundTenths(differential18(c.score, c.rating, c.slope, c.pcc)), c.tenths) << c.name;
  }
  // -1.55 gives -1.5, -1.549 gives -1.5, -1.551 gives -1.6.
  EXPECT_EQ(roundTenths({-155, 10}), -15);
  EXPECT_EQ(roundTenths({-1549, 100}), -15);
  EXPECT_EQ(roundTenths({-1551, 100}), -16);
  EXPECT_EQ(roundTenths({125, 10}), 13);
}

TEST(WorldDifferential, TwoNinesMakeOneUnroundedBeforeTheyAreAdded) {
  // 113 / 120 x (45 - 35.6) = 8.8517 and 113 / 118 x (44 - 35.0) = 8.6186:
  // rounded each would give 8.9 + 8.6 = 17.5; together they give 17.4703.
  const Exact a = differential9(45, 356, 120, 0);
  const Exact b = differential9(44, 350, 118, 0);
  EXPECT_EQ(roundTenths(combineNines(a, b)), 175) << "17.4703 rounds to 17.5";
  // Half the PCC: 113 / 113 x (40 - 36.0 - 1.5) = 2.5.
  EXPECT_EQ(roundTenths(differential9(40, 360, 113, 3)), 25);
}

TEST(WorldIndex, TableForThreeToTwentyDifferentials) {
  struct Case {
    std::vector<int> diffs;
    std::optional<int> index;
  } cases[] = {
      {{100, 120}, std::nullopt},
      {{100, 120, 90}, 70},                            // lowest 1 - 2.0
      {{100, 120, 90, 95}, 80},                        // lowest 1 - 1.0
      {{100, 120, 90, 95, 99}, 90},                    // lowest 1
      {{100, 120, 90, 95, 99, 111}, 83},               // mean of 9.0 and 9.5 = 9.25 -> 9.3, - 1.0
      {{100, 120, 90, 95, 99, 111, 130}, 93},          // lowest 2
      {{100, 120, 90, 95, 99, 111, 130, 91}, 91},      // 9.0 and 9.1 -> 9.05 -> 9.1
      {{100, 120, 90, 95, 99, 111, 130, 91, 80}, 87},  // 8.0 9.0 9.1 -> 8.7
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calculatedIndex(c.diffs), c.index) << c.diffs.size() << " differentials";
  }
  const int counting[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8};
  for (int n = 0; n <= 20; ++n) EXPECT_EQ(countingDifferentials(n), counting[n]) << n;
  // 20 differentials: the lowest 8 averaged; a plus index stays negative.
  std::vector<int> twenty(20, 300);
  for (int i = 0; i < 8; ++i) twenty[static_cast<std::size_t>(i) * 2] = -10 - i;  // -1.0 .. -1.7
  EXPECT_EQ(calculatedIndex(twenty), -13) << "mean -1.35 rounds upward to -1.3";
}

TEST(WorldIndex, CapsOfThePublishedExamples) {
  struct Case {
    const char* name;
    int calculated;
    std::optional<int> low;
    int index;
    bool soft, hard;
  } cases[] = {
      {"soft cap example: 11.6 against a low of 6.5", 116, 65, 106, true, false},
      {"hard cap example: 18.2 against a low of 10.2", 182, 102, 152, false, true},
      {"a rise of exactly 3.0 is not capped", 95, 65, 95, false, false},
      {"a fall is never capped", 50, 65, 50, false, false},
      {"no low index, no cap", 300, std::nullopt, 300, false, false},
      {"a rise of 13.0 halves to 8.0 and holds at 5.0", 230, 100, 150, false, true},
  };
  for (const Case& c : cases) {
    const Capped capped = applyCaps(c.calculated, c.low);
    EXPECT_EQ(capped.index, c.index) << c.name;
    EXPECT_EQ(capped.soft, c.soft) << c.name;
    EXPECT_EQ(capped.hard, c.hard) << c.name;
  }
}

TEST(WorldIndex, ExceptionalScoreReductionOnTheUnroundedDifferential) {
  struct Case {
    const char* name;
    Exact diff;
    std::optional<int> before;
    int reduction;
  } cases[] = {
      {"7.0 below takes 1.0", {70, 1}, 140, 10},
      {"6.99 below takes nothing", {7010, 100}, 140, 0},
      {"9.9 below takes 1.0", {41, 1}, 140, 10},
      {"10.0 below takes 2.0", {40, 1}, 140, 20},
      // 6.95 rounds to 7.0, but the unrounded value is 6.95 below 13.9.
      {"judged unrounded: 6.95 below, though 6.95 rounds to 7.0", {695, 10}, 139, 0},
      {"none without an index", {-500, 1}, std::nullopt, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(exceptionalReduction(c.diff, c.before), c.reduction) << c.name;
}

TEST(WorldIndex, CourseHandicapOfTheWorkedExample) {
  // 12.4 x 125 / 113 + (71.2 - 72) = 12.917 -> 13
  EXPECT_EQ(courseHandicap(124, 125, 712, 72), 13);
  // A plus index: -1.6 x 130 / 113 + (73.1 - 72) = -0.74 -> -1
  EXPECT_EQ(courseHandicap(-16, 130, 731, 72), -1);
  // 0.0 x slope + (70.5 - 70) = 0.5 -> 1 (.5 upward); -0.5 -> 0
  EXPECT_EQ(courseHandicap(0, 113, 705, 70), 1);
  EXPECT_EQ(courseHandicap(0, 113, 695, 70), 0);
  EXPECT_EQ(courseHandicap(540, 155, 750, 72), 77);
}

TEST(WorldDates, ParsedAndFormattedBothWays) {
  EXPECT_EQ(formatDay(day("2024-02-29")), "2024-02-29");
  EXPECT_EQ(day("1970-01-02"), 1);
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-1-01", "24-01-01x", "", "2024/01/01", "1899-12-31"}) {
    EXPECT_FALSE(parseDay(bad)) << bad;
  }
}

TEST(WorldGolfer, DailyRevisionTakesTheDaysScoresTogether) {
  Golfer g;
  postSame(g, day("2024-01-01"), 2, 90);  // two differentials of 18.0
  EXPECT_FALSE(standingOf(g).index);
  // The third on the 3rd: an index from the next day: 18.0 - 2.0.
  post(g, round18("2024-01-03", 90, 720, 113));
  EXPECT_EQ(standingOf(g).index, 160);
  EXPECT_FALSE(indexInEffect(g, day("2024-01-03")));
  EXPECT_EQ(indexInEffect(g, day("2024-01-04")), 160);
  // Two more the same day: one revision for the day with five.
  post(g, round18("2024-01-04", 80, 720, 113));
  post(g, round18("2024-01-04", 85, 720, 113));
  ASSERT_EQ(g.history.size(), 2u);
  EXPECT_EQ(g.history.back().date, day("2024-01-04"));
  // The lowest 1 of 5 is 8.0, itself 8.0 below the 16.0 in effect before
  // the day: a reduction of 1.0 off all five.
  EXPECT_EQ(g.history.back().index, 70);
}

TEST(WorldGolfer, ExceptionalScoreOffTheNewestTwentyIncludingIt) {
  Golfer g;
  postSame(g, day("2024-01-01"), 20, 92);  // 20 x 20.0: index 20.0
  ASSERT_EQ(standingOf(g).index, 200);
  // 82 on 72.0 is 10.0: exactly 10.0 below the index before, -2.0 off all 20.
  post(g, round18("2024-03-01", 82, 720, 113));
  const Standing s = standingOf(g);
  ASSERT_EQ(s.differentials.size(), 20u);
  for (const Differential& d : s.differentials) EXPECT_EQ(d.reduction, 20);
  EXPECT_EQ(s.differentials.back().adjusted, 80);
  // lowest 8 of 8.0 and 19 x 18.0: (8.0 + 7 x 18.0) / 8 = 16.75 -> 16.8
  EXPECT_EQ(s.index, 168);
  // The next score takes nothing off: the earlier reduction stays with the
  // differentials that took it.
  post(g, round18("2024-03-02", 92, 720, 113));
  const Standing after = standingOf(g);
  EXPECT_EQ(after.differentials.back().reduction, 0);
  EXPECT_EQ(after.differentials.front().reduction, 20);
}

TEST(WorldGolfer, SeveralReductionsOfOneDayAddUp) {
  Golfer g;
  postSame(g, day("2024-01-01"), 20, 92);
  post(g, round18("2024-03-01", 84, 720, 113));  // 12.0: 8.0 below, 1.0
  post(g, round18("2024-03-01", 84, 720, 113));  // the same: 1.0 more
  const Standing s = standingOf(g);
  for (const Differential& d : s.differentials) EXPECT_EQ(d.reduction, 20);
}

TEST(WorldGolfer, NineHoleScoresWaitAndPair) {
  Golfer g;
  post(g, round9("2024-05-01", 45, 356, 120));
  Standing s = standingOf(g);
  EXPECT_TRUE(s.waitingNine);
  EXPECT_TRUE(s.differentials.empty());
  EXPECT_TRUE(g.history.empty()) << "a day of a waiting nine alone revises nothing";
  post(g, round9("2024-05-09", 44, 350, 118));
  s = standingOf(g);
  EXPECT_FALSE(s.waitingNine);
  ASSERT_EQ(s.differentials.size(), 1u);
  EXPECT_EQ(s.differentials[0].date, day("2024-05-09")) << "dated by the later round";
  EXPECT_EQ(s.differentials[0].rounded, 175);
}

TEST(WorldGolfer, WaitingNineDropsWhenOlderThanTheTwentieth) {
  Golfer g;
  post(g, round9("2024-01-01", 45, 356, 120));
  postSame(g, day("2024-01-02"), 19, 90);
  EXPECT_TRUE(standingOf(g).waitingNine) << "19 newer: still held";
  postSame(g, day("2024-02-01"), 1, 90);
  EXPECT_FALSE(standingOf(g).waitingNine);
  EXPECT_EQ(g.rounds.size(), 20u);
}

TEST(WorldGolfer, LowIndexAndSoftCapOverAYear) {
  Golfer g;
  // 20 differentials of 6.5: index 6.5, the low.
  for (int i = 0; i < 20; ++i) post(g, round18("2024-01-01", 78, 715, 113));
  // The 2nd: a run of high scores lifts the calculated index.
  for (int i = 0; i < 20; ++i) post(g, round18("2024-01-02", 100, 720, 113));
  const Standing s = standingOf(g);
  EXPECT_EQ(s.low, 65);
  EXPECT_EQ(s.calculated, 280);
  EXPECT_TRUE(s.hardCap);
  EXPECT_EQ(s.index, 115);
  // A year and more later the low of 6.5 no longer counts.
  Golfer later = g;
  post(later, round18("2025-01-10", 100, 720, 113));
  const Standing a = standingOf(later);
  EXPECT_EQ(a.low, 65) << "the most recent score held before was on 2024-01-02";
  EXPECT_EQ(a.index, 115);
  // A year on, only the revision of 2025-01-10 lies in the window.
  post(later, round18("2026-01-10", 100, 720, 113));
  const Standing b = standingOf(later);
  EXPECT_EQ(b.low, 115);
  EXPECT_EQ(b.index, 165);
  EXPECT_TRUE(b.hardCap);
}

TEST(WorldGolfer, ALimitOf54AfterTheCaps) {
  Golfer g;
  postSame(g, day("2024-01-01"), 20, 140);  // 68.0 each
  EXPECT_EQ(standingOf(g).calculated, 680);
  EXPECT_EQ(standingOf(g).index, 540);
  EXPECT_TRUE(standingOf(g).limited);
}

TEST(WorldGolfer, AnEarlierRoundRevisesTheDaysAfterIt) {
  Golfer inOrder;
  Golfer late;
  const Round a = round18("2024-01-01", 90, 720, 113);
  const Round b = round18("2024-01-02", 80, 720, 113);
  const Round c = round18("2024-01-03", 85, 720, 113);
  const Round d = round18("2024-01-04", 88, 720, 113);
  for (const Round& r : {a, b, c, d}) post(inOrder, r);
  for (const Round& r : {a, c, d, b}) post(late, r);
  EXPECT_EQ(inOrder, late);
}

}  // namespace
}  // namespace kiosk::world
