#include <gtest/gtest.h>

#include "tests/support/kiosk/printing/print_fixture.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using testing::KioskFixture;

const std::string kTitle = "  P R I N T   G O L F E R 'S   L I S T  ";

TEST(GolferList, EachChoicePrintsItsList) {
  struct Case {
    const char* key;
    const char* golden;
  };
  for (const Case& c : {Case{"1", "list_passwords_elite.prn"}, Case{"2", "list_passwords_condensed.prn"},
                        Case{"3", "list_elite.prn"}, Case{"4", "list_condensed.prn"}}) {
    SCOPED_TRACE(c.key);
    KioskFixture k;
    testing::openClub(k, testing::clubGolfers());
    k.pc.type(c.key);
    ASSERT_TRUE(testing::runScreen(k, printGolferList));
    testing::expectGolden(k.pc.printer.bytes, c.golden);
  }
}

TEST(GolferList, ChoiceScreenRefusesOtherKeysAndEscPrintsNothing) {
  KioskFixture k;
  testing::openClub(k, testing::clubGolfers());
  k.pc.type("5");
  EXPECT_FALSE(testing::runScreen(k, printGolferList));  // at the notice
  EXPECT_EQ(k.columnOf(2, kTitle), 21);
  EXPECT_EQ(k.columnOf(9, "  Press <1> for elite mode  (12 CPI) "), 22);
  EXPECT_EQ(k.columnOf(12, " To print the golf list WITHOUT passwords: "), 19);
  EXPECT_EQ(k.columnOf(17, " Otherwise, press <Esc> to Quit "), 25);
  EXPECT_EQ(k.text(22, 20), " You must enter the correct information !");

  KioskFixture again;
  testing::openClub(again, testing::clubGolfers());
  again.pc.type("5z");  // the notice, a key for it, then Esc at the screen drawn anew
  again.pc.escape();
  EXPECT_TRUE(testing::runScreen(again, printGolferList));
  EXPECT_EQ(again.pc.printer.printOuts, 0);
  EXPECT_EQ(again.pc.printer.bytes, "");
  EXPECT_EQ(again.columnOf(2, kTitle), 21);
  EXPECT_EQ(again.columnOf(22, std::string(cautionLine)), 15);
  EXPECT_EQ(again.columnOf(23, std::string(cautionGolferList)), 18);
}

// While the list prints, its title is shown again in colour 14 over a
// cleared work area, with the quit-printing check on row 14 in colour 11.
TEST(GolferList, PrintingScreen) {
  KioskFixture k;
  testing::openClub(k, testing::clubGolfers());
  k.pc.type("3");
  ASSERT_TRUE(testing::runScreen(k, printGolferList));
  EXPECT_EQ(k.columnOf(2, kTitle), 21);
  EXPECT_EQ(k.pc.colours(2).substr(20, 40), std::string(40, 'e'));
  EXPECT_EQ(k.columnOf(14, "Press <Esc> to quit printing"), 27);
  EXPECT_EQ(k.pc.colours(14)[26], 'b');
  EXPECT_EQ(k.row(9).substr(5, 70), std::string(70, ' '));
  EXPECT_EQ(k.text(22), "");
}

TEST(GolferList, NoGolfersGivesTheClubLinesOnly) {
  KioskFixture k;
  testing::openClub(k, {});
  k.pc.type("1");
  ASSERT_TRUE(testing::runScreen(k, printGolferList));
  EXPECT_EQ(k.pc.printer.bytes, "\x1b@\x1bM\r\nGreen Valley Golf Club\r\nMembers and guests welcome\r\n\r\n");
}

// A four-digit card number fills column 80 and the line end adds an empty
// line; a five-digit one moves to the next line.
TEST(GolferList, LongCardNumbers) {
  KioskFixture k;
  testing::openClub(k, {testing::makeGolfer({"A", "FOUR", "DIGITS", "01-02-1999", 1234, 40.0f, {}}),
                        testing::makeGolfer({"B", "FIVE", "DIGITS", "01-02-1999", 12345, 0.0f, {}})});
  k.pc.type("3");
  ASSERT_TRUE(testing::runScreen(k, printGolferList));
  testing::expectGolden(k.pc.printer.bytes, "list_card_numbers.prn");
}

// Each golfer's line is what its items give through the printer channel,
// one by one at their columns, for golfers whose lines are laid out at once
// as for those whose are not: bytes below 32 in a name, a handicap too wide
// for its field, card numbers of every width.
TEST(GolferList, LinesAreTheirItemsLaidOutOneByOne) {
  std::vector<GolferRecord> golfers = {
      testing::makeGolfer({"A", "WOLFESCHLEGELSTEIN", "BARTHOLOMEWS", "11-30-1995", 7, 5.4f, {}}),
      testing::makeGolfer({"B", "TAB\tIN", "CR\rIN", "01-02-1999", 12, -1.5f, {}}),
      testing::makeGolfer({"C", "WIDE", "HANDICAP", "01-02-1999", 999, 123.456f, {}}),
      testing::makeGolfer({"D", "LOW", "CARD", "01-02-1999", -32768, -9.996f, {}}),
      testing::makeGolfer({"E", "FOUR", "DIGITS", "01-02-1999", 1234, 0.005f, {}}),
      testing::makeGolfer({"F", "\x80\xff", "HIGH", "", -7, 40.0f, {}}),
  };
  for (const bool passwords : {true, false}) {
    SCOPED_TRACE(passwords ? "with passwords" : "without passwords");
    KioskFixture k;
    testing::openClub(k, golfers);
    k.pc.type(passwords ? "1" : "3");
    ASSERT_TRUE(testing::runScreen(k, printGolferList));

    platform::HeadlessPrinter expected;
    PrinterChannel out(expected);
    ASSERT_TRUE(out.begin());
    selectPitch(out, Pitch::elite);
    for (const std::string& line :
         {std::string("Green Valley Golf Club"), std::string("Members and guests welcome"), std::string()}) {
      out.text(line);
      out.endLine();
    }
    for (const auto& [column, heading] : std::vector<std::pair<int, const char*>>{
             {1, "LAST NAME"}, {23, "FIRST NAME"}, {40, "DATE"}, {55, "PASSWORD"}, {68, "HDCP"}, {75, "CARD"}}) {
      if (column == 55 && !passwords) continue;
      out.tab(column);
      out.text(heading);
    }
    out.endLine();
    out.text(std::string(79, '='));
    out.endLine();
    for (const GolferRecord& g : golfers) {  // already in password order
      out.tab(1);
      out.text(g.lastName.trimmed());
      out.tab(23);
      out.text(g.firstName.trimmed());
      out.tab(40);
      out.text(g.startDate.trimmed());
      if (passwords) {
        out.tab(55);
        out.text(g.password.trimmed());
      }
      out.tab(68);
      out.formatted("##.##", g.handicap.value());
      out.tab(75);
      out.integer(g.cardNumber);
      out.endLine();
    }
    ASSERT_TRUE(out.end());
    EXPECT_EQ(testing::visible(k.pc.printer.bytes), testing::visible(expected.bytes));
  }
}

// Keys are seen between golfers, one per golfer: Esc ends the list there
// and the manager's menu comes back; a special key leaves at once.
TEST(GolferList, KeysDuringPrinting) {
  struct Case {
    const char* name;
    std::vector<platform::KeyEvent> keys;
    int golfersPrinted;
    std::string screenTitle;
  };
  const std::string fullList = testing::readGolden("list_elite.prn");
  const Case cases[] = {
      {"Esc after two other keys",
       {keys::character('x'), keys::character('y'), keys::escape()},
       2,
       "   M A N A G E R ' S    M E N U    "},
      {"Ctrl+Break", {keys::character('x'), keys::ctrlBreak()}, 1, " T h e   P A R L O G "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KioskFixture k;
    k.writeGolfers(testing::clubGolfers());
    k.pc.press(keys::ctrlAlt('m'));
    k.pc.type("53");
    for (const platform::KeyEvent& key : c.keys) k.pc.press(key);
    k.run();
    // Reset, two club lines, the empty line, heading and rule, then golfers.
    EXPECT_EQ(testing::visible(k.pc.printer.bytes),
              testing::visible(testing::firstLines(fullList, 6 + c.golfersPrinted)));
    EXPECT_TRUE(k.screenShows(c.screenTitle));
  }
}

}  // namespace
}  // namespace kiosk
