/*
 * Drives the registration dialogue with scripted keys and checks the screen, the bytes of ITEM.001
 * and the index in memory. The keys are queued first; run() then plays them until the kiosk waits
 * for a key that is not there, so the screen a test reads is the one where its script ends.
 * Leaving out the key that dismisses a message is therefore how a test looks at that message. A
 * registration appends one record, and its card number is the record number plus one.
 */
#include <gtest/gtest.h>

#include "tests/support/kiosk/kiosk_fixture.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using testing::KioskFixture;

// Welcome "1", Enter at the first screen, then the form.
void registerFromWelcome(KioskFixture& k, const std::string& password, const std::string& last,
                         const std::string& first, const std::string& answer) {
  // The four entries go in the order the form asks for them, and Enter ends each. An empty string
  // here means a bare Enter, not a skipped prompt.
  k.pc.type("1");
  k.pc.enter();
  k.pc.type(password);
  k.pc.enter();
  k.pc.type(last);
  k.pc.enter();
  k.pc.type(first);
  k.pc.enter();
  k.pc.type(answer);
  k.pc.enter();
}

// The entries are typed in lower case and expected in upper case, since the dialogue converts them
// before storing. Record 1 gets card 2.
TEST(Registration, FirstGolferGetsCardTwoAndRecordOne) {
  KioskFixture k;
  registerFromWelcome(k, "abc12", "o'neil", "pat", "y");
  k.pc.type("x");  // after the stored message
  k.run();
  ASSERT_EQ(k.readFile("ITEM.001").size(), kRecordSize);
  // The records are compared as whole byte strings, so fields not set here must keep the values of
  // a default-constructed record, with no score left over.
  GolferRecord expected;
  expected.password.set("ABC12");
  expected.startDate.set("12-31-1999");
  expected.lastName.set("O'NEIL");
  expected.firstName.set("PAT");
  expected.cardNumber = 2;
  expected.deleteMark.set(" ");
  EXPECT_EQ(k.readFile("ITEM.001"), testing::bytesOf(expected));
  // The player's menu follows, counting the new golfer.
  EXPECT_EQ(k.columnOf(19, " There are currently 1 record(s) in the file "), 20);
  EXPECT_EQ(k.state.index.entry(1).recordNumber, 1);
}

// The script stops before the Y or N answer, so the completed form is still on screen.
TEST(Registration, ScreensOfTheDialogue) {
  KioskFixture k;
  k.pc.type("1");
  k.pc.enter();
  k.pc.type("PW");
  k.pc.enter();
  k.pc.type("SMITH");
  k.pc.enter();
  k.pc.type("JO");
  k.pc.enter();
  k.run();  // waits at the confirmation
  EXPECT_EQ(k.columnOf(2, "    A D D   N E W   R E C O R D S    "), 22);
  // The password PW was typed, yet only blanks follow the colon: a golfer's password is not shown
  // back.
  EXPECT_EQ(k.text(5, 7).substr(0, 27), " (1)   Password :          ");
  // The last name field is 18 wide: SMITH takes 5 and 13 blanks fill the rest.
  EXPECT_EQ(k.text(5, 38).substr(0, 35), " (2)  Last Name: SMITH" + std::string(13, ' '));
  EXPECT_EQ(k.text(6, 7).substr(0, 28), " (3)   Date     : 12-31-1999");
  EXPECT_EQ(k.text(7, 7).substr(0, 21), " (5) Card Number:  2 ");
  EXPECT_EQ(k.text(22, 7), " Is the above information correct (Y or N) ?");
}

// The manager keys are pressed before the registration starts, and the same field that stays blank
// for a golfer now shows the password.
TEST(Registration, ManagerSeesThePasswordShownBack) {
  KioskFixture k;
  k.pc.press(keys::ctrlAlt('m'));
  k.pc.type("1");
  k.pc.enter();
  k.pc.type("SECRET1");
  k.pc.enter();
  k.run();
  EXPECT_EQ(k.text(5, 7).substr(0, 26), " (1)   Password : SECRET1 ");
}

TEST(Registration, SixthGolferGetsCardSeven) {
  KioskFixture k;
  std::vector<GolferRecord> five;
  // The passwords run from E down to A, so the order in the file is the reverse of the password
  // order.
  for (const char* p : {"E", "D", "C", "B", "A"}) five.push_back(testing::golfer(p));
  k.writeGolfers(five);
  registerFromWelcome(k, "F", "NEW", "ONE", "Y");
  k.pc.type("x");
  k.run();
  EXPECT_EQ(k.storedRecord(6).cardNumber, 7);
  EXPECT_EQ(k.columnOf(19, " There are currently 6 record(s) in the file "), 20);
}

// Two whole records take 366 bytes and the 34 stray bytes make 400. The new record must start at
// 366, not at 400, and the file ends at 3 x 183 = 549 bytes; appending after the stray bytes would
// shift the record off its boundary.
TEST(Registration, PartialRecordAtTheEndIsOverwritten) {
  KioskFixture k;
  const std::string two = testing::bytesOf(testing::golfer("A")) + testing::bytesOf(testing::golfer("B"));
  k.writeFile("ITEM.001", two + std::string(34, '\x07'));
  registerFromWelcome(k, "C", "NEW", "ONE", "Y");
  k.pc.type("x");
  k.run();
  const std::string after = k.readFile("ITEM.001");
  ASSERT_EQ(after.size(), 3 * kRecordSize);
  EXPECT_EQ(after.substr(0, 366), two);
  EXPECT_EQ(k.storedRecord(3).password.trimmed(), "C");
}

// Covers the ways a registration is turned down after a password was typed. A plain N or n goes
// back quietly, while YES or an empty answer gets a notice, because the answer must be exactly one
// of the expected letters.
TEST(Registration, RefusalsStartOverAndWriteNothing) {
  struct Case {
    const char* name;
    std::string password, last, first, answer;
    const char* notice;  // on row 22 when the run stops, or empty
  };
  const Case cases[] = {
      {"taken password", "A", "", "", "", " You MUST enter a proper password ! "},
      {"answer N", "NEWPW", "SMITH", "JO", "N", ""},
      {"answer n", "NEWPW", "SMITH", "JO", "n", ""},
      {"answer YES", "NEWPW", "SMITH", "JO", "YES", " You must enter the correct information ! "},
      {"empty answer", "NEWPW", "SMITH", "JO", "", " You must enter the correct information ! "},
  };
  for (const Case& c : cases) {
    KioskFixture k;
    k.writeGolfers({testing::golfer("A")});
    const std::string before = k.readFile("ITEM.001");
    k.pc.type("1");
    k.pc.enter();
    k.pc.type(c.password);
    k.pc.enter();
    // An empty last name marks the case that ends at the password. Typing on would dismiss the
    // notice the test wants to see.
    if (!c.last.empty()) {
      k.pc.type(c.last);
      k.pc.enter();
      k.pc.type(c.first);
      k.pc.enter();
      k.pc.type(c.answer);
      k.pc.enter();
    }
    if (*c.notice) {
      k.run();
      EXPECT_NE(k.row(22).find(c.notice), std::string::npos) << c.name;
    } else {
      k.pc.enter();  // the first screen is back: Enter goes on to the form
      k.run();
      EXPECT_EQ(k.text(5, 7).substr(0, 18), " Enter Password : ") << c.name;
    }
    // Both the file and the index are checked, since a refused golfer left in either one would
    // upset later searches or record numbers.
    EXPECT_EQ(k.readFile("ITEM.001"), before) << c.name;
    EXPECT_EQ(k.state.index.recordCount(), 1) << c.name;
  }
}

TEST(Registration, EmptyPasswordGoesToTheWelcomeScreen) {
  KioskFixture k;
  k.pc.type("1");
  k.pc.enter();
  k.pc.enter();
  k.pc.type("x");  // dismisses notice 2
  k.run();
  // The notice plays one tune. Entries that are too long beep instead, which is counted
  // separately.
  EXPECT_EQ(k.pc.sound.tunes.size(), 1u);
  EXPECT_EQ(k.columnOf(2, " T h e   P A R L O G "), 30);
}

// For each of the three fields, an entry one character over the limit is refused and one exactly
// at the limit is taken: 8 for the password, 18 for the last name, 12 for the first name. Only the
// refused field is asked for again, so the earlier entries survive.
TEST(Registration, TooLongEntriesAreAskedAgain) {
  KioskFixture k;
  k.pc.type("1");
  k.pc.enter();
  k.pc.type("ABCDEFGHI");
  k.pc.enter();
  k.pc.type("x");  // after " Characters EXCEED maximum ! "
  k.pc.type("ABCDEFGH");
  k.pc.enter();
  k.pc.type(std::string(19, 'L'));
  k.pc.enter();
  k.pc.type("x");
  k.pc.type(std::string(18, 'L'));
  k.pc.enter();
  k.pc.type(std::string(13, 'F'));
  k.pc.enter();
  k.pc.type("x");
  k.pc.type(std::string(12, 'F'));
  k.pc.enter();
  k.pc.type("y");
  k.pc.enter();
  k.pc.type("x");
  k.run();
  EXPECT_EQ(k.pc.sound.beeps, 3);
  const GolferRecord stored = k.storedRecord(1);
  EXPECT_EQ(stored.password.trimmed(), "ABCDEFGH");
  EXPECT_EQ(stored.lastName.trimmed(), std::string(18, 'L'));
  EXPECT_EQ(stored.firstName.trimmed(), std::string(12, 'F'));
}

TEST(Registration, TooLongMessage) {
  KioskFixture k;
  k.pc.type("1");
  k.pc.enter();
  k.pc.type("ABCDEFGHI");
  k.pc.enter();
  k.run();
  EXPECT_EQ(k.columnOf(23, " Characters EXCEED maximum !  Press any key to continue. "), 12);
}

TEST(Registration, PreviousMarkIsNotCarriedIntoTheNewRecord) {
  KioskFixture k;
  GolferRecord marked = testing::golfer("A");
  // The mark and the count of 7 are there to be noticed if the new record were built on top of the
  // golfer loaded before it.
  marked.deleteMark.set("*");
  marked.totalScores = 7;
  k.writeGolfers({marked});
  // The taken password loads the marked golfer into the buffer first.
  k.pc.type("1");
  k.pc.enter();
  k.pc.type("A");
  k.pc.enter();
  k.pc.type("x");  // dismisses notice 2; the first screen is back
  k.pc.enter();
  k.pc.type("B");
  k.pc.enter();
  k.pc.type("NEW");
  k.pc.enter();
  k.pc.type("ONE");
  k.pc.enter();
  k.pc.type("y");
  k.pc.enter();
  k.pc.type("x");
  k.run();
  const GolferRecord stored = k.storedRecord(2);
  EXPECT_FALSE(stored.marked());
  EXPECT_EQ(stored.totalScores, 0);
}

TEST(Registration, AFailedWriteIsToldAndNothingIsStored) {
  KioskFixture k;
  k.writeGolfers({testing::golfer("A")});
  const std::string before = k.readFile("ITEM.001");
  k.files.probe.failWrite = true;
  registerFromWelcome(k, "B", "NEW", "ONE", "Y");
  // No key is queued after the answer, so the run stops at the failure message.
  k.run();
  EXPECT_FALSE(k.screenShows(" The information you have just provided has been "));
  EXPECT_TRUE(k.screenShows("could not be stored"));
  EXPECT_EQ(k.readFile("ITEM.001"), before);
  EXPECT_EQ(k.state.index.recordCount(), 1);
}

// A registration that fails on a full disk, part of the record written, or
// in the flush after it, leaves the golfer file byte for byte as it was,
// including the bytes of a partial record at its end.
TEST(Registration, AFailedAppendLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    // A record is 183 bytes, so room for 70 cuts the write off in the middle of it.
    long roomLeft;
    bool failSync;
  };
  for (const Case& c : {Case{"disk full after 70 bytes", 70, false}, Case{"disk full at once", 0, false},
                        Case{"flush failed", -1, true}}) {
    // With the tail, the file is 400 bytes long and the new record starts at 366. Writing 70 bytes
    // replaces the 34 stray ones and lengthens the file to 436, so undoing it takes both the old
    // bytes and the old length; cutting the file back to whole records would lose the tail.
    for (const std::string& tail : {std::string(), std::string(34, '\x07')}) {
      KioskFixture k;
      k.writeFile("ITEM.001", testing::bytesOf(testing::golfer("A")) + testing::bytesOf(testing::golfer("B")) + tail);
      const std::string before = k.readFile("ITEM.001");
      k.files.probe.roomLeft = c.roomLeft;
      k.files.probe.failSync = c.failSync;
      registerFromWelcome(k, "C", "NEW", "ONE", "Y");
      k.run();
      EXPECT_TRUE(k.screenShows("could not be stored")) << c.what;
      EXPECT_EQ(k.readFile("ITEM.001"), before) << c.what << ", tail " << tail.size();
      EXPECT_EQ(k.state.index.recordCount(), 2) << c.what;
    }
  }
}

// Card numbers and the record count are 16-bit: once the next card number
// would not fit, registration says so instead of storing a wrong one.
TEST(Registration, AFullGolferFileIsRefusedWithAMessage) {
  KioskFixture k;
  std::string bytes;
  const std::string one = testing::bytesOf(testing::golfer("A"));
  // With 32766 records the next would be record 32767 with card 32768, one more than a signed
  // 16-bit number holds.
  for (int i = 0; i < 32766; ++i) bytes += one;
  k.writeFile("ITEM.001", bytes);
  k.pc.type("1");
  k.pc.enter();
  // No answer to a confirmation is queued: the refusal appears without one.
  for (const char* entry : {"NEW", "LAST", "ONE"}) {
    k.pc.type(entry);
    k.pc.enter();
  }
  k.run();
  EXPECT_TRUE(k.screenShows("The golfer file is full: no more golfers can be registered."));
  EXPECT_EQ(k.readFile("ITEM.001").size(), bytes.size());
}

}  // namespace
}  // namespace kiosk
