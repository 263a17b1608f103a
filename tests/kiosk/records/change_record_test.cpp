/*
 * Runs the screen on which a golfer, or the manager, changes a stored record, and compares the
 * whole golfer file afterwards. A visit goes from the login by password to the field menu, through
 * any number of field entries to the save prompt; changes are held in memory until "S" is pressed
 * there. Keys are queued before run() plays them, so a script shows the screen at which it stops.
 * The toTheEnd loops use this: the first pass stops at a notice, the second dismisses it and
 * follows what comes after.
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
const GolferRecord kBob = testing::golfer("BOB", "BROWN");
const GolferRecord kAce = testing::withScores(testing::golfer("ACE", "ARCHER"), {{80, 70.0f}});

// Leaves the script at the field menu with ACE logged in; nothing is played until the test calls
// run().
void logInAce(KioskFixture& k) {
  k.writeGolfers({kBob, kAce});
  testing::playerChangesRecord(k, "ace");
}

// Enter at the field menu, then a key at the save prompt.
void saveWith(KioskFixture& k, std::string_view key) {
  k.pc.enter();
  k.pc.type(key);
}

// A player does not see the password even on the own record: the field is blank where the
// manager's view shows it.
TEST(ChangeRecord, LoginFindsThePasswordTypedInSmallLettersAndHidesIt) {
  KioskFixture k;
  logInAce(k);
  k.run();
  EXPECT_EQ(k.columnOf(2, "     C H A N G E   R E C O R D S     "), 22);
  EXPECT_EQ(k.text(5, 7).substr(0, 28), " (1) Password   :           ");
  EXPECT_EQ(k.columnOf(5, " (2) Last Name : ARCHER "), 38);
  EXPECT_EQ(k.columnOf(21, " Enter the number of the field to change or <7> to add scores: ? "), 7);
  EXPECT_EQ(k.columnOf(22, " Press <Enter> to continue... "), 26);
  EXPECT_EQ(k.columnOf(23, " NOTE - Fields <3>, <5> & <6> cannot be changed ! "), 16);
  EXPECT_EQ(k.pc.colours(23)[15], 'c');
}

// An unknown password leads back to the login. An empty one gives a notice too, but then leaves
// for the player's menu.
TEST(ChangeRecord, UnknownPasswordAsksAgainAndAnEmptyOneLeaves) {
  for (const bool toTheEnd : {false, true}) {
    KioskFixture k;
    k.writeGolfers({kBob, kAce});
    testing::playerChangesRecord(k, "zed");
    if (toTheEnd) {
      k.pc.type("x");
      k.pc.enter();  // empty password at the login shown again
      k.pc.type("x");
    }
    k.run();
    if (!toTheEnd) {
      EXPECT_EQ(k.columnOf(22, " Your  Password  was not found !  Try again. "), 18);
    } else {
      // One tune for the unknown password and one for the empty one.
      EXPECT_EQ(k.pc.sound.tunes.size(), 2u);
      EXPECT_EQ(k.columnOf(2, "P L A Y E R ' S   M E N U"), 28);
    }
  }
}

// Another golfer's password, or the golfer's own, is taken: notice 2, and
// the golfer who logged in stays in memory and is the one saved.
TEST(ChangeRecord, TakenPasswordKeepsTheLoggedInGolfer) {
  // The lookup for a taken password must not replace the record in memory. If typing BOB loaded
  // that golfer, the save that follows would write NEWMAN into the wrong record.
  for (const char* taken : {"BOB", "ACE"}) {
    SCOPED_TRACE(taken);
    for (const bool toTheEnd : {false, true}) {
      KioskFixture k;
      logInAce(k);
      line(k, "1");
      line(k, taken);
      if (toTheEnd) {
        k.pc.type("x");
        line(k, "2");
        line(k, "NEWMAN");
        saveWith(k, "S");
      }
      k.run();
      if (!toTheEnd) {
        EXPECT_EQ(k.columnOf(22, " You MUST enter a proper password ! "), 23);
        EXPECT_EQ(k.columnOf(5, " (2) Last Name : ARCHER "), 38);
      } else {
        GolferRecord expected = kAce;
        expected.lastName.set("NEWMAN");
        // Comparing the complete file also shows that BOB's record is unchanged and that ACE kept
        // the old password.
        EXPECT_EQ(k.readFile("ITEM.001"), testing::fileOf({kBob, expected}));
      }
    }
  }
}

TEST(ChangeRecord, NewPasswordIsSavedAndIndexed) {
  KioskFixture k;
  logInAce(k);
  line(k, "1");
  // Nine characters for a field of eight: the entry beeps, is dismissed with a key and can be
  // typed again. Small letters are then stored as capitals.
  line(k, "ABCDEFGHI");  // one too many
  k.pc.type("x");
  line(k, "zed");
  saveWith(k, "s");
  k.run();
  EXPECT_GE(k.pc.sound.beeps, 1);
  GolferRecord expected = kAce;
  expected.password.set("ZED");
  EXPECT_EQ(k.readFile("ITEM.001"), testing::fileOf({kBob, expected}));
  EXPECT_FALSE(k.state.index.findPassword("ACE"));
  EXPECT_EQ(k.state.index.findPassword("ZED"), 2);
  // ACE stood first in the index as record 2. With the password ZED that record moves behind BOB,
  // so the save must put the index in order again and not just replace the text.
  EXPECT_EQ(k.state.index.entry(1).recordNumber, 1);  // BOB before ZED
}

// Both Esc and a wrong key give up the change and return to the menu; the wrong key also gives a
// notice. Only "S", in either case, writes the file.
TEST(ChangeRecord, SavePromptKeys) {
  struct Case {
    const char* name;
    platform::KeyEvent key;
    bool saved;
    int notices;
  };
  const Case cases[] = {
      {"S", platform::keys::character('S'), true, 0},
      {"s", platform::keys::character('s'), true, 0},
      {"Esc", platform::keys::escape(), false, 0},
      {"X", platform::keys::character('X'), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KioskFixture k;
    logInAce(k);
    line(k, "4");
    line(k, "SAMMY");
    line(k, "9");  // any other choice leads to the save prompt
    k.pc.press(c.key);
    // Sent only when a notice is up, as otherwise the key would go to the menu behind it.
    if (c.notices) k.pc.type("x");
    k.run();
    EXPECT_EQ(k.columnOf(2, "P L A Y E R ' S   M E N U"), 28);
    EXPECT_EQ(static_cast<int>(k.pc.sound.tunes.size()), c.notices);
    GolferRecord expected = kAce;
    if (c.saved) expected.firstName.set("SAMMY");
    EXPECT_EQ(k.readFile("ITEM.001"), testing::fileOf({kBob, expected}));
  }
}

// Refused fields and empty new entries go back to the login, and the
// changes made before in the visit are dropped.
TEST(ChangeRecord, RefusalsGoBackToTheLogin) {
  struct Case {
    const char* choice;
    // Null means that the choice is refused before a field opens. An empty string means that the
    // field opens and receives Enter alone.
    const char* entry;  // typed into the field, if one is opened
    const char* notice;
    int column;
  };
  const Case cases[] = {
      {"3", nullptr, " Only Course Manager allowed this function ! ", 18},
      {"5", nullptr, " Changes to this area are not allowed ! ", 21},
      {"6", nullptr, " Changes to this area are not allowed ! ", 21},
      {"1", "", " You MUST enter a proper password ! ", 23},
      {"2", "", " You must enter the correct information ! ", 20},
      {"4", "", " You must enter the correct information ! ", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("field ") + c.choice);
    for (const bool toTheEnd : {false, true}) {
      KioskFixture k;
      logInAce(k);
      // A valid change made before the refusal. It is what the second pass looks for: after a new
      // login and a save, the file must still hold ARCHER.
      line(k, "2");
      line(k, "NEWMAN");
      line(k, c.choice);
      if (c.entry) line(k, c.entry);
      if (toTheEnd) {
        k.pc.type("x");
        line(k, "ACE");
        saveWith(k, "S");
      }
      k.run();
      if (!toTheEnd) {
        EXPECT_EQ(k.columnOf(22, c.notice), c.column);
      } else {
        EXPECT_EQ(k.readFile("ITEM.001"), testing::fileOf({kBob, kAce}));
      }
    }
  }
}

// The date is refused to a player but open to the manager. Unlike the password and the names it
// may be left empty, and is then stored as ten blanks.
TEST(ChangeRecord, TheManagerChangesTheDate) {
  // Shared by two runs: the first stops at the save prompt to check the screen, the second adds
  // "S" and reads back record 2.
  const auto script = [](KioskFixture& k) {
    k.writeGolfers({kBob, kAce});
    k.pc.press(testing::kManagerKeys);
    k.pc.type("3");
    line(k, "ACE");
    line(k, "3");
    line(k, "12-31-19999");  // eleven characters
    k.pc.type("x");
    k.pc.enter();  // an empty date
    // Enter at the field menu, with no choice made, goes on to the save prompt.
    k.pc.enter();
  };
  KioskFixture k;
  script(k);
  k.run();  // ends at the save prompt
  EXPECT_EQ(k.columnOf(5, " (1) Password   : ACE      "), 7);
  EXPECT_EQ(k.text(6, 7).substr(0, 28), " (3) Date       :           ");
  EXPECT_EQ(k.columnOf(21, " Press <S> to save this record as shown. "), 20);
  EXPECT_EQ(k.columnOf(22, " Press <Esc> to quit without saving changes. "), 18);
  EXPECT_GE(k.pc.sound.beeps, 1);
  const auto save = [](KioskFixture& s) { s.pc.type("S"); };
  const GolferRecord saved = testing::savedAfter(script, save, 2);
  EXPECT_EQ(saved.startDate.view(), "          ");
}

TEST(ChangeRecord, AFailedSaveIsToldAndTheChangesStayOnScreen) {
  for (const bool dismissed : {false, true}) {
    SCOPED_TRACE(dismissed ? "after the message" : "the message");
    KioskFixture k;
    logInAce(k);
    line(k, "2");
    line(k, "NEWMAN");
    // Set before run(), so the save meets the failure when the queued keys are played. The golfers
    // were already written by logInAce.
    k.files.probe.failWrite = true;
    saveWith(k, "S");
    if (dismissed) k.pc.type("x");
    k.run();
    if (!dismissed) {
      EXPECT_TRUE(k.screenShows("The record could not be saved:"));
      EXPECT_TRUE(k.screenShows("Read-only file system"));
    } else {
      // Back at the field menu, not at the login: a failed save keeps NEWMAN in memory, in
      // contrast to a refused field, which drops the changes.
      EXPECT_EQ(k.columnOf(21, " Enter the number of the field to change or <7> to add scores: ? "), 7);
      EXPECT_EQ(k.columnOf(5, " (2) Last Name : NEWMAN "), 38);
      EXPECT_EQ(k.columnOf(2, "C H A N G E"), 27);
    }
    // In both passes the file still holds the old records, so the failed save has left nothing
    // half written.
    EXPECT_EQ(k.readFile("ITEM.001"), testing::fileOf({kBob, kAce}));
  }
}

}  // namespace
}  // namespace kiosk
