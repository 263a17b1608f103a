/*
 * Drives the purge by keys on a headless kiosk and checks the files it leaves and the rows it
 * shows. A test writes golfer records to ITEM.001, queues its keys, and only then calls run;
 * folder, index and screen are looked at afterwards. Kept records are expected back in ITEM.001 in
 * password order, and marked ones as text lines at the end of ITEM.099. The expected bytes come
 * from small helpers that join records or lines in the order given, so the order of their
 * arguments is part of what is checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kiosk/kiosk_fixture.h"
#include "kiosk/data/removed_records.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using testing::bytesOf;
using testing::golfer;
using testing::KioskFixture;

const platform::KeyEvent kManager = keys::ctrlAlt('m');

// The "*" in deleteMark is what makes a record one to purge. Fields not set here keep what
// golfer() gives them, and plainLine spells some of those out, so the two must agree.
GolferRecord numbered(std::string_view password, std::string_view lastName, int card, bool marked = false) {
  GolferRecord g = golfer(password, lastName);
  g.cardNumber = static_cast<std::int16_t>(card);
  if (marked) g.deleteMark.set("*");
  return g;
}

// Nothing is sorted here: the same helper gives the stored order for a test's input and the
// demanded order for its result.
std::string filesOf(const std::vector<GolferRecord>& golfers) {
  std::string bytes;
  for (const GolferRecord& g : golfers) bytes += bytesOf(g);
  return bytes;
}

// This only queues the keys. The caller still has to call run, and may queue further keys before
// that.
void purge(KioskFixture& k) {
  k.pc.press(kManager);
  k.pc.type("8");
  k.pc.enter();
}

// The text of a work-box row from a column on, up to the box's edge.
std::string inBox(const KioskFixture& k, int row, int column) {
  // Columns count from 1 and the string from 0. For column 28 this takes 48 characters from offset
  // 27, which are columns 28 to 75.
  std::string t = k.row(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(76 - column));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// A message on the prompt rows 21 and 22, as one line.
std::string problemShown(const KioskFixture& k) {
  // A blank row comes out empty: the first erase removes everything, and in the second npos + 1
  // wraps to 0. A message that runs over both rows is thus joined by a single space.
  auto trimmed = [](std::string t) {
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  };
  return trimmed(k.row(21)) + " " + trimmed(k.row(22));
}

bool exists(const KioskFixture& k, const char* name) { return std::filesystem::exists(k.folder / name); }

// A golfer with no scores, as the removed-records file holds him.
std::string plainLine(const std::string& password, const std::string& lastName, int card) {
  // The last two zeros are the number of scores and the handicap. Twenty pairs of score and rating
  // follow, written out even when unused.
  std::string line =
      "\"" + password + "\",\"07-04-1990\",\"" + lastName + "\",\"SAM\"," + std::to_string(card) + ",\"*\",0,0";
  for (int k = 0; k < 20; ++k) line += ",0,0";
  return line + "\r\n";
}

TEST(PurgeMarkedRecords, TheWarningScreenWaitsForEnterAndEscChangesNothing) {
  KioskFixture k;
  k.writeGolfers({numbered("A1", "ABLE", 2, true)});
  k.pc.press(kManager);
  k.pc.type("8");
  // With no Enter or Esc after it, the run ends with the warning still on the screen, which is
  // what the checks below read.
  k.pc.type("x");  // ignored
  k.run();
  EXPECT_EQ(k.columnOf(2, "    D E L E T I N G   R E C O R D S    "), 21);
  EXPECT_EQ(k.columnOf(7, " >>> W A R N I N G <<< "), 29);
  EXPECT_EQ(k.columnOf(10, "   This procedure searches the GOLF.DAT file  "), 18);
  EXPECT_EQ(k.columnOf(11, " removing all records marked for deletion.    "), 18);
  EXPECT_EQ(k.columnOf(12, "   These removed records are then added to a  "), 18);
  EXPECT_EQ(k.columnOf(13, " sequential file named GOLF.DEL.              "), 18);
  EXPECT_EQ(k.columnOf(16, "  Press <Enter> to delete the marked file(s)  "), 18);
  EXPECT_EQ(k.columnOf(17, " Press <Esc> to Quit "), 30);
  // Here the index counts from 0 while columnOf counts from 1, so [28] is the first character of
  // the text found at column 29.
  EXPECT_EQ(k.pc.colours(7)[28], 'c');
  EXPECT_EQ(k.pc.colours(16)[17], 'e');
  EXPECT_EQ(k.pc.colours(17)[29], 'd');

  KioskFixture esc;
  esc.writeGolfers({numbered("A1", "ABLE", 2, true)});
  const std::string before = esc.readFile("ITEM.001");
  esc.pc.press(kManager);
  esc.pc.type("8");
  esc.pc.escape();
  esc.run();
  EXPECT_TRUE(esc.screenShows("M A N A G E R"));
  EXPECT_EQ(esc.readFile("ITEM.001"), before);
  // Esc leaves before the purge has made either of its output files.
  EXPECT_FALSE(exists(esc, "ITEM.099"));
  EXPECT_FALSE(exists(esc, "ITEM.002"));
}

TEST(PurgeMarkedRecords, RemovesTheMarkedAndKeepsTheRestInPasswordOrder) {
  // In password order A1 B2 C3 D4 E5; the second and fourth are marked.
  const GolferRecord a = numbered("A1", "ABLE", 4);
  const GolferRecord b = numbered("B2", "BAKER", 6, true);
  const GolferRecord c = numbered("C3", "CHARLIE", 2);
  const GolferRecord d = numbered("D4", "DOG", 5, true);
  const GolferRecord e = numbered("E5", "EASY", 3);
  KioskFixture k;
  // The stored order differs from the password order, so a purge that merely copied the file would
  // fail the comparison below.
  k.writeGolfers({c, e, a, d, b});
  purge(k);
  k.run();

  EXPECT_EQ(k.readFile("ITEM.001"), filesOf({a, c, e}));
  // D4 is stored before B2, yet its line comes second: the removed lines follow password order
  // too.
  EXPECT_EQ(k.readFile("ITEM.099"), plainLine("B2", "BAKER", 6) + plainLine("D4", "DOG", 5));
  EXPECT_FALSE(exists(k, "ITEM.002"));
  EXPECT_FALSE(exists(k, "ITEM.050"));
  EXPECT_EQ(k.state.index.recordCount(), 3);
  // The index left by the purge is the one the new file gives.
  std::vector<IndexEntry> left;
  // The entries have to be copied first, since rebuildIndex makes the index anew from the file and
  // the purge's own version would be gone.
  for (int p = 1; p <= 3; ++p) left.push_back(k.state.index.entry(p));
  ASSERT_TRUE(k.state.index.rebuildIndex());
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(left[static_cast<std::size_t>(p - 1)], k.state.index.entry(p)) << p;
  // C3 was record 1 of the old file and is record 2 of the new one, so an index still holding the
  // old numbers shows up here.
  EXPECT_EQ(left[1].recordNumber, 2);
  EXPECT_EQ(left[1].password.trimmed(), "C3");

  EXPECT_EQ(k.columnOf(2, "      D E L E T I N G   D A T A      "), 22);
  // The counter stands at the last record checked, and marked records count as well: five were
  // stored.
  EXPECT_EQ(inBox(k, 8, 28), "Checking Record Number:  5");
  EXPECT_EQ(k.pc.colours(8)[27], 'e');
  EXPECT_EQ(inBox(k, 10, 24), "Putting 2 record(s) in ITEM.099");
  EXPECT_EQ(k.pc.colours(10)[23], 'a');
  EXPECT_EQ(inBox(k, 12, 24), "ITEM.001 now contains 3 record(s)");
  EXPECT_EQ(k.pc.colours(12)[23], 'b');
  EXPECT_EQ(inBox(k, 18, 20), " 3 records have been sorted and indexed.");
  EXPECT_EQ(k.columnOf(23, " Press any key to continue ... "), 25);
}

TEST(PurgeMarkedRecords, TheCounterLineChangesItsWordingOnceARecordIsRemoved) {
  KioskFixture k;
  k.writeGolfers({numbered("A1", "ABLE", 2)});
  purge(k);
  k.run();
  // With nothing removed the wording is "records"; the test above, with two removed, sees
  // "record(s)".
  EXPECT_EQ(inBox(k, 10, 24), "Putting 0 records in ITEM.099");
  EXPECT_EQ(inBox(k, 12, 24), "ITEM.001 now contains 1 record(s)");
}

TEST(PurgeMarkedRecords, RemovedLinesCarryEveryScoreInTheFileNumberForms) {
  GolferRecord three = numbered("PAR3", "O'BRIEN", 7, true);
  three.totalScores = 3;
  // The number forms at stake: 0.48 loses its leading zero, 71.0 is written as 71, and a negative
  // handicap or card number keeps its sign.
  three.handicap = Float32::of(0.48f);
  const std::int16_t scores[] = {85, 90, 78};
  const float ratings[] = {70.3f, 71.0f, 69.5f};
  for (int i = 0; i < 3; ++i) {
    three.scores[static_cast<std::size_t>(i)] = scores[i];
    three.ratings[static_cast<std::size_t>(i)] = Float32::of(ratings[i]);
  }
  // The new score and rating get no pair of their own in the line: it holds the three scores and
  // 17 zero pairs, twenty in all.
  three.newScore = 78;
  three.newRating = Float32::of(69.5f);
  GolferRecord low = numbered("LOW", "LOWE", -2, true);
  low.totalScores = 1;
  low.handicap = Float32::of(-1.92f);
  low.scores[0] = 70;
  low.ratings[0] = Float32::of(72.1f);
  std::string zeros;
  for (int k = 0; k < 17; ++k) zeros += ",0,0";

  EXPECT_EQ(removedRecordLine(three),
            "\"PAR3\",\"07-04-1990\",\"O'BRIEN\",\"SAM\",7,\"*\",3,.48,85,70.3,90,71,78,69.5" + zeros + "\r\n");
  // One score, the 17 pairs of zeros and the two more written out here again make twenty pairs.
  EXPECT_EQ(removedRecordLine(low),
            "\"LOW\",\"07-04-1990\",\"LOWE\",\"SAM\",-2,\"*\",1,-1.92,70,72.1" + zeros + ",0,0,0,0\r\n");

  KioskFixture k;
  k.writeGolfers({three, numbered("KEEP", "KEPT", 3), low});
  purge(k);
  k.run();
  // LOW comes first by password although PAR3 is stored first.
  EXPECT_EQ(k.readFile("ITEM.099"), removedRecordLine(low) + removedRecordLine(three));
}

TEST(PurgeMarkedRecords, TwoPurgesInARowAppendOnlyTheNewlyMarked) {
  const GolferRecord a = numbered("A1", "ABLE", 2, true);
  const GolferRecord b = numbered("B2", "BAKER", 3);
  const GolferRecord c = numbered("C3", "CHARLIE", 4);
  KioskFixture k;
  k.writeGolfers({c, b, a});
  purge(k);
  k.pc.type("x");  // back to the menu
  k.pc.type("2");  // the browse: mark the first golfer left, B2
  k.pc.type("m");
  k.pc.type("x");
  k.pc.escape();
  k.pc.type("8");
  k.pc.enter();
  k.run();
  // A1 appears once: the second purge adds its line after the earlier one and does not write the
  // earlier one again.
  EXPECT_EQ(k.readFile("ITEM.099"), plainLine("A1", "ABLE", 2) + plainLine("B2", "BAKER", 3));
  EXPECT_EQ(k.readFile("ITEM.001"), filesOf({c}));
  EXPECT_EQ(inBox(k, 12, 24), "ITEM.001 now contains 1 record(s)");
}

TEST(PurgeMarkedRecords, EmptyFilesAndFilesOfNothingButMarkedGolfers) {
  struct Case {
    const char* name;
    std::vector<GolferRecord> golfers;
    std::string removed;
  };
  const Case cases[] = {
      {"no golfers", {}, ""},
      {"all marked",
       {numbered("B2", "BAKER", 3, true), numbered("A1", "ABLE", 2, true)},
       plainLine("A1", "ABLE", 2) + plainLine("B2", "BAKER", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KioskFixture k;
    k.writeGolfers(c.golfers);
    purge(k);
    k.run();
    // Both files must be there even with nothing to hold: no kept golfer gives an ITEM.001 of zero
    // bytes, and no marked one an ITEM.099 without lines.
    EXPECT_TRUE(exists(k, "ITEM.001"));
    EXPECT_EQ(k.readFile("ITEM.001"), "");
    EXPECT_TRUE(exists(k, "ITEM.099"));
    EXPECT_EQ(k.readFile("ITEM.099"), c.removed);
    EXPECT_EQ(inBox(k, 12, 24), "ITEM.001 now contains 0 record(s)");
    EXPECT_EQ(k.columnOf(22, " There are no records in the Golf.DAT file ! "), 18);
    EXPECT_EQ(k.state.index.recordCount(), 0);
  }
}

TEST(PurgeMarkedRecords, WithNothingMarkedTheFileIsRewrittenInPasswordOrder) {
  const GolferRecord a = numbered("A1", "ABLE", 3);
  const GolferRecord b = numbered("B2", "BAKER", 2);
  KioskFixture k;
  k.writeGolfers({b, a});
  k.writeFile("ITEM.099", plainLine("OLD", "GONE", 9));
  purge(k);
  k.run();
  // B2 was stored first, so the swapped order proves that the file is written anew even when no
  // golfer leaves it.
  EXPECT_EQ(k.readFile("ITEM.001"), filesOf({a, b}));
  EXPECT_EQ(k.readFile("ITEM.099"), plainLine("OLD", "GONE", 9));
}

TEST(PurgeMarkedRecords, TwoGolfersOfOnePasswordAreEachKeptOrRemoved) {
  // Written by another tool; each record is purged on its own mark.
  const GolferRecord kept = numbered("SAME", "KEPT", 2);
  const GolferRecord gone = numbered("SAME", "GONE", 3, true);
  KioskFixture k;
  // The shared password cannot tell these two apart. A purge that looked up the mark by password
  // could drop both or keep both.
  k.writeGolfers({kept, gone});
  purge(k);
  k.run();
  EXPECT_EQ(k.readFile("ITEM.001"), filesOf({kept}));
  EXPECT_EQ(k.readFile("ITEM.099"), plainLine("SAME", "GONE", 3));
}

TEST(PurgeMarkedRecords, LeftoversOfAnInterruptedPurgeAreCleared) {
  const GolferRecord a = numbered("A1", "ABLE", 2);
  const GolferRecord b = numbered("B2", "BAKER", 3, true);
  const GolferRecord stale = numbered("OLD", "STALE", 9);

  // Beside a golfer file, an old file and a half-built new one are stale.
  KioskFixture k;
  k.writeGolfers({b, a});
  // One whole record and a fragment: if the purge added to this file rather than starting it
  // afresh, OLD would turn up in ITEM.001.
  k.writeFile("ITEM.002", bytesOf(stale) + "partial");
  // OLD is here but not in ITEM.001, so its absence from the result shows that this file was not
  // taken for the golfers' data.
  k.writeFile("ITEM.050", filesOf({stale, a}));
  purge(k);
  k.run();
  EXPECT_EQ(k.readFile("ITEM.001"), filesOf({a}));
  EXPECT_EQ(k.readFile("ITEM.099"), plainLine("B2", "BAKER", 3));
  EXPECT_FALSE(exists(k, "ITEM.002"));
  EXPECT_FALSE(exists(k, "ITEM.050"));

  // An old file with no golfer file beside it (the kiosk has created an
  // empty one at start) holds the golfers: it is put back and purged.
  KioskFixture lone;
  // No writeGolfers call comes before this, so A1 and B2 exist in ITEM.050 alone, and the results
  // below can only come from there.
  lone.writeFile("ITEM.050", filesOf({b, a}));
  lone.writeFile("ITEM.002", bytesOf(stale));
  purge(lone);
  lone.run();
  EXPECT_EQ(lone.readFile("ITEM.001"), filesOf({a}));
  EXPECT_EQ(lone.readFile("ITEM.099"), plainLine("B2", "BAKER", 3));
  EXPECT_FALSE(exists(lone, "ITEM.050"));
  EXPECT_FALSE(exists(lone, "ITEM.002"));
  EXPECT_EQ(inBox(lone, 12, 24), "ITEM.001 now contains 1 record(s)");
}

TEST(PurgeMarkedRecords, ALineCutShortEarlierIsEndedBeforeTheNextOne) {
  KioskFixture k;
  k.writeGolfers({numbered("A1", "ABLE", 2, true)});
  k.writeFile("ITEM.099", "\"CUT\",\"07-0");
  purge(k);
  k.run();
  // The fragment is kept as it is and given a line end. Without that, A1's line would run on from
  // it and neither could be read as a line.
  EXPECT_EQ(k.readFile("ITEM.099"), "\"CUT\",\"07-0\r\n" + plainLine("A1", "ABLE", 2));
}

TEST(PurgeMarkedRecords, AFileThatCannotBeReadOrWrittenStopsThePurgeWithNothingLost) {
  struct Case {
    const char* name;
    bool failRead, failWrite;
    const char* cause;
  };
  const Case cases[] = {
      {"read", true, false, "cannot read record 1 of ITEM.001: cannot read the file: Input/output error"},
      {"write", false, true, "cannot write ITEM.002: cannot write the file: Read-only file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KioskFixture k;
    k.writeGolfers({numbered("B2", "BAKER", 3, true), numbered("A1", "ABLE", 2)});
    const std::string before = k.readFile("ITEM.001");
    // The faults are switched on only after the golfers are written and the old bytes read, so
    // they strike the kiosk's run and not the test's own preparation.
    k.files.probe.failRead = c.failRead;
    k.files.probe.failWrite = c.failWrite;
    purge(k);
    k.run();
    EXPECT_EQ(k.readFile("ITEM.001"), before);
    // B2 is marked, but in both cases the purge stops before its line reaches ITEM.099; B2 is
    // still in the unchanged ITEM.001.
    EXPECT_EQ(k.readFile("ITEM.099"), "");
    EXPECT_FALSE(exists(k, "ITEM.002"));
    EXPECT_EQ(problemShown(k), std::string("The purge was stopped and no golfer was removed: ") + c.cause);
    EXPECT_FALSE(k.screenShows("now contains"));
  }
}

}  // namespace
}  // namespace kiosk
