// A printer that cannot be opened or stops part-way: the print-out is
// abandoned, a plain message waits for a key, the screen carries on and no
// record is changed. A print-out that waits at the printer or that the
// printer keeps to send later is told as such.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/kiosk/printing/print_fixture.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using testing::KioskFixture;

struct PrintOut {
  const char* name;
  void (*screen)(KioskState&);
  const char* choice;
  platform::PrintOutKind kind;
};

struct Fault {
  const char* name;
  bool available;
  long failAfterBytes;
  const char* message;
};

// The print-out of one golfer, as the view screen calls it for ZED9.
void printZed9(KioskState& state) {
  platform::Result<std::optional<IndexedGolfer>> found = state.index.lookupPassword("ZED9");
  ASSERT_TRUE(found && *found);
  printGolferRecord(state, (*found)->record);
}

const PrintOut kPrintOuts[] = {
    {"golfer list", printGolferList, "3", platform::PrintOutKind::golferList},
    {"handicap cards", printHandicapCards, "\r", platform::PrintOutKind::handicapCards},
    {"golfer's record", printZed9, "1", platform::PrintOutKind::golferRecord},
};

const Fault kFaults[] = {
    {"cannot be opened", false, -1, " Printing stopped. the printer cannot be opened "},
    {"stops part-way", true, 100, " Printing stopped. the printer stopped taking bytes "},
};

void startPrinting(KioskFixture& k, const PrintOut& p, const Fault& f) {
  testing::openClub(k, testing::clubGolfers());
  k.pc.printer.available = f.available;
  k.pc.printer.failAfterBytes = f.failAfterBytes;
  k.pc.type(p.choice);
}

TEST(PrintFailures, MessageThenTheScreenCarriesOn) {
  for (const PrintOut& p : kPrintOuts) {
    for (const Fault& f : kFaults) {
      SCOPED_TRACE(std::string(p.name) + ", printer " + f.name);
      KioskFixture k;
      startPrinting(k, p, f);
      EXPECT_FALSE(testing::runScreen(k, p.screen));  // waiting at the message
      EXPECT_EQ(k.columnOf(21, f.message), 41 - static_cast<int>(std::string(f.message).size()) / 2);
      EXPECT_EQ(k.columnOf(23, " Press any key to continue. "), 27);
      EXPECT_EQ(k.pc.printer.bytes.size(), static_cast<std::size_t>(f.failAfterBytes < 0 ? 0 : f.failAfterBytes));

      KioskFixture done;
      startPrinting(done, p, f);
      const std::string file = done.readFile("ITEM.001");
      // The quit-printing checks find no key behind the tick; the key after
      // it answers the message.
      done.pc.tick();
      done.pc.type("z");
      EXPECT_TRUE(testing::runScreen(done, p.screen));
      EXPECT_EQ(done.readFile("ITEM.001"), file);
      EXPECT_EQ(done.row(21).substr(5, 70), std::string(70, ' '));
    }
  }
}

// Each print-out tells the printer what it is and for which club; one that
// waits at the printer is told without a beep, not as a failure; one that
// the printer keeps says why and where, a row each.
TEST(PrintFailures, WaitingAndKeptPrintOutsAreToldAsSuch) {
  for (const PrintOut& p : kPrintOuts) {
    SCOPED_TRACE(p.name);
    KioskFixture waiting;
    testing::openClub(waiting, testing::clubGolfers());
    waiting.pc.printer.delivery = {platform::Delivery::State::waiting, "paper jam (queue office is stopped)", ""};
    waiting.pc.type(p.choice);
    EXPECT_FALSE(testing::runScreen(waiting, p.screen));
    EXPECT_EQ(waiting.pc.printer.label.kind, p.kind);
    EXPECT_EQ(waiting.pc.printer.label.club, "Green Valley Golf Club");
    EXPECT_TRUE(waiting.screenShows(" the print-out is waiting at the printer: paper jam (queue office "))
        << waiting.row(21);
    EXPECT_TRUE(waiting.screenShows(" is stopped) "));
    EXPECT_FALSE(waiting.screenShows("Printing stopped"));
    EXPECT_EQ(waiting.pc.colours(21)[waiting.columnOf(21, " the print-out") + 1], 'e');
    EXPECT_EQ(waiting.pc.sound.beeps, 0);

    KioskFixture kept;
    testing::openClub(kept, testing::clubGolfers());
    kept.pc.printer.delivery = {platform::Delivery::State::kept,
                                "queue office: CUPS is not running or cannot be reached",
                                "kept as /var/spool/pardesk/2026-12-26_09-30-00_golfer-list.pdf"};
    kept.pc.type(p.choice);
    EXPECT_FALSE(testing::runScreen(kept, p.screen));
    EXPECT_TRUE(kept.screenShows(" Not sent: queue office: CUPS is not running or cannot be reached ")) << kept.row(21);
    EXPECT_TRUE(kept.screenShows(" Kept as /var/spool/pardesk/2026-12-26_09-30-00_golfer-list.pdf ")) << kept.row(22);
    EXPECT_EQ(kept.pc.sound.beeps, 1);
  }
}

// The list is abandoned and the manager's menu comes back after the key.
TEST(PrintFailures, ManagerMenuAfterAFailedList) {
  KioskFixture k;
  k.writeGolfers(testing::clubGolfers());
  k.pc.printer.available = false;
  k.pc.press(keys::ctrlAlt('m'));
  k.pc.type("53");
  k.pc.tick();
  k.pc.type("z");
  k.run();
  EXPECT_EQ(k.columnOf(2, "   M A N A G E R ' S    M E N U    "), 23);
  EXPECT_EQ(k.columnOf(23, "There are currently 3 record(s) in the file"), 20);
  EXPECT_EQ(k.pc.printer.printOuts, 1);
}

// The printing screen stays up under the message: the list's title in
// yellow and the quit-printing line on row 14.
TEST(PrintFailures, PrintingScreenUnderTheMessage) {
  KioskFixture k;
  startPrinting(k, kPrintOuts[0], kFaults[1]);
  EXPECT_FALSE(testing::runScreen(k, printGolferList));
  EXPECT_EQ(k.columnOf(2, "  P R I N T   G O L F E R 'S   L I S T  "), 21);
  EXPECT_EQ(k.pc.colours(2).substr(20, 40), std::string(40, 'e'));
  EXPECT_EQ(k.columnOf(14, "Press <Esc> to quit printing"), 27);
}

// Golfers the file no longer gives are missing from the list: said so, not
// passed over in silence.
TEST(PrintFailures, UnreadableGolfersAreReported) {
  KioskFixture k;
  testing::openClub(k, testing::clubGolfers());
  k.files.probe.failRead = true;
  k.pc.type("3");
  EXPECT_FALSE(testing::runScreen(k, printGolferList));
  EXPECT_TRUE(k.screenShows(" 3 golfer(s) could not be read and are missing from the print-out: "));
  EXPECT_EQ(k.pc.printer.bytes, "\x1b@\x1bM\r\nGreen Valley Golf Club\r\nMembers and guests welcome\r\n\r\n");
}

// A bad spot in the middle of the file costs only the golfer stored there,
// however the file is read: the others are printed in their order.
TEST(PrintFailures, AnUnreadableRecordAmongOthersIsReported) {
  KioskFixture k;
  testing::openClub(k, testing::clubGolfers());
  k.files.probe.failReadAt = kRecordSize + 20;  // in record 2, ACE
  k.pc.type("3");
  EXPECT_FALSE(testing::runScreen(k, printGolferList));
  EXPECT_TRUE(k.screenShows(" 1 golfer(s) could not be read and are missing from the print-out: "));
  EXPECT_TRUE(k.screenShows("cannot read record 2 of ITEM.001"));
  const std::string list = testing::readGolden("list_elite.prn");
  const std::string withoutAce = testing::firstLines(list, 6) + list.substr(testing::firstLines(list, 7).size());
  EXPECT_EQ(testing::visible(k.pc.printer.bytes), testing::visible(withoutAce));
}

}  // namespace
}  // namespace kiosk
