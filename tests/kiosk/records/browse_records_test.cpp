/*
 * Plays scripted keys through the whole kiosk program and checks the record browse by what is left
 * on the screen, in the golfer file and at the printer. Keys are queued first and run() then plays
 * them, so the checks see the screen at which the keys ran out. For that reason many cases come in
 * pairs: one script stops at a notice, another dismisses it and shows where the browse goes on.
 * Golfers and the manager reach the same browse by different keys, and only the manager may print,
 * mark, unmark or change.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/kiosk/kiosk_fixture.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using platform::keys::Nav;
using testing::golfer;
using testing::KioskFixture;

const platform::KeyEvent kManager = keys::ctrlAlt('m');
const platform::KeyEvent kPgDn = keys::navigation(Nav::PgDn);
const platform::KeyEvent kPgUp = keys::navigation(Nav::PgUp);

// Three golfers stored so that file order is not password order.
std::vector<GolferRecord> threeGolfers() {
  // The browse order is "1", BAT, CAT, which are records 2, 3 and 1 of the file. Position and
  // record number differ for all three, so code that mixes them up touches the wrong golfer.
  return {golfer("CAT", "CHARLIE"), golfer("1", "ONE"), golfer("BAT", "BRAVO")};
}

// The last name on the record sheet, without its filling blanks.
std::string lastNameShown(const KioskFixture& k) {
  // Offset 37 is screen column 38. The field's label is part of the result, so callers compare
  // with " (2) Last Name : ONE" and not with the bare name.
  std::string name = k.row(5).substr(37, 35);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

void openBrowseAsGolfer(KioskFixture& k) {
  k.pc.type("2");
  k.pc.type("3");
}

// The manager's key combination comes first and changes what the following menu key leads to.
void openBrowseAsManager(KioskFixture& k) {
  k.pc.press(kManager);
  k.pc.type("2");
}

TEST(BrowseRecords, StepsThroughPasswordOrderAndWrapsAround) {
  struct Case {
    std::vector<platform::KeyEvent> moves;
    const char* position;
    const char* lastName;
  };
  // Three steps forward from position 1 come back to it, and one step back goes to position 3.
  const Case cases[] = {
      {{}, " Record Number:  1 of  3 ", "ONE"},
      {{kPgDn}, " Record Number:  2 of  3 ", "BRAVO"},
      {{kPgDn, kPgDn}, " Record Number:  3 of  3 ", "CHARLIE"},
      {{kPgDn, kPgDn, kPgDn}, " Record Number:  1 of  3 ", "ONE"},
      {{kPgUp}, " Record Number:  3 of  3 ", "CHARLIE"},
      {{kPgUp, kPgUp}, " Record Number:  2 of  3 ", "BRAVO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    KioskFixture k;
    k.writeGolfers(threeGolfers());
    openBrowseAsGolfer(k);
    for (const auto& move : c.moves) k.pc.press(move);
    k.run();
    EXPECT_EQ(k.columnOf(2, "     B R O W S E   R E C O R D S     "), 22);
    EXPECT_EQ(k.columnOf(4, c.position), 28);
    // Colours are indexed from 0 while columnOf counts from 1: index 27 is column 28, the first
    // cell of the position text.
    EXPECT_EQ(k.pc.colours(4)[27], 'e');
    EXPECT_EQ(lastNameShown(k), std::string(" (2) Last Name : ") + c.lastName);
    EXPECT_EQ(k.columnOf(21, " Press <PgUp> for Previous or <PgDn> for Next record "), 14);
    EXPECT_EQ(k.columnOf(23, " Press <Esc> to quit "), 30);
  }
}

// With one record the next and the previous golfer are both the record shown, so wrapping must
// lead back to position 1 in either direction.
TEST(BrowseRecords, ASingleRecordStaysOnBothKeys) {
  for (const auto& move : {kPgDn, kPgUp}) {
    KioskFixture k;
    k.writeGolfers({golfer("SOLO", "ALONE")});
    openBrowseAsGolfer(k);
    k.pc.press(move);
    k.pc.press(move);
    k.run();
    EXPECT_EQ(k.columnOf(4, " Record Number:  1 of  1 "), 28);
    EXPECT_EQ(lastNameShown(k), " (2) Last Name : ALONE");
  }
}

// Goes back from position 1 to 32767 and forward again. One more than 32767 no longer fits a
// signed 16-bit number, so the wrap has to happen before the position grows past it.
TEST(BrowseRecords, AFullFileWrapsFromItsLastPositionToTheFirst) {
  KioskFixture k;
  std::string bytes;
  for (int i = 0; i < DataFile::kMaxRecords; ++i) {
    char password[9];
    // The zero padding makes password order equal to file order, so P00000 with the name FIRST is
    // at position 1.
    std::snprintf(password, sizeof password, "P%05d", i);
    bytes += testing::bytesOf(golfer(password, i == 0 ? "FIRST" : "OTHER"));
  }
  k.writeFile("ITEM.001", bytes);
  openBrowseAsGolfer(k);
  k.pc.press(kPgUp);
  k.pc.press(kPgDn);
  k.run();
  // The text is centred: four more characters than in " 1 of  3 " start it two columns further
  // left.
  EXPECT_EQ(k.columnOf(4, " Record Number:  1 of  32767 "), 26);
  EXPECT_EQ(lastNameShown(k), " (2) Last Name : FIRST");
}

TEST(BrowseRecords, GolfersNeverSeeAPasswordTheManagerDoes) {
  for (int steps = 0; steps < 3; ++steps) {
    KioskFixture k;
    k.writeGolfers(threeGolfers());
    openBrowseAsGolfer(k);
    for (int i = 0; i < steps; ++i) k.pc.press(kPgDn);
    k.run();
    EXPECT_EQ(k.row(5).substr(6, 28), " (1) Password   :           ");
    // The third password, "1", is left out of the search because that digit also appears in the
    // labels and the position.
    for (const char* password : {"CAT", "BAT"}) EXPECT_FALSE(k.screenShows(password));
    EXPECT_EQ(k.text(22), "");
  }
  // The same place in the browse for the manager: BAT is readable and the line of function keys
  // appears, which golfers do not get.
  KioskFixture k;
  k.writeGolfers(threeGolfers());
  openBrowseAsManager(k);
  k.pc.press(kPgDn);
  k.run();
  EXPECT_EQ(k.row(5).substr(6, 26), " (1) Password   : BAT     ");
  EXPECT_EQ(lastNameShown(k), " (2) Last Name : BRAVO");
  EXPECT_EQ(k.columnOf(22, " Press <P> to Print, <M> to Mark, <U> to Unmark, <C> to Change "), 9);
  EXPECT_EQ(k.pc.colours(22)[8], 'a');
}

// The four functions are tried in small and capital letters. The first script stops at the notice
// and shows that neither the file nor the printer was touched.
TEST(BrowseRecords, GolfersAreRefusedTheManagersKeysAndStayOnTheRecord) {
  for (const char* key : {"p", "M", "u", "c"}) {
    SCOPED_TRACE(key);
    KioskFixture k;
    k.writeGolfers(threeGolfers());
    const std::string before = k.readFile("ITEM.001");
    openBrowseAsGolfer(k);
    k.pc.press(kPgDn);
    k.pc.type(key);
    k.run();
    EXPECT_EQ(k.columnOf(22, " Only Course Manager allowed this function ! "), 18);
    EXPECT_EQ(k.readFile("ITEM.001"), before);
    EXPECT_TRUE(k.pc.printer.bytes.empty());

    KioskFixture after;
    after.writeGolfers(threeGolfers());
    openBrowseAsGolfer(after);
    after.pc.press(kPgDn);
    after.pc.type(key);
    after.pc.type("x");  // dismisses the notice
    after.run();
    EXPECT_EQ(after.columnOf(4, " Record Number:  2 of  3 "), 28);
    EXPECT_EQ(lastNameShown(after), " (2) Last Name : BRAVO");
    // The dismissing "x" is used up by the notice. Taken as a browse key it would have brought up
    // another notice on this row.
    EXPECT_EQ(after.text(22), "");
  }
}

// Tries a letter without a function and then a function key, which carries no character at all.
TEST(BrowseRecords, OtherKeysGiveNoticeOneAndTheBrowseStays) {
  KioskFixture k;
  k.writeGolfers(threeGolfers());
  openBrowseAsManager(k);
  k.pc.press(kPgDn);
  k.pc.type("z");
  k.run();
  EXPECT_EQ(k.columnOf(22, " You must enter the correct information ! "), 20);

  KioskFixture again;
  again.writeGolfers(threeGolfers());
  openBrowseAsManager(again);
  again.pc.press(kPgDn);
  again.pc.press(keys::function(1));
  again.pc.type("x");
  again.run();
  EXPECT_EQ(again.columnOf(4, " Record Number:  2 of  3 "), 28);
  EXPECT_EQ(lastNameShown(again), " (2) Last Name : BRAVO");
}

TEST(BrowseRecords, PrintingWithoutAPrinterGivesNoticeSeven) {
  auto settings = testing::demoSettings();
  settings.printerAttached = 'N';
  KioskFixture k(settings);
  k.writeGolfers(threeGolfers());
  // It has to be the manager, since a golfer's "p" is refused before the printer matters.
  openBrowseAsManager(k);
  k.pc.type("p");
  k.run();
  EXPECT_EQ(k.columnOf(22, " There is NO PRINTER connected to your system ! "), 17);
  EXPECT_TRUE(k.pc.printer.bytes.empty());
}

// BAT is at browse position 2 but is record 3 of the file. Marking by position would hit record 2,
// which is why all three records are checked.
TEST(BrowseRecords, TheManagerMarksAndUnmarksTheRecordShownAtOnce) {
  KioskFixture k;
  k.writeGolfers(threeGolfers());
  openBrowseAsManager(k);
  k.pc.press(kPgDn);  // BAT, record 3 of the file
  k.pc.type("m");
  k.run();
  EXPECT_TRUE(k.storedRecord(3).marked());
  EXPECT_FALSE(k.storedRecord(1).marked());
  EXPECT_FALSE(k.storedRecord(2).marked());
  EXPECT_EQ(k.columnOf(22, " Record is now  MARKED  for deletion ! "), 21);
  EXPECT_EQ(k.columnOf(23, "   Press any key to continue.   "), 25);
  EXPECT_EQ(k.pc.colours(22)[20], 'b');
  EXPECT_EQ(lastNameShown(k), " (2) Last Name : BRAVO");

  // The mark is the only change to the record, and "U" takes it off again.
  GolferRecord expected = threeGolfers()[2];
  expected.deleteMark.set("*");
  EXPECT_EQ(k.storedRecord(3), expected);

  KioskFixture k2;
  k2.writeGolfers(threeGolfers());
  openBrowseAsManager(k2);
  k2.pc.press(kPgDn);
  k2.pc.type("m");
  // Dismisses the notice about the mark; without it the "u" would be spent on that.
  k2.pc.type("x");
  k2.pc.type("u");
  k2.run();
  EXPECT_EQ(k2.columnOf(22, " Record is now  UNMARKED  for deletion ! "), 20);
  EXPECT_EQ(k2.storedRecord(3), threeGolfers()[2]);
}

// The step after the mark must show position 3. Had the browse started again from the first
// golfer, it would show position 2.
TEST(BrowseRecords, AfterMarkingTheBrowseGoesOnFromTheSameGolfer) {
  KioskFixture k;
  k.writeGolfers(threeGolfers());
  openBrowseAsManager(k);
  k.pc.press(kPgDn);
  k.pc.type("m");
  k.pc.type("x");
  k.pc.press(kPgDn);
  k.run();
  EXPECT_EQ(k.columnOf(4, " Record Number:  3 of  3 "), 28);
  EXPECT_EQ(lastNameShown(k), " (2) Last Name : CHARLIE");
  EXPECT_TRUE(k.storedRecord(3).marked());
}

// Which of the two comes first is left open. The test asks that the names differ, that exactly one
// record is marked, and that it is the one whose name was on the screen.
TEST(BrowseRecords, EveryRecordIsReachedEvenWithTwoOfOnePassword) {
  // Written by another tool: two golfers share a password. Marking the
  // second marks that one, not the first.
  KioskFixture k;
  k.writeGolfers({golfer("SAME", "FIRST"), golfer("SAME", "SECOND")});
  openBrowseAsManager(k);
  k.run();
  const std::string first = lastNameShown(k);

  KioskFixture k2;
  k2.writeGolfers({golfer("SAME", "FIRST"), golfer("SAME", "SECOND")});
  openBrowseAsManager(k2);
  k2.pc.press(kPgDn);
  k2.pc.type("m");
  k2.run();
  const std::string second = lastNameShown(k2);
  EXPECT_NE(first, second);
  const bool firstMarked = k2.storedRecord(1).marked();
  EXPECT_NE(firstMarked, k2.storedRecord(2).marked());
  EXPECT_EQ(second, firstMarked ? " (2) Last Name : FIRST" : " (2) Last Name : SECOND");
}

// A correction saved from the browse rebuilds the index; the browse then
// starts again from the first golfer. One left without saving goes on
// from the same golfer.
TEST(BrowseRecords, ASavedCorrectionStartsTheBrowseAgainFromTheFirst) {
  // Both scripts go to position 3 first, so that a fresh start (1) and a continued browse (3) can
  // be told apart.
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "saved" : "left unsaved");
    KioskFixture k;
    k.writeGolfers(threeGolfers());
    openBrowseAsManager(k);
    k.pc.press(kPgDn);
    k.pc.press(kPgDn);
    k.pc.type("C");
    if (save) {
      k.pc.enter();  // the first screen of the corrections
      // CAT is the golfer at position 3, so the correction is made to the record the browse stands
      // on.
      k.pc.type("cat");
      k.pc.enter();
      k.pc.type("x");  // starts a correction pass
      k.pc.enter();    // no score slot
      k.pc.enter();    // no rating slot
      k.pc.type("S");
    }
    k.pc.escape();  // leaves the corrections from their first screen
    k.run();
    EXPECT_EQ(k.columnOf(4, save ? " Record Number:  1 of  3 " : " Record Number:  3 of  3 "), 28);
  }
}

}  // namespace
}  // namespace kiosk
