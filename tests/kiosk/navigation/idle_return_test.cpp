// Idle return: a key wait anywhere but the welcome screen that waits the
// set minutes goes back to the welcome screen, with nothing written.
#include <gtest/gtest.h>

#include "kiosk/data/manager_pin.h"
#include "tests/support/kiosk/printing/print_fixture.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using testing::KioskFixture;

const platform::KeyEvent kManager = keys::ctrlAlt('m');
const std::string kWelcomeTitle = " T h e   P A R L O G ";
constexpr int kIdleSeconds = 5 * 60;

void leaveAfterFiveMinutes(Console& console) {
  console.setIdleReturn(std::chrono::minutes(5), [] { throw EnterWelcomeScreen{}; });
}

struct Place {
  const char* what;
  std::function<void(KioskFixture&)> reach;  // keys that lead there
  const char* shows;                         // text seen there
};

const std::vector<Place> kPlaces = {
    {"the manager's menu", [](KioskFixture& k) { k.pc.press(kManager); }, "M A N A G E R"},
    {"the registration's first screen", [](KioskFixture& k) { k.pc.type("1"); }, "Press <Enter> to add a record"},
    {"a password field",
     [](KioskFixture& k) {
       k.pc.type("1");
       k.pc.enter();
       k.pc.type("AB");
     },
     "Enter Password : AB"},
    {"a prompted line",
     [](KioskFixture& k) {
       k.pc.type("1");
       k.pc.enter();
       for (const char* entry : {"NEW", "LAST", "ONE"}) {
         k.pc.type(entry);
         k.pc.enter();
       }
       k.pc.type("y");  // typed, not yet ended
     },
     "Is the above information correct (Y or N) ? y"},
    {"the player's menu", [](KioskFixture& k) { k.pc.type("2"); }, "P L A Y E R"},
    {"the manager's PIN",
     [](KioskFixture& k) {
       k.writeFile(kManagerPinFileName, encodePinFile(ManagerPin{*hashPin("2468", PinCost::least), {}}));
       k.pc.press(kManager);
       k.pc.type("24");
     },
     "PIN : **"},
};

TEST(IdleReturn, EveryWaitGoesBackAfterTheSetTime) {
  for (const Place& place : kPlaces) {
    KioskFixture k;
    leaveAfterFiveMinutes(k.console);
    place.reach(k);
    k.pc.tick(kIdleSeconds - 1);
    k.run();
    EXPECT_TRUE(k.screenShows(place.shows)) << place.what;
    // The wait sleeps until the moment it must leave, no longer.
    ASSERT_TRUE(k.pc.keyboard.lastLimit()) << place.what;
    EXPECT_LE(k.pc.keyboard.lastLimit()->count(), 1000) << place.what;

    k.pc.tick(1);
    k.run();
    EXPECT_EQ(k.columnOf(2, kWelcomeTitle), 30) << place.what;
    EXPECT_FALSE(k.screenShows(place.shows)) << place.what;
    EXPECT_EQ(k.readFile("ITEM.001"), "") << place.what;
  }
}

TEST(IdleReturn, AKeyStartsTheTimeAgainAndTheWelcomeScreenWaitsForEver) {
  // The golfer file's reads of the same visit without the long waits: the
  // welcome screen entered once.
  const auto visit = [](KioskFixture& k, bool wait) {
    k.writeGolfers({testing::golfer("ACE")});
    leaveAfterFiveMinutes(k.console);
    if (wait) k.pc.tick(3 * kIdleSeconds);  // the welcome screen stays
    k.pc.type("1");
    k.pc.enter();
    if (wait) k.pc.tick(kIdleSeconds - 10);
    k.pc.type("A");
    if (wait) k.pc.tick(kIdleSeconds - 10);
    k.run();
  };
  KioskFixture quick;
  visit(quick, false);

  KioskFixture k;
  visit(k, true);
  EXPECT_TRUE(k.screenShows("Enter Password : A"));
  EXPECT_EQ(k.files.probe.reads, quick.files.probe.reads);
}

TEST(IdleReturn, OffUnlessSet) {
  KioskFixture k;
  k.pc.press(kManager);
  k.pc.tick(24 * 3600);
  k.run();
  EXPECT_TRUE(k.screenShows("M A N A G E R"));
}

// A printer that takes two minutes for every write.
class SlowPrinter : public platform::PrinterPort {
 public:
  SlowPrinter(platform::HeadlessPrinter& real, platform::HeadlessClock& clock) : real_(real), clock_(clock) {}
  platform::Status begin(const platform::PrintOutLabel& label) override { return real_.begin(label); }
  platform::Status write(std::string_view bytes) override {
    clock_.advance(120);
    return real_.write(bytes);
  }
  platform::Result<platform::Delivery> end() override { return real_.end(); }

 private:
  platform::HeadlessPrinter& real_;
  platform::HeadlessClock& clock_;
};

TEST(IdleReturn, APrintOutIsNeverCut) {
  KioskFixture k;
  testing::openClub(k, testing::clubGolfers());
  SlowPrinter slow(k.pc.printer, k.pc.clock);
  platform::Machine machine{k.pc.screen, k.pc.keyboard, k.pc.clock, k.pc.sound, k.files, slow, k.pc.programs};
  Console console(machine);
  TrapTable traps(testing::kAccessScanCode);
  console.setSpecialKeys(&traps);
  leaveAfterFiveMinutes(console);
  KioskState state(console, k.settings, traps);

  const std::int64_t start = platform::millisecondsOf(k.pc.clock.now());
  k.pc.press(kManager);
  k.pc.type("51");  // the golfer list, elite, with passwords
  k.pc.tick(kIdleSeconds - 1);
  try {
    static_cast<void>(runKiosk(state));
  } catch (const platform::ScriptExhausted&) {
  }
  EXPECT_GT(platform::millisecondsOf(k.pc.clock.now()) - start, 1000 * (kIdleSeconds + 60));
  testing::expectGolden(k.pc.printer.bytes, "list_passwords_elite.prn");
  // The manager's menu is back, its wait timed from the print-out's end.
  EXPECT_TRUE(k.screenShows("M A N A G E R"));
}

}  // namespace
}  // namespace kiosk
