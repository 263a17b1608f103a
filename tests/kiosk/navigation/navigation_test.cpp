/*
 * Drives the kiosk with scripted keys and checks the text, colours, sounds and program starts it
 * leaves behind. Each test queues its keys on a fixture first and then runs the kiosk, so the last
 * key queued decides which screen the checks see. Columns from columnOf count from 1, with 0 for
 * text that is not on the row, while the strings from colours are indexed from 0. A run that ends
 * by itself yields a status, which the shutdown and failed-start tests examine.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include "tests/support/kiosk/kiosk_fixture.h"
#include "kiosk/navigation/hand_over.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using platform::keys::Nav;
using testing::KioskFixture;

const platform::KeyEvent kManager = keys::ctrlAlt('m');
const platform::KeyEvent kBackToWelcome = keys::navigation(Nav::Del, keys::kCtrl | keys::kAlt, false);

TEST(WelcomeScreen, DrawsTheClubAndItsChoices) {
  KioskFixture k;
  k.run();
  EXPECT_EQ(k.columnOf(2, " T h e   P A R L O G "), 30);
  EXPECT_EQ(k.columnOf(6, "Welcome to Green Valley Golf Club"), 24);
  EXPECT_EQ(k.columnOf(7, "Members and guests welcome"), 28);
  EXPECT_EQ(k.columnOf(11, " NON-REGISTERED Golfers, please press <1> "), 20);
  EXPECT_EQ(k.columnOf(12, "  REGISTERED Golfers, please press <2> "), 21);
  EXPECT_EQ(k.columnOf(14, " Or, press <Esc> to Quit "), 28);
  EXPECT_EQ(k.columnOf(17, "For  EMERGENCY  SHUTDOWN  . . ."), 25);
  EXPECT_EQ(k.columnOf(18, "Press the  <F10>  Function Key."), 25);
  // Index 20 is column 21, the first letter after the leading blank of the text at column 20.
  EXPECT_EQ(k.pc.colours(11)[20], 'e');
  EXPECT_EQ(k.pc.colours(17)[25], 'c');
  EXPECT_EQ(k.text(22), "");
}

// What start-up found it cannot write, and a golfer file the welcome
// screen cannot read, are said where the prompts go; the first before the
// second.
TEST(WelcomeScreen, TellsWhatStandsInTheWayOfTheGolferFile) {
  struct Case {
    const char* name;
    bool readable;
    const char* cannotWrite;  // nullptr: writable
    const char* row21;
    const char* row22;
  };
  const Case cases[] = {
      {"cannot be read", false, nullptr,
       " The golfer file ITEM.001 cannot be used: ", " cannot read record 1 of ITEM.001"},
      {"cannot be written", true, "The club folder cannot be written by the user nobody",
       " The club folder cannot be written by the user nobody: ",
       " registering, saving scores and the purge will fail. "},
      {"neither", false, "The club folder cannot be written by the user nobody",
       " The club folder cannot be written by the user nobody: ",
       " registering, saving scores and the purge will fail. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KioskFixture k;
    k.writeGolfers({testing::golfer("ACE")});
    // Set only after the golfer is written, so the fault meets the kiosk's own reads of an
    // existing file.
    k.files.probe.failRead = !c.readable;
    const platform::Status writable = c.cannotWrite ? platform::Status::failure(c.cannotWrite) : platform::Status();
    try {
      // Called directly, not through the fixture's run, because the start-up status has to be
      // passed in. No key is queued, so running out of script at the welcome screen is the
      // expected way out.
      static_cast<void>(runKiosk(k.state, writable));
    } catch (const platform::ScriptExhausted&) {
    }
    EXPECT_EQ(k.columnOf(2, " T h e   P A R L O G "), 30);
    EXPECT_NE(k.columnOf(21, c.row21), 0) << k.row(21);
    EXPECT_NE(k.columnOf(22, c.row22), 0) << k.row(22);
    // The one-based column used as a zero-based index lands on the second character, past the
    // leading blank.
    EXPECT_EQ(k.pc.colours(21)[k.columnOf(21, c.row21)], 'c');
  }
}

TEST(WelcomeScreen, LongClubNameStartsAtColumnOne) {
  auto s = testing::demoSettings();
  // With the 11 characters of "Welcome to " this makes a line of 79, which leaves no room to start
  // further right than column 1.
  s.clubName = std::string(68, 'C');
  KioskFixture k(s);
  k.run();
  EXPECT_EQ(k.columnOf(6, "Welcome to "), 1);
}

TEST(WelcomeScreen, OtherKeysGiveNoticeOne) {
  KioskFixture k;
  // No key follows to dismiss the notice, so it is still on row 22 when the checks run.
  k.pc.press(keys::function(1));
  k.run();
  EXPECT_EQ(k.columnOf(22, " You must enter the correct information ! "), 20);
}

TEST(WelcomeScreen, RefusedKeysRedrawItWithoutRebuildingTheIndex) {
  // The reads of the golfer file by the one index rebuild at the start.
  KioskFixture opened;
  opened.writeGolfers({testing::golfer("ACE")});
  opened.run();
  const int oneRebuild = opened.files.probe.reads;
  // With a baseline of zero the comparisons below would hold even if the file were never read.
  ASSERT_GT(oneRebuild, 0);
  for (const platform::KeyEvent& key : {keys::character('3'), keys::character('a'), keys::function(1)}) {
    KioskFixture k;
    k.writeGolfers({testing::golfer("ACE")});
    k.pc.press(key);
    k.pc.type("x");  // dismisses notice 1
    k.run();
    // One tune means that the "x" was used up by the notice and was not refused as a second wrong
    // choice.
    EXPECT_EQ(k.pc.sound.tunes.size(), 1u) << int(key.makeCode);
    EXPECT_EQ(k.files.probe.reads, oneRebuild) << int(key.makeCode);
    EXPECT_EQ(k.columnOf(2, " T h e   P A R L O G "), 30) << int(key.makeCode);
  }
}

TEST(PlayerMenu, NeedsRecordsForEveryChoice) {
  KioskFixture k;
  k.pc.type("2");
  k.pc.type("1");
  k.run();
  EXPECT_EQ(k.columnOf(2, "       P L A Y E R ' S   M E N U       "), 21);
  EXPECT_EQ(k.columnOf(22, " There are NO RECORDS in the database ! "), 21);
  EXPECT_EQ(k.columnOf(19, " There are currently 0 record(s) in the file "), 20);
}

TEST(PlayerMenu, EscReturnsToTheWelcomeScreen) {
  KioskFixture k;
  k.pc.type("2");
  k.pc.escape();
  k.run();
  EXPECT_EQ(k.columnOf(2, " T h e   P A R L O G "), 30);
}

TEST(ManagerMenu, OpensFromTheCombinationAndRefusesWithoutRecordsOrPrinter) {
  auto s = testing::demoSettings();
  s.printerAttached = 'N';
  KioskFixture k(s);
  k.pc.press(kManager);
  k.pc.type("2");
  k.pc.type("x");  // dismisses notice 6
  // The file is still empty here, yet for this choice the missing printer is what the notice
  // names.
  k.pc.type("5");
  k.run();
  EXPECT_EQ(k.columnOf(2, "   M A N A G E R ' S    M E N U    "), 23);
  EXPECT_EQ(k.columnOf(9, " 1 - Add new Golfers to the data files "), 20);
  EXPECT_EQ(k.columnOf(16, " 8 - Delete a marked golf record "), 20);
  EXPECT_EQ(k.columnOf(22, " There is NO PRINTER connected to your system ! "), 17);
}

TEST(ManagerMenu, OtherDigitsAreRefusedAndThePurgeOpensOnAnEmptyFile) {
  KioskFixture k;
  k.pc.press(kManager);
  k.pc.type("9");
  k.pc.type("x");  // dismisses notice 1
  k.pc.type("8");
  k.run();
  // The single tune belongs to the refused "9"; the "8" is accepted although there are no records.
  EXPECT_EQ(k.pc.sound.tunes.size(), 1u);
  EXPECT_TRUE(k.screenShows("D E L E T I N G"));
}

TEST(ManagerMenu, CountLineAndEscapeToWelcome) {
  KioskFixture k;
  k.pc.press(kManager);
  k.pc.escape();
  k.pc.press(kManager);
  k.run();
  // The manager's combination that opened the menu stayed held until the
  // welcome screen was drawn; then it works again.
  EXPECT_EQ(k.text(23, 20), "There are currently 0 record(s) in the file");
  // The title starts at column 23 with three blanks, which puts its first letter at column 26.
  EXPECT_EQ(k.columnOf(2, "M A N A G E R"), 26);
  EXPECT_EQ(k.pc.colours(23)[19], 'a');
}

TEST(ManagerMenu, HeldCombinationOpensTheMenuWhenTheWelcomeScreenRearms) {
  KioskFixture k;
  k.pc.press(kManager);
  k.pc.type("1");        // a screen opened from the menu
  k.pc.press(kManager);  // held: remembered only
  k.pc.type("x");
  k.pc.press(kBackToWelcome);
  k.run();
  // The welcome screen was entered, but the remembered press opened the
  // manager's menu before anything was drawn.
  EXPECT_EQ(k.columnOf(2, "M A N A G E R"), 26);
  // Zero means not found: no welcome text is left on row 6.
  EXPECT_EQ(k.columnOf(6, "Welcome"), 0);
}

TEST(Shutdown, F10DrawsTheShutdownScreen) {
  KioskFixture k;
  // Opens the player's menu first, so the shutdown key is pressed away from the welcome screen
  // that advertises it.
  k.pc.type("2");
  k.pc.press(keys::function(10, keys::kCtrl));
  const std::optional<platform::Status> end = k.run();
  // Stops the test when the run gave no status, since the next line dereferences it.
  ASSERT_TRUE(end);
  EXPECT_TRUE(*end) << end->why();
  EXPECT_EQ(k.columnOf(7, "> > >   W  A  R  N  I  N  G   < < <"), 23);
  EXPECT_EQ(k.columnOf(12, " All  Data  Has  Been  Written  To  Disk ! "), 19);
  EXPECT_EQ(k.columnOf(14, " All  Files  Have  Been  CLOSED ! "), 24);
  EXPECT_EQ(k.columnOf(17, " Please  TURN  OFF  Your  Computer  Now ! "), 20);
  EXPECT_EQ(k.pc.colours(7)[22], 'u');
  EXPECT_EQ(k.pc.colours(17)[19], 'v');
  EXPECT_FALSE(k.pc.screen.cursorVisible());
  EXPECT_EQ(k.pc.screen.colour(), 2);
}

TEST(HandOver, EscStartsTheNextProgramBySettings) {
  struct Case {
    bool next1, next2;
    const char* program;
  };
  // With both settings on, the first wins: true and true start PARNEXT1. PARNEXT2 needs the first
  // off, and PARSHOW is left for neither.
  for (const Case c : {Case{false, false, "PARSHOW"}, Case{true, true, "PARNEXT1"}, Case{false, true, "PARNEXT2"}}) {
    auto s = testing::demoSettings();
    s.runNext1 = c.next1;
    s.runNext2 = c.next2;
    KioskFixture k(s);
    k.pc.escape();
    k.run();
    ASSERT_EQ(k.pc.programs.started.size(), 1u);
    EXPECT_EQ(k.pc.programs.started[0], c.program);
  }
}

TEST(HandOver, AProgramThatCannotStartEndsTheRunWithTheReason) {
  KioskFixture k;
  k.pc.programs.failure = "no such program in the club folder";
  k.pc.escape();
  const std::optional<platform::Status> end = k.run();
  ASSERT_TRUE(end);
  // The outer value is present because the run ended; the status inside it is the failure.
  EXPECT_FALSE(*end);
  EXPECT_EQ(end->why(), "cannot start PARSHOW: no such program in the club folder");
}

// Entering the manager's menu afresh from a nested dialogue, again and
// again, on a thread with a small stack: if abandoned screens piled up,
// the stack would overflow long before the end.
TEST(Navigation, EnteringAfreshDoesNotGrowTheStack) {
  KioskFixture k;
  // On the 1 MiB stack set below, 1,048,576 bytes over 10,000 rounds is about 104 bytes each, so
  // even a small frame left behind per round would overflow it.
  constexpr int kEntries = 10000;
  for (int i = 0; i < kEntries; ++i) {
    k.pc.press(kManager);
    k.pc.type("1");              // a dialogue opened from the menu
    k.pc.press(kBackToWelcome);  // leaves it to the welcome screen
  }
  // Ends the script in the manager's menu, which the last check looks for.
  k.pc.press(kManager);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* fixture) -> void* {
                  // The lambda captures nothing, as a pthread start routine must be a plain
                  // function pointer; the fixture comes in through the void pointer instead.
                  static_cast<KioskFixture*>(fixture)->run();
                  return nullptr;
                },
                &k),
            0);
  // The join must come before the checks: the thread works on the fixture in this function's
  // frame, and reading it earlier would be a data race.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  // All 30,001 presses were taken, so the run did not stop early in some other screen.
  EXPECT_TRUE(k.pc.keyboard.empty());
  EXPECT_EQ(k.columnOf(2, "M A N A G E R"), 26);
}

}  // namespace
}  // namespace kiosk
