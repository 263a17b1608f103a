/*
 * Checks the golfer record sheet character by character as it appears on the screen. A record is
 * drawn over a background of "#", and whole rows are then compared, so the tests pin down both the
 * text and how far its blanks reach. They cover a new golfer's record, the password as each role
 * sees it, and numbers of differing widths and signs.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/kiosk/kiosk_fixture.h"
#include "kiosk/session/record_sheet.h"

namespace kiosk {
namespace {

using testing::KioskFixture;

// The sheet is drawn over rows 5 to 19 filled with "#" in columns 1 to 79,
// so that every column it leaves alone still shows a "#".
void drawOverFilledRows(KioskFixture& k, const GolferRecord& record, int colour = 11, Role role = Role::golfer) {
  // Column 80 stays unfilled, which is why the expected rows end in a blank. The filling comes
  // before setColour, so the sheet is drawn with the requested colour in force.
  for (int r = 5; r <= 19; ++r) k.console.printLineAt(r, 1, std::string(79, '#'));
  k.console.setColour(colour);
  showRecordSheet(k.state, record, role);
}

std::string hashes(int n) { return std::string(static_cast<std::size_t>(n), '#'); }

// Scores, ratings, total and handicap are left at their initial values, which the sheet shows as
// zeros.
GolferRecord newGolfer() {
  GolferRecord record;
  record.password.set("SECRET");
  record.startDate.set("07-04-1990");
  record.lastName.set("O'NEIL");
  record.firstName.set("PAT");
  record.cardNumber = 2;
  record.deleteMark.set(" ");
  return record;
}

TEST(RecordSheet, ANewGolferAsAPlayerSeesIt) {
  KioskFixture k;
  drawOverFilledRows(k, newGolfer());
  // The password is set in the record, yet a golfer gets only blanks in its place. The blanks
  // after the names are part of the expectation too: they show that the sheet clears the rest of
  // each name field.
  EXPECT_EQ(k.row(5), hashes(6) + " (1) Password   :           " + hashes(3) + " (2) Last Name : O'NEIL" +
                          std::string(12, ' ') + hashes(7) + " ");
  EXPECT_EQ(k.row(6), hashes(6) + " (3) Date       : 07-04-1990" + hashes(3) + " (4) First Name: PAT" +
                          std::string(9, ' ') + hashes(13) + " ");
  EXPECT_EQ(k.row(7),
            hashes(6) + " (5) Card Number:  2 " + hashes(10) + " (6) Total Scores to date:  0 " + hashes(12) + " ");
  EXPECT_EQ(k.row(8), hashes(6) + std::string(68, '-') + hashes(5) + " ");
  // Rows 9 to 18 hold ten slots in each of two columns, so slots 1 and 11 share the first row and
  // slots 10 and 20 the last.
  EXPECT_EQ(k.row(9), hashes(5) + "Score  1: 0 " + hashes(2) + "Course Rating:  0.0" + hashes(4) + "Score 11: 0 " +
                          hashes(2) + "Course Rating:  0.0" + hashes(4) + " ");
  EXPECT_EQ(k.row(18), hashes(5) + "Score 10: 0 " + hashes(2) + "Course Rating:  0.0" + hashes(4) + "Score 20: 0 " +
                           hashes(2) + "Course Rating:  0.0" + hashes(4) + " ");
  EXPECT_EQ(k.row(19),
            hashes(6) + "Current Handicap is:  0.00" + hashes(10) + "Total Scores are:  0 " + hashes(16) + " ");
}

TEST(RecordSheet, TheManagerSeesThePassword) {
  KioskFixture k;
  drawOverFilledRows(k, newGolfer(), 11, Role::manager);
  // Five "#" remain here against three in the golfer's view, because the blanks that hide the
  // password run two columns further than the password field.
  EXPECT_EQ(k.row(5).substr(0, 37), hashes(6) + " (1) Password   : SECRET  " + hashes(5));
}

TEST(RecordSheet, NumbersInTheirFormsAndSlotsInTwoColumns) {
  GolferRecord record = newGolfer();
  record.cardNumber = 7;
  record.totalScores = 3;
  record.handicap = Float32::of(-3.25f);
  // The arrays count from 0 while the sheet counts from 1: index 9 is Score 10, at the foot of the
  // left column, and index 10 is Score 11, at the top of the right one.
  record.scores[0] = 85;
  record.ratings[0] = Float32::of(100.0f);
  record.scores[9] = -4;
  record.ratings[9] = Float32::of(-1.5f);
  record.scores[10] = 102;
  record.ratings[10] = Float32::of(70.3f);
  record.scores[19] = 134;
  record.ratings[19] = Float32::of(70.25f);
  KioskFixture k;
  drawOverFilledRows(k, record, 14);
  EXPECT_EQ(k.row(7),
            hashes(6) + " (5) Card Number:  7 " + hashes(10) + " (6) Total Scores to date:  3 " + hashes(12) + " ");
  // A score takes a sign position, its digits and one blank, so each extra digit covers one more
  // "#". The rating 100.0 does not fit its four-character field and is printed in full after a %,
  // which covers two more.
  EXPECT_EQ(k.row(9), hashes(5) + "Score  1: 85 " + hashes(1) + "Course Rating: %100.0" + hashes(2) + "Score 11: 102 " +
                          hashes(0) + "Course Rating: 70.3" + hashes(4) + " ");
  // The minus of -4 takes the sign position directly after the colon. The rating 70.25 is an exact
  // half at one decimal and rounds up to 70.3.
  EXPECT_EQ(k.row(18), hashes(5) + "Score 10:-4 " + hashes(2) + "Course Rating: -1.5" + hashes(4) + "Score 20: 134 " +
                           "Course Rating: 70.3" + hashes(4) + " ");
  EXPECT_EQ(k.row(19),
            hashes(6) + "Current Handicap is: -3.25" + hashes(10) + "Total Scores are:  3 " + hashes(16) + " ");
  // Drawn in the colour in force, which the sheet leaves as it was.
  for (int r : {5, 9, 19}) EXPECT_EQ(k.pc.colours(r)[6], 'e') << "row " << r;
}

}  // namespace
}  // namespace kiosk
