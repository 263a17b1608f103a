/*
 * Checks the dialogue that shows a golfer's record, reached from the player's menu or the
 * manager's menu. The two helpers queue the keys up to the password, a test adds what follows, and
 * run() plays the script until a key is missing. Viewing alone changes nothing on disk; only the
 * manager's M and U write, and they do so at once. Where both a notice and what follows it matter,
 * a test uses two kiosks, one stopping at the notice and one dismissing it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kiosk/kiosk_fixture.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using testing::golfer;
using testing::KioskFixture;

const platform::KeyEvent kManager = keys::ctrlAlt('m');

// ZED is record 1 and ACE record 2, the reverse of the password order, so mixing up index position
// and record number would show or mark the wrong golfer.
std::vector<GolferRecord> twoGolfers() { return {golfer("ZED", "ZULU"), golfer("ACE", "ALPHA")}; }

// The menu choices act on a single key, and only the password needs Enter.
void viewAsGolfer(KioskFixture& k, const std::string& password) {
  k.pc.type("2");
  k.pc.type("1");
  k.pc.type(password);
  k.pc.enter();
}

void viewAsManager(KioskFixture& k, const std::string& password) {
  k.pc.press(kManager);
  k.pc.type("7");
  k.pc.type(password);
  k.pc.enter();
}

std::string lastNameShown(const KioskFixture& k) {
  // Offset 37 is screen column 38. The padding is cut off so that a comparison needs only the
  // label and the name.
  std::string name = k.row(5).substr(37, 35);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

TEST(ViewRecord, AGolferSeesHisRecordFoundByPasswordInAnyCase) {
  KioskFixture k;
  k.writeGolfers(twoGolfers());
  viewAsGolfer(k, "ace");
  k.run();
  EXPECT_EQ(k.columnOf(2, "   V I E W   G O L F   R E C O R D S   "), 21);
  // The password field stays blank for a golfer, even for the one who just typed it.
  EXPECT_EQ(k.row(5).substr(6, 28), " (1) Password   :           ");
  EXPECT_EQ(lastNameShown(k), " (2) Last Name : ALPHA");
  EXPECT_FALSE(k.screenShows("ACE"));
  EXPECT_EQ(k.columnOf(22, " Press <P> to print "), 31);
  // The string counts from 0, so this is column 31, where the print line begins.
  EXPECT_EQ(k.pc.colours(22)[30], 'a');
  EXPECT_EQ(k.columnOf(23, " Press <Esc> to exit View "), 28);
}

TEST(ViewRecord, TheManagerSeesThePasswordAndTheMarkChoices) {
  KioskFixture k;
  k.writeGolfers(twoGolfers());
  viewAsManager(k, "ZED");
  k.run();
  EXPECT_EQ(k.row(5).substr(6, 26), " (1) Password   : ZED     ");
  EXPECT_EQ(k.columnOf(22, " Press <P> to print, <M> to Mark, <U> to unmark "), 17);
}

// A password must match in full: AC does not find ACE. Unlike an empty entry, an unknown password
// keeps the view open for another try.
TEST(ViewRecord, AnUnknownPasswordGivesNoticeThreeAndAsksAgain) {
  KioskFixture k;
  k.writeGolfers(twoGolfers());
  viewAsGolfer(k, "AC");  // the start of a password is not the password
  k.run();
  EXPECT_EQ(k.columnOf(22, " Your  Password  was not found !  Try again. "), 18);

  KioskFixture again;
  again.writeGolfers(twoGolfers());
  viewAsGolfer(again, "AC");
  again.pc.type("x");  // dismisses the notice
  again.run();
  // The label takes 18 of the 69 characters and 51 blanks follow, so nothing of the refused entry
  // or of a record remains.
  EXPECT_EQ(again.row(5).substr(6, 69), " Enter Password : " + std::string(51, ' '));
  EXPECT_EQ(again.text(22), "");
}

TEST(ViewRecord, AnEmptyPasswordGivesNoticeTwoAndEndsTheView) {
  KioskFixture k;
  k.writeGolfers(twoGolfers());
  viewAsGolfer(k, "");
  k.run();
  EXPECT_EQ(k.columnOf(22, " You MUST enter a proper password ! "), 23);

  KioskFixture after;
  after.writeGolfers(twoGolfers());
  viewAsGolfer(after, "");
  after.pc.type("x");
  after.run();
  EXPECT_EQ(after.columnOf(2, "       P L A Y E R ' S   M E N U       "), 21);
}

TEST(ViewRecord, KeysAtTheRecord) {
  struct Case {
    bool manager;
    char printer;
    const char* key;
    const char* row22;  // the notice shown, or nothing
    bool viewEnds;
  };
  // The printer check applies to golfer and manager alike, while marking is refused to a golfer
  // even with a printer attached. The printer is set to Y where it should play no part.
  const Case cases[] = {
      {false, 'N', "p", " There is NO PRINTER connected to your system ! ", false},
      {true, 'N', "P", " There is NO PRINTER connected to your system ! ", false},
      {false, 'Y', "m", " Only Course Manager allowed this function ! ", false},
      {false, 'Y', "U", " Only Course Manager allowed this function ! ", false},
      // Any other key leaves without a notice, Esc included.
      {false, 'Y', "x", "", true},
      {true, 'Y', "\x1b", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.manager ? "manager " : "golfer ") + c.key + " printer " + c.printer);
    auto settings = testing::demoSettings();
    settings.printerAttached = c.printer;
    KioskFixture k(settings);
    k.writeGolfers(twoGolfers());
    const std::string before = k.readFile("ITEM.001");
    if (c.manager) {
      viewAsManager(k, "ACE");
    } else {
      viewAsGolfer(k, "ACE");
    }
    k.pc.type(c.key);
    k.run();
    if (c.viewEnds) {
      EXPECT_TRUE(k.screenShows("M E N U"));
      EXPECT_FALSE(k.screenShows("You must enter the correct information"));
    } else {
      // columnOf gives 0 for a text that is not on the row.
      EXPECT_NE(k.columnOf(22, c.row22), 0);
    }
    EXPECT_EQ(k.readFile("ITEM.001"), before);
    EXPECT_TRUE(k.pc.printer.bytes.empty());
  }
}

// A refusal does not end the view: once the notice is dismissed, the record and its prompt are
// back and another key can be tried.
TEST(ViewRecord, TheRecordStaysAfterARefusal) {
  KioskFixture k;
  k.writeGolfers(twoGolfers());
  viewAsGolfer(k, "ACE");
  k.pc.type("m");
  k.pc.type("x");  // dismisses notice 4
  k.run();
  EXPECT_EQ(lastNameShown(k), " (2) Last Name : ALPHA");
  EXPECT_EQ(k.columnOf(22, " Press <P> to print "), 31);
}

// M writes the mark straight away, with no save step, and only to record 2. In the second run ACE
// is marked and then unmarked, and the stored record must equal the original, so neither step may
// touch another field.
TEST(ViewRecord, TheManagerMarksAtOnceThenIsAskedForTheNextPassword) {
  KioskFixture k;
  k.writeGolfers(twoGolfers());
  viewAsManager(k, "ACE");
  k.pc.type("m");
  k.run();
  EXPECT_TRUE(k.storedRecord(2).marked());
  EXPECT_FALSE(k.storedRecord(1).marked());
  EXPECT_EQ(k.columnOf(22, " Record is now  MARKED  for deletion ! "), 21);

  KioskFixture next;
  next.writeGolfers(twoGolfers());
  viewAsManager(next, "ACE");
  next.pc.type("m");
  next.pc.type("x");  // goes on after the message
  next.pc.type("ACE");
  next.pc.enter();
  next.pc.type("u");
  next.pc.type("x");
  next.pc.enter();  // an empty password ends the view
  next.run();
  EXPECT_EQ(next.storedRecord(2), twoGolfers()[1]);
  EXPECT_EQ(next.columnOf(22, " You MUST enter a proper password ! "), 23);
}

// The write fails, so the error must take the place of the success message. The message names
// record 2, which is ACE's place in the file and not its place in the index.
TEST(ViewRecord, AMarkThatCannotBeWrittenIsToldAndNotShownAsDone) {
  KioskFixture k;
  k.writeGolfers(twoGolfers());
  const std::string before = k.readFile("ITEM.001");
  k.files.probe.failWrite = true;
  viewAsManager(k, "ACE");
  k.pc.type("m");
  k.run();
  EXPECT_EQ(k.readFile("ITEM.001"), before);
  EXPECT_TRUE(k.screenShows("The record could not be saved: cannot write record 2 of ITEM.001"));
  EXPECT_FALSE(k.screenShows("MARKED"));
  EXPECT_EQ(k.pc.sound.beeps, 1);
}

}  // namespace
}  // namespace kiosk
