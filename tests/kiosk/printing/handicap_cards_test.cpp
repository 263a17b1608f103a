#include <gtest/gtest.h>

#include "tests/support/kiosk/printing/print_fixture.h"

namespace kiosk {
namespace {

using testing::KioskFixture;

const std::string kTitle = "   P R I N T   H D C P   C A R D S   ";

std::vector<GolferRecord> twoGolfers() {
  const std::vector<GolferRecord> club = testing::clubGolfers();
  return {club[0], club[2]};  // ZED9 with three scores, MID42 with twenty
}

TEST(HandicapCards, TwoGolfers) {
  KioskFixture k;
  testing::openClub(k, twoGolfers());
  k.pc.enter();
  ASSERT_TRUE(testing::runScreen(k, printHandicapCards));
  testing::expectGolden(k.pc.printer.bytes, "cards_two_golfers.prn");
}

// The letters of the control codes take columns: "S", "0", "T" and "M" are
// columns 12, 13, 24 and 25, so six blanks lead to today's date at 32.
TEST(HandicapCards, ControlCodesCountOnTheDateLine) {
  KioskFixture k;
  testing::openClub(k, twoGolfers());
  k.pc.enter();
  ASSERT_TRUE(testing::runScreen(k, printHandicapCards));
  // MID42 sorts first: card number 7.
  const std::string& bytes = k.pc.printer.bytes;
  const std::string dateLine = testing::firstLines(bytes, 2).substr(bytes.find("\r\n") + 2);
  EXPECT_EQ(testing::visible(dateLine), testing::visible("    7      \x1bS0"
                                                         "11-30-1995\x1bT\x1bM      12-31-1999\r\n"));
}

TEST(HandicapCards, StartScreenWaitsForEnterOrEsc) {
  KioskFixture k;
  testing::openClub(k, twoGolfers());
  k.pc.type("1x");  // ignored without a notice
  EXPECT_FALSE(testing::runScreen(k, printHandicapCards));
  EXPECT_EQ(k.columnOf(2, kTitle), 22);
  EXPECT_EQ(k.columnOf(10, " Press <Enter> to print handicap cards "), 21);
  EXPECT_EQ(k.columnOf(12, " Press <Esc> to Quit "), 30);
  EXPECT_EQ(k.columnOf(23, std::string(cautionHandicapCards)), 17);
  EXPECT_EQ(k.pc.sound.tunes.size(), 0u);

  KioskFixture quit;
  testing::openClub(quit, twoGolfers());
  quit.pc.type("1");
  quit.pc.escape();
  EXPECT_TRUE(testing::runScreen(quit, printHandicapCards));
  EXPECT_EQ(quit.pc.printer.printOuts, 0);
}

// While the cards print, the title stays in colour 13 over a cleared work
// area, with the quit-printing check on row 14 in colour 11.
TEST(HandicapCards, PrintingScreen) {
  KioskFixture k;
  testing::openClub(k, twoGolfers());
  k.pc.enter();
  ASSERT_TRUE(testing::runScreen(k, printHandicapCards));
  EXPECT_EQ(k.columnOf(2, kTitle), 22);
  EXPECT_EQ(k.pc.colours(2).substr(21, 37), std::string(37, 'd'));
  EXPECT_EQ(k.columnOf(14, "Press <Esc> to quit printing"), 27);
  EXPECT_EQ(k.pc.colours(14)[26], 'b');
  EXPECT_EQ(k.row(10).substr(5, 70), std::string(70, ' '));
  EXPECT_EQ(k.text(22), "");
}

TEST(HandicapCards, NoGolfersSendsNothing) {
  KioskFixture k;
  testing::openClub(k, {});
  k.pc.enter();
  ASSERT_TRUE(testing::runScreen(k, printHandicapCards));
  EXPECT_EQ(k.pc.printer.printOuts, 0);
  EXPECT_EQ(k.pc.printer.bytes, "");
}

// Esc is seen between cards only: the card begun is printed whole.
TEST(HandicapCards, EscBetweenCards) {
  KioskFixture k;
  testing::openClub(k, twoGolfers());
  k.pc.enter();
  k.pc.type("x");
  k.pc.escape();
  ASSERT_TRUE(testing::runScreen(k, printHandicapCards));
  const std::string golden = testing::readGolden("cards_two_golfers.prn");
  EXPECT_EQ(testing::visible(k.pc.printer.bytes), testing::visible(testing::firstLines(golden, 13)));
}

// A club name too long to follow the double-strike code at column 4 with
// " GOLF HANDICAPS " starts the next line.
TEST(HandicapCards, LongClubNameStartsTheNextLine) {
  ClubSettings club = testing::demoSettings();
  club.clubName = "THE ROYAL AND ANCIENT KIOSK CLUB OF THE GREEN VALLEY HILLS WEST";
  KioskFixture k(club);
  testing::openClub(k, {testing::clubGolfers()[1]});
  k.pc.enter();
  ASSERT_TRUE(testing::runScreen(k, printHandicapCards));
  testing::expectGolden(k.pc.printer.bytes, "cards_long_club_name.prn");
}

}  // namespace
}  // namespace kiosk
