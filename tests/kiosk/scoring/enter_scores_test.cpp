#include <gtest/gtest.h>

#include <string>

#include "tests/support/kiosk/scoring/dialogue_script.h"

namespace kiosk {
namespace {

using testing::KioskFixture;
using testing::line;

// BOB is record 1 and ACE record 2, while the index lists ACE first: a save
// at the index position instead of the record number would hit BOB.
const GolferRecord kBob = testing::withScores(testing::golfer("BOB", "BROWN"), {{88, 71.0f}});
const GolferRecord kAce = testing::withScores(testing::golfer("ACE", "ARCHER"), {{80, 70.0f}, {82, 71.0f}});

// A prompt row from a column to the end of the prompt area (column 75),
// trailing blanks dropped: an echo running past it is not blanked there.
std::string promptText(const KioskFixture& k, int row, int column) {
  std::string t = k.row(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(76 - column));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Logs ACE in and opens score entry.
void startScoreEntry(KioskFixture& k) {
  k.writeGolfers({kBob, kAce});
  testing::playerChangesRecord(k, "ace");
  line(k, "7");
}

TEST(EnterScores, AVisitStoresTwoScoresWithTheHandicap) {
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "saved with S" : "left with Esc");
    KioskFixture k;
    startScoreEntry(k);
    line(k, "85");
    line(k, "70.5");
    line(k, "Y");
    k.pc.type("x");
    line(k, "90");
    line(k, "72");
    line(k, "N");
    k.pc.type("x");
    k.pc.enter();  // no field: the save prompt
    if (save) {
      k.pc.type("S");
    } else {
      k.pc.escape();
    }
    k.run();

    EXPECT_EQ(k.columnOf(2, "P L A Y E R ' S   M E N U"), 28);
    GolferRecord expected = kAce;
    if (save) {
      expected = testing::withScores(kAce, {{90, 72.0f}, {85, 70.5f}, {80, 70.0f}, {82, 71.0f}});
      expected.newScore = 90;
      expected.newRating = Float32::of(72.0f);
      // Differentials 18, 14 (14.5 to even), 10 and 11.
      expected.handicap = Float32::of(53.0f / 4.0f * 0.96f);
    }
    EXPECT_EQ(k.readFile("ITEM.001"), testing::fileOf({kBob, expected}));
  }
}

TEST(EnterScores, ShowsTheNewHandicapAndCountBeforeRedrawingTheSheet) {
  KioskFixture k;
  k.writeGolfers({testing::golfer("ACE")});
  testing::playerChangesRecord(k, "ACE");
  line(k, "7");
  line(k, "85");
  line(k, "70.5");
  line(k, "n");
  k.run();  // ends at the key wait after the handicap
  EXPECT_EQ(k.columnOf(19, "Current Handicap is: 13.44 "), 7);
  EXPECT_EQ(k.pc.colours(19)[6], 'b');
  EXPECT_EQ(k.columnOf(19, "Total Scores are:  1 "), 43);
  EXPECT_EQ(k.columnOf(23, " Press any key to Continue. "), 27);
  EXPECT_EQ(k.text(22), "");
}

TEST(EnterScores, AnotherScoreAnswers) {
  struct Case {
    const char* answer;
    bool secondScore;  // the script then types a second score, 90 against 72
    int notices;
    std::int16_t totalScores;
    std::int16_t slot1, slot2, slot3;
  };
  const Case cases[] = {
      {"Y", true, 0, 4, 90, 85, 80},
      {"y", true, 0, 4, 90, 85, 80},
      {"N", false, 0, 3, 85, 80, 82},
      {"n", false, 0, 3, 85, 80, 82},
      // Asked again, the score kept; then answered N.
      {"", false, 1, 3, 85, 80, 82},
      // The score just typed is dropped and asked for again.
      {"X", true, 1, 3, 90, 80, 82},
      {"YES", true, 1, 3, 90, 80, 82},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    const auto script = [&c](KioskFixture& k) {
      startScoreEntry(k);
      line(k, "85");
      line(k, "70.5");
      line(k, c.answer);
      k.pc.type("x");  // the handicap's key wait, or the notice
      if (std::string(c.answer).empty()) {
        line(k, "N");
        k.pc.type("x");
      }
      if (c.secondScore) {
        line(k, "90");
        line(k, "72");
        line(k, "N");
        k.pc.type("x");
      }
    };
    KioskFixture k;
    script(k);
    k.run();

    EXPECT_EQ(k.columnOf(21, " Enter the number of the field to change or <7> to add scores: ? "), 7);
    EXPECT_EQ(static_cast<int>(k.pc.sound.tunes.size()), c.notices);
    const GolferRecord r = testing::savedAfter(script, testing::saveAtFieldMenu, 2);
    EXPECT_EQ(r.totalScores, c.totalScores);
    EXPECT_EQ(r.score(1), c.slot1);
    EXPECT_EQ(r.score(2), c.slot2);
    EXPECT_EQ(r.score(3), c.slot3);
    EXPECT_EQ(r.score(4), c.totalScores == 4 ? 82 : 0);
    // The sheet was redrawn from the record in memory.
    EXPECT_EQ(k.text(9, 6).substr(0, 13), "Score  1: " + std::to_string(c.slot1) + " ");
  }
}

TEST(EnterScores, ScoreRangesFollowTheCourse) {
  struct Case {
    const char* course;
    const char* typed;
    bool accepted;
    std::int16_t stored;
  };
  const std::string tooLong(40, '9');
  const Case cases[] = {
      {"9", "69", false, 0},     {"9", "68", true, 68},     {"9", "28", true, 28},
      {"9", "27", false, 0},     {"09", "30", false, 0},    {"09", "60", true, 60},
      {"18", "53", false, 0},    {"18", "135", false, 0},   {"18", "54", true, 54},
      {"18", "134", true, 134},  {"18", "85.5", true, 86},  {"18", "86.5", true, 86},
      {"18", "7.2.1", false, 0}, {"18", "99999", false, 0}, {"18", tooLong.c_str(), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.course) + "-hole course, score " + c.typed);
    auto settings = testing::demoSettings();
    settings.nineHoleCourse = c.course;
    const auto script = [&c](KioskFixture& k) {
      startScoreEntry(k);
      line(k, c.typed);
    };
    KioskFixture k(settings);
    script(k);
    k.run();
    // The hint in colour 10, the label in colour 11.
    if (c.accepted) {
      EXPECT_EQ(promptText(k, 22, 31), " Course Rating:");
      EXPECT_EQ(k.text(23, 15), " Input new course rating or default value: 70.5");
      EXPECT_EQ(k.pc.colours(23).substr(14, 47), std::string(47, 'a'));
      // A rating, no further score, and the record saved.
      const auto rateAndSave = [&settings](KioskFixture& s) {
        line(s, settings.nineHoles() ? "35" : "70");
        line(s, "N");
        s.pc.type("x");
        testing::saveAtFieldMenu(s);
      };
      EXPECT_EQ(testing::savedAfter(script, rateAndSave, 2, settings).newScore, c.stored);
    } else {
      EXPECT_EQ(promptText(k, 22, 31), " Score:");
      EXPECT_EQ(k.text(23, 10), " Input adjusted score after correcting for handicap.");
      EXPECT_EQ(k.pc.colours(23).substr(9, 53), std::string(53, 'a'));
    }
    EXPECT_EQ(k.pc.colours(22)[31], 'b');
    EXPECT_EQ(k.pc.sound.tunes.size(), 0u);
  }
}

TEST(EnterScores, RatingRangesFollowTheCourse) {
  struct Case {
    const char* course;
    const char* typed;
    bool accepted;
  };
  const std::string tooLarge(41, '9');  // beyond single precision
  const Case cases[] = {
      {"9", "45", false},
      {"9", "44", true},
      {"9", "26", true},
      {"9", "25.9", false},
      {"18", "63.9", false},
      {"18", "84.1", false},
      {"18", "64", true},
      {"18", "84", true},
      {"18", "70.3", true},
      {"18", ".", false},
      {"18", tooLarge.c_str(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.course) + "-hole course, rating " + c.typed);
    auto settings = testing::demoSettings();
    settings.nineHoleCourse = c.course;
    KioskFixture k(settings);
    startScoreEntry(k);
    line(k, "60");
    line(k, c.typed);
    k.run();
    if (c.accepted) {
      EXPECT_EQ(k.columnOf(22, " Enter another score (Y or N) ? "), 12);
    } else {
      EXPECT_EQ(promptText(k, 22, 31), " Course Rating:");
    }
  }
}

TEST(EnterScores, EmptyEntriesShowNoticeOneAndAskAgain) {
  const auto script = [](KioskFixture& k) {
    startScoreEntry(k);
    k.pc.enter();
    k.pc.type("x");
    line(k, "85");
    k.pc.enter();
  };
  KioskFixture k;
  script(k);
  k.run();  // ends at the rating's notice
  EXPECT_EQ(k.columnOf(22, " You must enter the correct information ! "), 20);
  EXPECT_EQ(k.pc.sound.tunes.size(), 2u);
  // The notice dismissed, a rating, no further score, and the record saved.
  const auto rateAndSave = [](KioskFixture& s) {
    s.pc.type("x");
    line(s, "70");
    line(s, "N");
    s.pc.type("x");
    testing::saveAtFieldMenu(s);
  };
  EXPECT_EQ(testing::savedAfter(script, rateAndSave, 2).newScore, 85);
}

TEST(EnterScores, TheTwentyFirstScorePushesOutTheOldest) {
  std::vector<std::pair<std::int16_t, float>> games;
  games.reserve(20);
  for (int i = 0; i < 20; ++i) games.push_back({static_cast<std::int16_t>(70 + i), 70.0f});
  const GolferRecord full = testing::withScores(testing::golfer("ACE"), games);
  const auto script = [&full](KioskFixture& k) {
    k.writeGolfers({full});
    testing::playerChangesRecord(k, "ACE");
    line(k, "7");
    line(k, "100");
    line(k, "70");
    line(k, "N");
    k.pc.type("x");
  };
  const GolferRecord r = testing::savedAfter(script, testing::saveAtFieldMenu, 1);
  EXPECT_EQ(r.totalScores, 21);
  EXPECT_EQ(r.score(1), 100);
  EXPECT_EQ(r.score(2), 70);
  EXPECT_EQ(r.score(20), 88);  // 89, the oldest, is gone
  // The lowest ten of the twenty stored: differentials 0 to 9.
  EXPECT_EQ(r.handicap, Float32::of(45.0f / 10.0f * 0.96f));
}

TEST(EnterScores, ACountAtTheLimitStopsThere) {
  GolferRecord many = testing::withScores(testing::golfer("ACE"), {{80, 70.0f}});
  many.totalScores = 32767;
  const auto script = [&many](KioskFixture& k) {
    k.writeGolfers({many});
    testing::playerChangesRecord(k, "ACE");
    line(k, "7");
    line(k, "85");
    line(k, "70");
    line(k, "N");
    k.pc.type("x");
  };
  KioskFixture k;
  script(k);
  k.run();
  EXPECT_EQ(testing::savedAfter(script, testing::saveAtFieldMenu, 1).totalScores, 32767);
  EXPECT_EQ(k.columnOf(19, "Total Scores are:  32767 "), 43);
}

// The manager's combination inside score entry opens the manager's menu;
// pressed again while that menu is in use it is only remembered, and acted
// on when the welcome screen re-arms the combinations.
TEST(EnterScores, ManagerCombinationLeavesScoreEntry) {
  for (const bool thenWelcome : {false, true}) {
    SCOPED_TRACE(thenWelcome ? "then back to the welcome screen" : "held in the manager's menu");
    KioskFixture k;
    startScoreEntry(k);
    k.pc.type("8");
    k.pc.press(testing::kManagerKeys);
    k.pc.press(testing::kManagerKeys);
    if (thenWelcome) k.pc.press(testing::kBackToWelcomeKeys);
    k.run();
    EXPECT_EQ(k.columnOf(2, "M A N A G E R ' S    M E N U"), 26);
    EXPECT_EQ(k.columnOf(6, "Welcome"), 0);
    EXPECT_EQ(k.text(22), "");
    const auto& managerTrap = k.traps.trap(1);
    EXPECT_TRUE(managerTrap.held);
    EXPECT_EQ(managerTrap.pending, !thenWelcome);
    EXPECT_EQ(k.readFile("ITEM.001"), testing::fileOf({kBob, kAce}));
  }
}

}  // namespace
}  // namespace kiosk
