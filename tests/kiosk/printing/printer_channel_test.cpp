/*
 * Drives a PrinterChannel against a headless printer or recording ports and compares the exact
 * bytes sent with the column the channel believes it is at. Each print-out is a begin(), then
 * text, tabs, integers and formatted numbers that share one column counter, then end(). The first
 * half pins down how that counter moves, when a line wraps at column 80 and when an item is put on
 * a new line. The second half covers the path to the port: whole lines for a port that holds
 * bytes, and a first failure that stays until the next begin().
 */
#include "kiosk/printing/printer_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace kiosk {
namespace {

// A std::string and not a literal, so that sums such as crlf + crlf compile.
const std::string crlf = "\r\n";

// A tab from column 1 to column n sends n - 1 blanks, so tab(70) appears in the expected bytes as
// blanks(69).
std::string blanks(std::size_t n) { return std::string(n, ' '); }

// SetUp opens the print-out, so each test body starts at column 1 with nothing sent yet.
class PrinterChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(channel.begin()); }

  // Must stay declared before the channel: the channel keeps using the printer, and its destructor
  // can still end the port, so the printer has to be built first and destroyed last.
  platform::HeadlessPrinter printer;
  PrinterChannel channel{printer};
};

TEST_F(PrinterChannelTest, ControlCodeLettersCountAndEscDoesNot) {
  channel.text(printerCodes::reset);  // "@" takes column 1
  EXPECT_EQ(channel.column(), 2);
  channel.text(std::string(79, 'x'));  // fills column 80: the line ends at once
  EXPECT_EQ(channel.column(), 1);
  channel.endLine();  // and this adds an empty line
  EXPECT_EQ(printer.bytes, "\x1b@" + std::string(79, 'x') + crlf + crlf);
}

// "ab" and "cd" give column 5, so the line feed between them neither counts nor returns to column
// 1. Only the carriage return does that, after which "xy" leads to column 3.
TEST_F(PrinterChannelTest, OtherBytesBelow32DoNotCountAndCarriageReturnGoesBack) {
  channel.text("ab\x0f\x07\ncd");
  EXPECT_EQ(channel.column(), 5);
  channel.text("\rxy");
  EXPECT_EQ(channel.column(), 3);
  // Where char is signed these two bytes are negative, and a plain comparison with 32 would
  // wrongly leave them uncounted.
  channel.text(std::string("\x80\xff", 2));  // PC characters above 127 are printable
  EXPECT_EQ(channel.column(), 5);
}

// Text longer than a whole line is not moved to a new line when it already starts at column 1. It
// is cut instead: 80 characters, a line end, then the other 20.
TEST_F(PrinterChannelTest, LongTextOnAnEmptyLineWrapsAfterColumn80) {
  channel.text(std::string(100, 'a'));
  channel.endLine();
  EXPECT_EQ(printer.bytes, std::string(80, 'a') + crlf + std::string(20, 'a') + crlf);
}

// From column 70 there are 80 - 70 + 1 = 11 columns left. The blanks of the tab have already been
// sent when the twelve characters turn out not to fit, so they stay on the line that is given up.
TEST_F(PrinterChannelTest, FitRuleStartsANewLineForTextAndIntegersThatDoNotFit) {
  channel.tab(70);
  channel.text("ELEVEN CHAR");  // exactly the 11 columns left: fits and fills the line
  channel.tab(70);
  channel.text("TWELVE CHARS");  // one too many: starts the next line
  channel.endLine();
  EXPECT_EQ(printer.bytes, blanks(69) + "ELEVEN CHAR" + crlf + blanks(69) + crlf + "TWELVE CHARS" + crlf);
}

TEST_F(PrinterChannelTest, CardNumbersAtColumn75) {
  struct Case {
    long number;
    std::string line;
  };
  const Case cases[] = {
      {999, blanks(74) + " 999 " + crlf},
      // Four digits fill column 80: the wrap ends the line and the line end
      // adds an empty line.
      {1234, blanks(74) + " 1234 " + crlf + crlf},
      // Five digits need seven columns where six are left.
      {12345, blanks(74) + crlf + " 12345 " + crlf},
  };
  for (const Case& c : cases) {
    // Clears only the recorded bytes, not the channel's column. The cases can share one channel
    // because each leaves it at column 1.
    printer.bytes.clear();
    channel.tab(75);
    channel.integer(c.number);
    channel.endLine();
    EXPECT_EQ(printer.bytes, c.line) << c.number;
  }
}

// " 5.40" needs five columns and three are left from column 78. An integer or a text would move to
// the next line as a whole; a formatted number is split where the line ends.
TEST_F(PrinterChannelTest, FormattedNumbersIgnoreTheFitRule) {
  channel.tab(78);
  channel.formatted("##.##", 5.4);
  channel.endLine();
  EXPECT_EQ(printer.bytes, blanks(77) + " 5." + crlf + "40" + crlf);
}

// An item is a blank or a minus sign, the digits and a closing blank. No line end is sent between
// the cases: together they take 24 columns, so no wrap gets into the expected bytes.
TEST_F(PrinterChannelTest, IntegerItems) {
  const std::pair<long, std::string> cases[] = {{85, " 85 "},
                                                {0, " 0 "},
                                                {-7, "-7 "},
                                                {-32768, "-32768 "},
                                                {32767, " 32767 "}};
  for (const auto& [value, item] : cases) {
    printer.bytes.clear();
    channel.integer(value);
    EXPECT_EQ(printer.bytes, item) << value;
  }
}

// From column 3, tab(5) sends two blanks and the second tab(5) none. After "c" the column is 6, so
// tab(3) lies behind it and is reached by a line end and two blanks.
TEST_F(PrinterChannelTest, TabsMoveForwardStayOrGoToTheNextLine) {
  channel.tab(1);
  channel.text("ab");
  channel.tab(5);
  channel.tab(5);
  channel.text("c");
  channel.tab(3);
  channel.text("d");
  channel.endLine();
  EXPECT_EQ(printer.bytes, "ab  c" + crlf + "  d" + crlf);
}

// 0 is taken as column 1 and 200 as column 80. After "a" that makes 78 blanks, and column 80
// itself is still free, so the line does not wrap.
TEST_F(PrinterChannelTest, TabsOutsideTheLineAreTakenAsItsEnds) {
  channel.tab(0);
  channel.text("a");
  channel.tab(200);
  EXPECT_EQ(printer.bytes, "a" + blanks(78));
  EXPECT_EQ(channel.column(), 80);
}

// The letters of the codes use up columns that the paper does not show: the date starts at 14
// instead of 12, and after it and two more codes the column is 26. The tab to 32 therefore sends
// six blanks.
TEST_F(PrinterChannelTest, CardLineTwoCountsTheCodeLetters) {
  channel.tab(4);
  channel.integer(7);
  channel.tab(12);
  channel.text(printerCodes::superscriptOn);
  channel.text("01-15-1998");
  channel.text(printerCodes::superscriptOff);
  channel.text(printerCodes::elite);
  channel.tab(32);
  channel.text("12-31-1999");
  channel.endLine();
  EXPECT_EQ(printer.bytes, blanks(3) + " 7 " + blanks(5) + "\x1bS0" + "01-15-1998" + "\x1bT" + "\x1bM" + blanks(6) +
                               "12-31-1999" + crlf);
}

TEST_F(PrinterChannelTest, ScoreTableLine) {
  channel.tab(4);
  channel.text("Score  1:");
  channel.integer(85);  // columns 13 to 16
  channel.tab(18);
  channel.formatted("Course Rating: ##.#", 70.3f);
  channel.tab(41);
  channel.text("Score 11:");
  channel.integer(104);  // columns 50 to 54: no blank before column 55
  channel.tab(55);
  channel.formatted("Course Rating: ##.#", 0.0f);
  channel.endLine();
  EXPECT_EQ(printer.bytes, blanks(3) + "Score  1: 85  Course Rating: 70.3" + blanks(4) + "Score 11: 104 " +
                               "Course Rating:  0.0" + crlf);
}

// A pattern without a field is sent alone and its number is dropped. 12.5 in "##" gives 13, so a
// tie is rounded away from zero and not to the even 12.
TEST_F(PrinterChannelTest, PatternTextAroundTheFieldIsSentAsItStands) {
  channel.formatted(" Current Handicap: ##.##", 13.44f);
  channel.formatted(" no field.", 1.0);
  channel.formatted("Avg. ##", 12.5);
  EXPECT_EQ(printer.bytes, " Current Handicap: 13.44 no field.Avg. 13");
}

// Each selection begins with the reset code, so the second pitch does not add to the first.
TEST(SelectPitch, ResetsSelectsAndEndsTheLine) {
  platform::HeadlessPrinter printer;
  PrinterChannel channel(printer);
  ASSERT_TRUE(channel.begin());
  selectPitch(channel, Pitch::elite);
  selectPitch(channel, Pitch::condensed);
  EXPECT_TRUE(channel.end());
  EXPECT_EQ(printer.bytes, "\x1b@\x1bM\r\n\x1b@\x1b\x0f\r\n");
}

TEST(PrinterChannelFailure, APrinterThatIsNotThereFailsTheBeginning) {
  platform::HeadlessPrinter printer;
  printer.available = false;
  PrinterChannel channel(printer);
  const platform::Status opened = channel.begin();
  EXPECT_FALSE(opened);
  EXPECT_TRUE(channel.failed());
  EXPECT_EQ(opened.why(), "the printer cannot be opened");
  channel.text("lost");
  EXPECT_EQ(channel.end().why(), "the printer cannot be opened");
  EXPECT_EQ(printer.bytes, "");
}

// "ABCD" uses four of the six bytes. Of "EFGH" the printer takes two before it fails, so a failed
// write can leave part of its text on the paper.
TEST(PrinterChannelFailure, AfterTheFirstFailureNothingMoreIsSent) {
  platform::HeadlessPrinter printer;
  printer.failAfterBytes = 6;
  PrinterChannel channel(printer);
  ASSERT_TRUE(channel.begin());
  channel.text("ABCD");
  EXPECT_FALSE(channel.failed());
  channel.text("EFGH");
  EXPECT_TRUE(channel.failed());
  printer.failAfterBytes = -1;  // even a printer that recovers gets nothing more
  channel.integer(12);
  channel.endLine();
  EXPECT_EQ(printer.bytes, "ABCDEF");
  // The first failure's reason.
  EXPECT_EQ(channel.end().why(), "the printer stopped taking bytes");

  // The next print-out starts afresh.
  ASSERT_TRUE(channel.begin());
  EXPECT_FALSE(channel.failed());
  channel.text("X");
  EXPECT_TRUE(channel.end());
  EXPECT_EQ(printer.bytes, "ABCDEFX");
}

// Records the calls; the end can be made to fail.
class RecordingPort : public platform::PrinterPort {
 public:
  platform::Status begin(const platform::PrintOutLabel&) override {
    ++begins;
    return {};
  }
  platform::Status write(std::string_view data) override {
    bytes.append(data);
    return {};
  }
  platform::Result<platform::Delivery> end() override {
    ++ends;
    if (!endSucceeds) return platform::Status::failure("The printer could not finish.");
    return platform::Delivery{};
  }

  int begins = 0;
  int ends = 0;
  bool endSucceeds = true;
  std::string bytes;
};

// Holds bytes back, as the real port does: takes whole lines, and can fail
// on a chosen write.
class HoldingPort : public RecordingPort {
 public:
  platform::Status write(std::string_view data) override {
    // Recorded before the failure check, so a refused line shows up in writes but not in bytes.
    writes.emplace_back(data);
    if (static_cast<int>(writes.size()) == failingWrite) return platform::Status::failure("The printer is off-line.");
    return RecordingPort::write(data);
  }
  bool holdsBytes() const override { return true; }

  std::vector<std::string> writes;
  // Counted from 1. The default 0 matches no write, as writes already holds the current one when
  // it is compared.
  int failingWrite = 0;
};

TEST(PrinterChannelLines, APortThatHoldsBytesGetsWholeLines) {
  HoldingPort port;
  PrinterChannel channel(port);
  ASSERT_TRUE(channel.begin());
  channel.text("LAST NAME");
  channel.tab(23);
  channel.integer(7);
  channel.endLine();
  channel.text(std::string(85, 'x'));  // wraps after column 80, goes with the next line
  // The column is 6 after the five left-over x's, so this tab ends the line and thereby releases
  // the second write. "  end" has no line end and waits for end().
  channel.tab(3);
  channel.text("end");
  EXPECT_EQ(port.writes.size(), 2u);
  EXPECT_TRUE(channel.end());
  const std::vector<std::string> lines = {"LAST NAME" + blanks(13) + " 7 \r\n", std::string(80, 'x') + "\r\nxxxxx\r\n",
                                          "  end"};
  EXPECT_EQ(port.writes, lines);
  EXPECT_EQ(port.ends, 1);

  // A line the port refuses ends the print-out there.
  HoldingPort failing;
  failing.failingWrite = 1;
  PrinterChannel second(failing);
  ASSERT_TRUE(second.begin());
  second.text("ONE");
  second.endLine();
  EXPECT_TRUE(second.failed());
  second.text("TWO");
  second.endLine();
  EXPECT_EQ(second.end().why(), "The printer is off-line.");
  EXPECT_EQ(failing.writes, std::vector<std::string>{"ONE\r\n"});
}

TEST(PrinterChannelFailure, AFailedEndIsReported) {
  RecordingPort port;
  port.endSucceeds = false;
  PrinterChannel channel(port);
  ASSERT_TRUE(channel.begin());
  channel.text("A");
  EXPECT_EQ(channel.end().why(), "The printer could not finish.");
  EXPECT_EQ(port.ends, 1);
}

TEST(PrinterChannelFailure, AnAbandonedPrintOutStillEndsThePort) {
  RecordingPort port;
  {
    PrinterChannel channel(port);
    ASSERT_TRUE(channel.begin());
    channel.text("A");
  }
  EXPECT_EQ(port.ends, 1);
}

// A print-out that was not begun must not be ended on the port either, hence no call to its end().
TEST(PrinterChannelFailure, WritingWithoutBeginningIsRefused) {
  RecordingPort port;
  PrinterChannel channel(port);
  channel.text("A");
  EXPECT_TRUE(channel.failed());
  EXPECT_FALSE(channel.end());
  EXPECT_EQ(port.bytes, "");
  EXPECT_EQ(port.ends, 0);
}

}  // namespace
}  // namespace kiosk
