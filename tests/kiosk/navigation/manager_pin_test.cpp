// The manager's PIN asked for before the manager's menu, and its lock-out.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "kiosk/data/manager_pin.h"
#include "tests/support/kiosk/kiosk_fixture.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using platform::keys::Nav;
using testing::KioskFixture;

const platform::KeyEvent kManager = keys::ctrlAlt('m');
// The same key with the Caps Lock bit added, to call the menu under another lock state.
const platform::KeyEvent kManagerCapsLock = [] {
  platform::KeyEvent e = keys::ctrlAlt('m');
  e.shiftState |= platform::shift::kCapsLock;
  return e;
}();
const platform::KeyEvent kBackToWelcome = keys::navigation(Nav::Del, keys::kCtrl | keys::kAlt, false);
const std::string kManagerTitle = "   M A N A G E R ' S    M E N U    ";
const std::string kWelcomeTitle = " T h e   P A R L O G ";

// The least cost keeps the many hashes of these tests quick. A failed ASSERT leaves only this
// helper, not the test that called it.
void setPin(const KioskFixture& k, const std::string& pin, PinLockout lockout = {}) {
  const auto hash = hashPin(pin, PinCost::least);
  ASSERT_TRUE(hash);
  k.writeFile(kManagerPinFileName, encodePinFile(ManagerPin{*hash, lockout}));
}

// ASSERT needs a void function, so an unreadable file is recorded by EXPECT and an empty lock-out
// is returned.
PinLockout storedLockout(const KioskFixture& k) {
  const auto pin = decodePinFile(k.readFile(kManagerPinFileName));
  EXPECT_TRUE(pin);
  return pin ? pin->lockout : PinLockout{};
}

// Lock ends are stored in whole seconds, so the milliseconds are dropped before comparing.
std::int64_t secondsOf(const platform::DateTime& t) { return platform::millisecondsOf(t) / 1000; }

TEST(ManagerPin, TheRightPinOpensTheMenu) {
  KioskFixture k;
  // Two wrong PINs already count and no lock is running: one more would lock, and the right PIN
  // must clear the count.
  setPin(k, "2468", {2, 0});
  k.pc.press(kManager);
  k.pc.type("24");
  // The keys end in the middle of the entry, which leaves the PIN prompt on the screen to be
  // looked at.
  k.run();
  EXPECT_EQ(k.text(21, 6), "           Enter the Course Manager's PIN and press <Enter>");
  EXPECT_EQ(k.text(22, 30), " PIN : **");
  EXPECT_EQ(k.text(23, 6), "                        Or press <Esc> to Quit");
  EXPECT_EQ(k.columnOf(2, kWelcomeTitle), 30);  // the screen it was called from stays behind

  KioskFixture again;
  setPin(again, "2468", {2, 0});
  again.pc.press(kManager);
  again.pc.type("2468");
  again.pc.enter();
  again.run();
  EXPECT_EQ(again.columnOf(2, kManagerTitle), 23);
  EXPECT_EQ(storedLockout(again), PinLockout{});
}

TEST(ManagerPin, AWrongPinGivesANoticeAndTheWelcomeScreen) {
  KioskFixture k;
  setPin(k, "2468");
  k.pc.press(kManager);
  // The right PIN with one digit more: a comparison of only the first four digits would let it
  // through.
  k.pc.type("24680");
  k.pc.enter();
  k.run();
  EXPECT_EQ(k.text(22, 6), "                That is NOT the Course Manager's PIN !");
  EXPECT_EQ(k.pc.sound.tunes.size(), 1u);
  EXPECT_EQ(storedLockout(k).wrongInARow, 1);

  KioskFixture after;
  setPin(after, "2468");
  after.pc.press(kManager);
  after.pc.type("1357");
  after.pc.enter();
  after.pc.type("x");  // dismisses the notice
  after.run();
  EXPECT_EQ(after.columnOf(2, kWelcomeTitle), 30);
  EXPECT_FALSE(after.screenShows("M A N A G E R"));
}

TEST(ManagerPin, DigitsOnlyBackspaceAndLengthBounds) {
  KioskFixture k;
  setPin(k, "2468");
  k.pc.press(kManager);
  k.pc.type("2a4 9");  // a letter and a blank beep
  k.pc.press(keys::backspace());
  k.pc.type("6");
  k.pc.enter();  // three digits: not yet
  k.pc.type("8");
  k.pc.enter();
  k.run();
  // The beeps are the letter, the blank and the Enter on 246. The 9 was taken and then erased, so
  // the entry ends as 2468; the early Enter neither closes it nor counts as a try.
  EXPECT_EQ(k.pc.sound.beeps, 3);
  EXPECT_EQ(k.columnOf(2, kManagerTitle), 23);
}

// Three wrong PINs lock PIN entry for a minute; each further one doubles
// the lock, up to an hour.
TEST(ManagerPin, LockOutDoublesUpToAnHour) {
  // From three wrong PINs on, the lock is 60 s doubled for each further one: 8 gives 60 x 32 =
  // 1920, 9 would give 3840 and is held at 3600. The row for 40 checks that the doubling does not
  // overflow.
  const std::vector<std::pair<int, std::int64_t>> locks = {{0, 0},   {2, 0},    {3, 60},   {4, 120},  {5, 240},
                                                           {6, 480}, {8, 1920}, {9, 3600}, {40, 3600}};
  for (const auto& [wrong, seconds] : locks) EXPECT_EQ(lockSeconds(wrong), seconds) << wrong;
  // A clock set back cannot stretch a lock.
  EXPECT_EQ(lockSecondsLeft({3, 10'000}, 100), 60);
  // The lock is over at the very second it ends. In the line above, 9900 s would remain, cut to
  // the 60 s that three wrong PINs earn.
  EXPECT_EQ(lockSecondsLeft({3, 10'000}, 10'000), 0);

  KioskFixture k;
  setPin(k, "2468");
  for (int i = 0; i < 3; ++i) {
    k.pc.press(kManager);
    k.pc.type("1111");
    k.pc.enter();
    // Dismisses the notice after the first two tries; the third notice stays up for the check
    // below.
    if (i < 2) k.pc.type("x");
  }
  k.run();
  EXPECT_TRUE(k.screenShows(" PIN entry is LOCKED !  Try again in 1 min 00 sec. "));
  const std::int64_t lockedAt = secondsOf(k.pc.clock.now());
  // The file holds the moment the lock ends, not its length.
  EXPECT_EQ(storedLockout(k), (PinLockout{3, lockedAt + 60}));

  // Within the minute the right PIN is not even asked for.
  k.pc.type("x");
  // 35 of the 60 seconds pass, so 25 remain.
  k.pc.tick(35);
  k.pc.press(kManager);
  k.run();
  EXPECT_TRUE(k.screenShows(" PIN entry is LOCKED !  Try again in 0 min 25 sec. "));

  // After it, one more wrong PIN locks for two minutes.
  k.pc.type("x");
  // These 25 seconds complete the minute, so the PIN is asked for again.
  k.pc.tick(25);
  k.pc.press(kManager);
  k.pc.type("9999");
  k.pc.enter();
  k.run();
  EXPECT_TRUE(k.screenShows(" PIN entry is LOCKED !  Try again in 2 min 00 sec. "));
  // A lock that has run out does not reset the count, which goes on from three to four.
  EXPECT_EQ(storedLockout(k).wrongInARow, 4);
}

TEST(ManagerPin, TheLockOutOutlastsARestart) {
  std::string stored;
  platform::DateTime lockedAt;
  {
    KioskFixture first;
    setPin(first, "2468", {2, 0});
    first.pc.press(kManager);
    first.pc.type("1111");
    first.pc.enter();
    first.run();
    // Only the file's bytes and the clock time are handed to the second kiosk, so the lock it
    // shows can come only from the file.
    stored = first.readFile(kManagerPinFileName);
    lockedAt = first.pc.clock.now();
  }
  KioskFixture second;  // a kiosk started afresh on the folder
  second.writeFile(kManagerPinFileName, stored);
  second.pc.clock.set(lockedAt);
  second.pc.clock.advance(10);
  second.pc.press(kManager);
  second.run();
  EXPECT_TRUE(second.screenShows(" PIN entry is LOCKED !  Try again in 0 min 50 sec. "));
  EXPECT_FALSE(second.screenShows("M A N A G E R"));
}

// The clock set back a day after a lock-out: the lock ends its length from
// when the kiosk sees it, not a day later.
TEST(ManagerPin, AClockSetBackNeverStretchesTheLockOut) {
  KioskFixture k;
  const std::int64_t now = secondsOf(k.pc.clock.now());
  // The stored end lies a day and a minute ahead, as if the clock had gone back a day just after
  // the lock began.
  setPin(k, "2468", {3, now + std::int64_t{24} * 3600 + 60});
  k.pc.press(kManager);
  k.run();
  EXPECT_TRUE(k.screenShows(" PIN entry is LOCKED !  Try again in 1 min 00 sec. "));
  // The shortened end must be written back: if it were only shown, every later look would start
  // from the distant end again and find a full minute left.
  EXPECT_EQ(storedLockout(k), (PinLockout{3, now + 60}));

  k.pc.type("x");
  k.pc.tick(61);
  k.pc.press(kManager);
  k.pc.type("2468");
  k.pc.enter();
  k.run();
  EXPECT_EQ(k.columnOf(2, kManagerTitle), 23);
  EXPECT_EQ(storedLockout(k), PinLockout{});
}

TEST(ManagerPin, SpecialKeysAndEscLeaveWithoutCountingATry) {
  struct Case {
    const char* what;
    platform::KeyEvent key;
    bool shutdown;
  };
  for (const Case& c : {Case{"F10", keys::function(10), true}, Case{"back to welcome", kBackToWelcome, false},
                        Case{"Esc", keys::escape(), false}}) {
    KioskFixture k;
    setPin(k, "2468");
    k.pc.press(kManager);
    k.pc.type("24");
    k.pc.press(c.key);
    k.pc.type("68");  // not taken as the PIN's rest
    k.pc.enter();
    const std::optional<platform::Status> end = k.run();
    // An ok status comes back only for the shutdown key; the other two leave the kiosk on the
    // welcome screen.
    EXPECT_EQ(end && end->ok(), c.shutdown) << c.what;
    if (!c.shutdown) {
      EXPECT_EQ(k.columnOf(2, kWelcomeTitle), 30) << c.what;
    }
    EXPECT_FALSE(k.screenShows("M A N A G E R")) << c.what;
    // The two digits typed before leaving are not held against the golfer or manager as a wrong
    // PIN.
    EXPECT_EQ(storedLockout(k), PinLockout{}) << c.what;
  }
}

TEST(ManagerPin, AskedOnceUntilTheWelcomeScreen) {
  KioskFixture k;
  setPin(k, "2468");
  k.pc.press(kManager);
  k.pc.type("2468");
  k.pc.enter();
  k.pc.type("1");                // a screen opened from the menu
  k.pc.press(kManagerCapsLock);  // another lock state: the menu afresh
  k.run();
  EXPECT_EQ(k.columnOf(2, kManagerTitle), 23);
  // Nothing stands where the PIN prompt would be, so the PIN given earlier still holds.
  EXPECT_EQ(k.text(22, 30), "");

  k.pc.press(kManager);  // the run starts again at the welcome screen
  k.run();
  EXPECT_EQ(k.text(22, 30), " PIN :");
}

// With no PIN file the menu opens unasked, so a file that is there but cannot be used must not be
// taken for a missing one.
TEST(ManagerPin, AnUnusablePinFileKeepsTheMenuClosed) {
  struct Case {
    const char* what;
    std::function<void(const KioskFixture&)> plant;
    std::string told;
  };
  const std::vector<Case> cases = {
      {"a damaged file",
       [](const KioskFixture& k) { k.writeFile(kManagerPinFileName, "hash 2468\nwrong 0\nlocked-until 0\n"); },
       "MANAGER.PIN is damaged"},
      {"a link that leads nowhere",
       [](const KioskFixture& k) {
         // The target does not exist, so a test that follows the link would report no file at all.
         std::filesystem::create_symlink(k.folder / "gone", k.folder / kManagerPinFileName);
       },
       "is a symbolic link, not a plain file"},
      {"a link to a good PIN file",
       [](const KioskFixture& k) {
         // The PIN file behind the link is valid, which leaves the link itself as the only ground
         // for refusal.
         setPin(k, "2468");
         std::filesystem::rename(k.folder / kManagerPinFileName, k.folder / "elsewhere");
         std::filesystem::create_symlink(k.folder / "elsewhere", k.folder / kManagerPinFileName);
       },
       "MANAGER.PIN is a symbolic link, not a plain file"},
      {"a folder", [](const KioskFixture& k) { std::filesystem::create_directory(k.folder / kManagerPinFileName); },
       "MANAGER.PIN is a folder, not a plain file"},
  };
  for (const Case& c : cases) {
    KioskFixture k;
    c.plant(k);
    k.pc.press(kManager);
    k.run();
    EXPECT_TRUE(k.screenShows("The manager's menu stays closed: MANAGER.PIN")) << c.what;
    EXPECT_TRUE(k.screenShows(c.told)) << c.what;
    EXPECT_FALSE(k.screenShows("M A N A G E R")) << c.what;
  }

  // A try that cannot be counted is not checked either.
  KioskFixture full;
  setPin(full, "2468");
  // The PIN typed below is the right one, so only the failed write can keep the menu closed. The
  // count has to be stored before the PIN is checked, or wrong tries would go on without ever
  // reaching a lock.
  full.files.probe.failReplace = true;
  full.pc.press(kManager);
  full.pc.type("2468");
  full.pc.enter();
  full.run();
  EXPECT_TRUE(full.screenShows("The manager's menu stays closed: cannot write MANAGER.PIN"));
  EXPECT_FALSE(full.screenShows("M A N A G E R"));
}

}  // namespace
}  // namespace kiosk
