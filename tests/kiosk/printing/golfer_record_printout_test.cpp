#include <gtest/gtest.h>

#include <functional>

#include "tests/support/kiosk/printing/print_fixture.h"

namespace kiosk {
namespace {

using testing::KioskFixture;

// The kiosk with the club's golfers, and the print-out of the one of this
// password, as the browse and view screens call it.
std::function<void(KioskState&)> printOutOf(KioskFixture& k, const std::string& password) {
  testing::openClub(k, testing::clubGolfers());
  return [golfer = testing::storedGolfer(k, password)](KioskState& state) { printGolferRecord(state, golfer); };
}

TEST(GolferRecordPrintOut, WithAndWithoutTheScoreTable) {
  struct Case {
    const char* key;
    const char* password;
    const char* golden;
  };
  for (const Case& c : {Case{"1", "MID42", "record_scores_elite.prn"}, Case{"2", "ZED9", "record_scores_condensed.prn"},
                        Case{"3", "ACE", "record_short_elite.prn"}, Case{"4", "ZED9", "record_short_condensed.prn"}}) {
    SCOPED_TRACE(c.key);
    KioskFixture k;
    const auto printOut = printOutOf(k, c.password);
    const std::string file = k.readFile("ITEM.001");
    k.pc.type(c.key);
    ASSERT_TRUE(testing::runScreen(k, printOut));
    testing::expectGolden(k.pc.printer.bytes, c.golden);
    EXPECT_EQ(k.readFile("ITEM.001"), file);
    // The bare frame is left for the calling screen.
    EXPECT_EQ(k.row(20).substr(2, 3), "\xC8\xCD\xCD");
    for (int r = 5; r <= 19; ++r) EXPECT_EQ(k.row(r).substr(3, 74), std::string(74, ' ')) << "row " << r;
  }
}

TEST(GolferRecordPrintOut, ChoiceScreenRefusesOtherKeysAndEscPrintsNothing) {
  KioskFixture k;
  EXPECT_FALSE(testing::runScreen(k, printOutOf(k, "MID42")));  // waiting for the choice
  EXPECT_EQ(k.columnOf(2, " Record of BARTHOLOMEWS WOLFESCHLEGELSTEIN "), 19);
  EXPECT_EQ(k.columnOf(7, " To print name and hdcp data w/scores & course ratings "), 12);
  EXPECT_EQ(k.columnOf(15, "    Press <4> for condensed mode  (17 CPI) "), 12);
  EXPECT_EQ(k.columnOf(17, " Otherwise, press <Esc> to Quit "), 12);
  EXPECT_EQ(k.columnOf(23, std::string(cautionGolferRecord)), 17);

  KioskFixture quit;
  const auto quitPrintOut = printOutOf(quit, "MID42");
  quit.pc.type("5z");  // notice 1 and a key for it, then Esc at the screen drawn anew
  quit.pc.escape();
  EXPECT_TRUE(testing::runScreen(quit, quitPrintOut));
  EXPECT_EQ(quit.pc.sound.tunes.size(), 1u);
  EXPECT_EQ(quit.pc.printer.printOuts, 0);
  // The work areas are blank.
  EXPECT_EQ(quit.row(7).substr(5, 70), std::string(70, ' '));
  EXPECT_EQ(quit.row(23).substr(0, 75), std::string(75, ' '));
}

}  // namespace
}  // namespace kiosk
