/*
 * Tests the manager's dialogue for correcting a stored score or course rating. One pass asks for a
 * score slot, then for a rating slot, with Enter skipping either, and ends at the record menu with
 * the handicap recomputed. The correction stays in memory until S at that menu writes it, so the
 * tests compare the screen with the whole of ITEM.001. Scripts needed both for the screen and for
 * the saved record are kept as lambdas and played once for each purpose.
 */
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
// One score of 95 against 70; the stored handicap is stale on purpose.
const GolferRecord kAce = testing::withScores(testing::golfer("ACE", "ARCHER"), {{95, 70.0f}});

// The leading blanks belong to the text, which is why the prompts are expected at column 1.
const char* const kScorePrompt = "      Otherwise, enter number of score to be corrected: (i.e. <3>) ? ";
const char* const kRatingPrompt = "     Else, enter number of the course rating to be corrected: (i.e. <3>) ";

// The manager's menu, choice 4, Enter on the first screen, the password,
// and a key at the record menu that starts a correction pass.
void startCorrecting(KioskFixture& k, const GolferRecord& ace = kAce) {
  k.writeGolfers({kBob, ace});
  k.pc.press(testing::kManagerKeys);
  k.pc.type("4");
  k.pc.enter();
  line(k, "ace");
  // Any key except S and Esc would do here, as those two save and quit.
  k.pc.type("x");
}

// "S" at the record menu.
void saveAtRecordMenu(KioskFixture& k) { k.pc.type("S"); }

// The first screen waits for Enter and ignores the q, whereas at the record menu any other key
// would begin a correction.
TEST(CorrectRecords, FirstScreenAndRecordMenu) {
  for (const bool inMenu : {false, true}) {
    KioskFixture k;
    k.writeGolfers({kBob, kAce});
    k.pc.press(testing::kManagerKeys);
    k.pc.type("4");
    if (inMenu) {
      k.pc.type("q");  // ignored
      k.pc.enter();
      line(k, "ACE");
    }
    k.run();
    EXPECT_EQ(k.columnOf(2, "C O R R E C T   R E C O R D S"), 26);
    if (!inMenu) {
      EXPECT_EQ(k.columnOf(8, " Press <Enter> to correct records "), 24);
      EXPECT_EQ(k.columnOf(14, " changes before returning to the main menu. "), 19);
    } else {
      EXPECT_EQ(k.columnOf(5, " (1) Password   : ACE "), 7);
      EXPECT_EQ(k.text(21, 7), "Press <S> to save this record as shown.");
      EXPECT_EQ(k.text(22, 7), "Press <Esc> to quit without saving changes.");
      EXPECT_EQ(k.text(23, 7), "Press any other key to make correction (s)");
      EXPECT_EQ(k.pc.colours(22)[6], 'd');
    }
  }
}

TEST(CorrectRecords, EmptyOrUnknownPasswordGoesBackToTheFirstScreen) {
  struct Case {
    const char* typed;
    const char* notice;
    int column;
  };
  for (const Case& c : {Case{"", " You MUST enter a proper password ! ", 23},
                        Case{"zed", " Your  Password  was not found !  Try again. ", 18}}) {
    SCOPED_TRACE(c.typed);
    for (const bool dismissed : {false, true}) {
      KioskFixture k;
      k.writeGolfers({kBob, kAce});
      k.pc.press(testing::kManagerKeys);
      k.pc.type("4");
      k.pc.enter();
      line(k, c.typed);
      if (dismissed) k.pc.type("x");
      k.run();
      if (!dismissed) {
        EXPECT_EQ(k.columnOf(22, c.notice), c.column);
      } else {
        EXPECT_EQ(k.columnOf(8, " Press <Enter> to correct records "), 24);
      }
    }
  }
}

// A slot number outside 1 to 20, including what reads as 0, is refused
// with notice 1 and asked for again.
TEST(CorrectRecords, SlotNumbersOutsideTheTwentySlotsAreRefused) {
  // The text abc and the number 0.4 both read as 0. 1E9 is simply out of range and gets the
  // notice, not the retyping that a score of 99999 gets.
  for (const char* slot : {"0", "21", "abc", "0.4", "-1", "1E9", "3,4"}) {
    SCOPED_TRACE(slot);
    KioskFixture k;
    startCorrecting(k);
    line(k, slot);
    k.pc.type("x");
    k.run();
    // A comma makes two items out of one entry. That is turned down before the range is looked at,
    // so no notice appears and no tune plays.
    const bool redo = std::string(slot) == "3,4";  // two items: typed again
    EXPECT_EQ(k.pc.sound.tunes.size(), redo ? 0u : 1u);
    if (redo) {
      EXPECT_EQ(k.text(23), "Redo from start");
    } else {
      EXPECT_EQ(k.columnOf(22, kScorePrompt), 1);
      EXPECT_EQ(k.columnOf(21, " If no correction of score, press  <Enter> "), 7);
      EXPECT_EQ(k.columnOf(2, "C O R R E C T   S C O R E S"), 27);
    }
  }
  for (const char* slot : {"0", "21"}) {
    SCOPED_TRACE(std::string("rating slot ") + slot);
    KioskFixture k;
    startCorrecting(k);
    // Enter passes over the score prompt to reach the rating prompt.
    k.pc.enter();
    line(k, slot);
    k.pc.type("x");
    k.run();
    EXPECT_EQ(k.pc.sound.tunes.size(), 1u);
    EXPECT_EQ(k.columnOf(22, kRatingPrompt), 1);
  }
}

// The handicap here is the single differential, score minus rating, times 0.96, with 40 as the
// upper limit. It is recomputed even if nothing was corrected, which the first case shows because
// the stored value starts out wrong.
TEST(CorrectRecords, CorrectedValuesAreStoredAsTypedWithTheHandicapRecomputed) {
  struct Case {
    const char* scoreSlot;
    const char* score;
    const char* ratingSlot;
    const char* rating;
    std::int16_t storedScore;
    float storedRating;
    float handicap;
  };
  // Halves round to the even number, so 85.5 and 86.5 both become 86 and give 16 x 0.96. A score
  // of 200 gives 130 x 0.96 = 124.8, which is held at 40. There is no such limit below: -3 gives
  // -73 x 0.96 = -70.08.
  const Case cases[] = {
      // Enter at both prompts still recomputes: 95 - 70 = 25.
      {"", "", "", "", 95, 70.0f, 25.0f * 0.96f},
      {"1", "85.5", "", "", 86, 70.0f, 16.0f * 0.96f},
      {"1", "86.5", "", "", 86, 70.0f, 16.0f * 0.96f},
      {"1", "200", "", "", 200, 70.0f, 40.0f},
      {"1", "-3", "", "", -3, 70.0f, -73.0f * 0.96f},
      {"", "", "1", "10", 95, 10.0f, 40.0f},
      {"1", "54", "1", "84", 54, 84.0f, -30.0f * 0.96f},
      // The differential saturates at the 16-bit limit.
      {"", "", "1", "1E30", 95, 1e30f, -32768.0f * 0.96f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("score ") + c.score + ", rating " + c.rating);
    KioskFixture k;
    startCorrecting(k);
    line(k, c.scoreSlot);
    // An empty slot is a bare Enter, after which no value and no confirmation are asked for.
    // Queuing them anyway would feed the next prompt.
    if (*c.scoreSlot) {
      line(k, c.score);
      line(k, "Y");
    }
    line(k, c.ratingSlot);
    if (*c.ratingSlot) {
      line(k, c.rating);
      line(k, "y");
    }
    k.pc.type("S");
    k.pc.escape();  // leaves the first screen
    k.run();
    EXPECT_EQ(k.columnOf(2, "M A N A G E R ' S    M E N U"), 26);
    // Starting from a copy of ACE and changing three fields makes the byte comparison cover the
    // rest too: the other slots, the date and BOB's record must be untouched.
    GolferRecord expected = kAce;
    expected.scores[0] = c.storedScore;
    expected.ratings[0] = Float32::of(c.storedRating);
    expected.handicap = Float32::of(c.handicap);
    EXPECT_EQ(k.readFile("ITEM.001"), testing::fileOf({kBob, expected}));
  }
}

TEST(CorrectRecords, CorrectionOfSlotThreeOfTwelve) {
  std::vector<std::pair<std::int16_t, float>> games;
  games.reserve(12);
  // The scores run from 80 to 91 except for slot 3, which holds 95. At 95 its differential of 25
  // falls outside the lowest ten, whose sum is 153; corrected to 85 it gives 15 and brings the sum
  // down to 148. A handicap that was not recomputed would therefore show.
  for (int i = 0; i < 12; ++i) games.push_back({static_cast<std::int16_t>(i == 2 ? 95 : 80 + i), 70.0f});
  const GolferRecord twelve = testing::withScores(testing::golfer("ACE"), games);
  const auto script = [&twelve](KioskFixture& k) {
    startCorrecting(k, twelve);
    line(k, "3");
    line(k, "85");
    line(k, "Y");
    // Enter at the rating prompt leaves the ratings alone and returns to the record menu.
    k.pc.enter();
  };
  KioskFixture k;
  script(k);
  k.run();  // ends at the record menu
  // ACE is record 2 in the file, although it comes first in the index.
  const GolferRecord r = testing::savedAfter(script, saveAtRecordMenu, 2);
  EXPECT_EQ(r.score(3), 85);
  EXPECT_EQ(r.totalScores, 12);
  // Differentials 10, 11, 15, 13, 14, 15 ... 21: the lowest ten sum to 148.
  EXPECT_EQ(r.handicap, Float32::of(148.0f / 10.0f * 0.96f));
  EXPECT_EQ(k.columnOf(11, "Score  3: 85 "), 6);
  // 148 / 10 x 0.96 = 14.208, shown with two decimals.
  EXPECT_EQ(k.columnOf(19, "Current Handicap is: 14.21"), 7);
  EXPECT_EQ(k.text(21, 7), "Press <S> to save this record as shown.");
}

// N, like a wrong answer once its notice is dismissed, asks for the value of the same slot again
// without asking for the slot number. Only the value confirmed with Y is kept, here 92.
TEST(CorrectRecords, ConfirmationAndRetyping) {
  const auto script = [](KioskFixture& k) {
    startCorrecting(k);
    line(k, "1");
    line(k, "99999");  // beyond 16 bits: typed again
    line(k, "90");
    line(k, "N");  // the same slot again
    line(k, "91");
    line(k, "maybe");
    k.pc.type("x");
    line(k, "92");
    line(k, "Y");
    k.pc.enter();
  };
  KioskFixture k;
  script(k);
  k.run();
  // The single tune comes from the answer maybe. Neither the number that is too large nor the N
  // plays one.
  EXPECT_EQ(k.pc.sound.tunes.size(), 1u);
  EXPECT_EQ(testing::savedAfter(script, saveAtRecordMenu, 2).score(1), 92);
}

// The refused 99999 pushes the dialogue further down the screen. The accepted value must still
// appear on row 21, with nothing of the retyping left on the rows below.
TEST(CorrectRecords, AValueTypedAgainIsShownWhereTheEntryBegan) {
  KioskFixture k;
  startCorrecting(k);
  line(k, "1");
  line(k, "99999");
  line(k, "90");
  k.run();  // ends at the confirmation
  EXPECT_EQ(k.text(21), "      Corrected Score is: 90");
  EXPECT_EQ(k.text(22), "      Is this correct (Y or N) ?");
  EXPECT_EQ(k.text(23), "");
  EXPECT_EQ(k.text(24), "");
}

TEST(CorrectRecords, NothingIsWrittenWithoutS) {
  KioskFixture k;
  startCorrecting(k);
  line(k, "1");
  line(k, "90");
  line(k, "Y");
  k.pc.enter();
  k.pc.escape();  // at the record menu: back to the first screen
  k.run();
  EXPECT_EQ(k.columnOf(8, " Press <Enter> to correct records "), 24);
  EXPECT_EQ(k.readFile("ITEM.001"), testing::fileOf({kBob, kAce}));
}

// A correction does not add a score. With no scores recorded, the typed 90 is dropped even after
// Y, slot 1 still shows 0, and saving writes back an identical record.
TEST(CorrectRecords, AGolferWithoutScoresKeepsTheRecord) {
  const GolferRecord none = testing::golfer("ACE");
  const auto script = [&none](KioskFixture& k) {
    startCorrecting(k, none);
    line(k, "1");
    line(k, "90");
    line(k, "Y");
    k.pc.enter();
  };
  KioskFixture k;
  script(k);
  k.run();
  EXPECT_EQ(testing::savedAfter(script, saveAtRecordMenu, 2), none);
  EXPECT_EQ(k.columnOf(9, "Score  1: 0 "), 6);
}

// After a failed save the corrected 90 must still be on screen with the record menu, so that S can
// be pressed again without retyping.
TEST(CorrectRecords, AFailedSaveIsToldAndTheRecordStaysOnScreen) {
  for (const bool dismissed : {false, true}) {
    SCOPED_TRACE(dismissed ? "after the message" : "the message");
    KioskFixture k;
    startCorrecting(k);
    line(k, "1");
    line(k, "90");
    line(k, "Y");
    k.pc.enter();
    // The keys are only queued so far, so the failure is in force for the whole run. It strikes at
    // S, since nothing before that writes to the file.
    k.files.probe.failWrite = true;
    k.pc.type("S");
    if (dismissed) k.pc.type("x");
    k.run();
    if (!dismissed) {
      EXPECT_TRUE(k.screenShows("The record could not be saved:"));
    } else {
      EXPECT_EQ(k.text(21, 7), "Press <S> to save this record as shown.");
      EXPECT_EQ(k.columnOf(9, "Score  1: 90 "), 6);
    }
    EXPECT_EQ(k.readFile("ITEM.001"), testing::fileOf({kBob, kAce}));
  }
}

}  // namespace
}  // namespace kiosk
