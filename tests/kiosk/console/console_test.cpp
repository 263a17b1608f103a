/*
 * Checks the kiosk's console through what it leaves behind: screen rows, colours, cursor position,
 * beeps, tunes and the last key. Keys are queued before the call that reads them, because a wait
 * with nothing left in the queue throws ScriptExhausted. Some tests use that exception on purpose,
 * to stop the console in the middle of a wait and look at the screen. Special keys also leave a
 * call by exception, here EnterManagerMenu and ShutdownKiosk. Screen and sound records build up
 * over a test, so later counts include the earlier calls.
 */
#include "kiosk/console/console.h"

#include <gtest/gtest.h>

#include "kiosk/console/special_keys.h"
#include "tests/support/kiosk/kiosk_fixture.h"
#include "platform/posix/posix_printer.h"

namespace kiosk {
namespace {

using platform::keys::Nav;
namespace keys = platform::keys;

struct ConsoleTest : ::testing::Test {
  ConsoleTest() : pc(testing::freshFolder().string()), console(pc.machine()), traps(testing::kAccessScanCode) {
    console.setSpecialKeys(&traps);
  }
  // Reads n cells from a column counted from 1. A column of 0 would wrap to a huge offset and make
  // substr() throw.
  std::string at(int row, int column, std::size_t n) const {
    return pc.row(row).substr(static_cast<std::size_t>(column - 1), n);
  }
  // Must stay declared before console, which is constructed from pc.machine(); members are
  // initialised in the order of declaration.
  platform::HeadlessMachine pc;
  Console console;
  TrapTable traps;
};

TEST_F(ConsoleTest, CentreLineStartsWhereTheLengthSays) {
  struct Case {
    std::size_t length;
    int column;
  };
  for (const Case c : {Case{80, 1}, Case{79, 1}, Case{39, 21}, Case{38, 22}, Case{1, 40}}) {
    // Without this the "x" cells of the longer line before would remain to the left, and find()
    // would report the old start.
    console.clearScreen();
    console.centreLine(5, std::string(c.length, 'x'));
    EXPECT_EQ(pc.row(5).find('x') + 1, static_cast<std::size_t>(c.column)) << c.length;
    EXPECT_EQ(pc.screen.cursorRow(), 6);  // a full line too
  }
  // An empty line prints nothing but still moves the cursor to the start of the next row.
  console.centreLine(9, "");
  EXPECT_EQ(pc.screen.cursorRow(), 10);
  EXPECT_EQ(pc.screen.cursorColumn(), 1);
}

TEST_F(ConsoleTest, FrameBoxesColoursAndInside) {
  // Any colour other than 11 will do here; it shows that drawFrame() sets the colour it leaves
  // behind.
  console.setColour(4);
  console.drawFrame();
  EXPECT_EQ(pc.screen.colour(), 11);
  // substr() counts from 0, so this is columns 6 to 19: two corners with twelve line characters
  // between them.
  EXPECT_EQ(pc.row(1).substr(5, 14), "\xC9" + std::string(12, '\xCD') + "\xBB");
  EXPECT_EQ(pc.colours(1).substr(5, 14), std::string(14, '2'));
  EXPECT_EQ(pc.colours(1).substr(19, 42), std::string(42, '7'));
  EXPECT_EQ(at(2, 6, 1), "\xBA");
  EXPECT_EQ(at(2, 7, 12), std::string(12, ' '));
  EXPECT_EQ(at(4, 3, 1), "\xC9");
  EXPECT_EQ(at(20, 78, 1), "\xBC");
  EXPECT_EQ(pc.colours(12)[2], 'b');
  // The bottom row follows the top directly, so the sides have no rows to draw and the lower
  // corner must still land on row 11.
  console.drawBox(10, 10, 11, 20);  // no middle rows
  EXPECT_EQ(at(11, 10, 1), "\xC8");
}

TEST_F(ConsoleTest, ClearRegionAndWorkAreasKeepTheirEdges) {
  // A screen full of "#" makes each cleared cell visible, and each one wrongly cleared too.
  for (int r = 1; r <= 25; ++r) console.printAt(r, 1, std::string(80, '#'));
  // The last column is not cleared: 6 to 76 blanks columns 6 to 75, which is 70 cells. The cursor
  // ends on the row below the region.
  console.clearRegion(21, 23, 6, 76);
  EXPECT_EQ(pc.row(22), std::string(5, '#') + std::string(70, ' ') + std::string(5, '#'));
  EXPECT_EQ(pc.screen.cursorRow(), 24);
  console.clearRegion(5, 4, 6, 76);  // nothing
  // Equal columns clear no cell, yet the cursor still moves to the row after the region.
  console.clearRegion(7, 7, 30, 30);
  EXPECT_EQ(pc.row(7), std::string(80, '#'));
  EXPECT_EQ(pc.screen.cursorRow(), 8);
  console.clearWorkAreas();
  EXPECT_EQ(pc.row(5), std::string(5, '#') + std::string(70, ' ') + std::string(5, '#'));
  EXPECT_EQ(pc.row(21), std::string(75, ' ') + std::string(5, '#'));
  EXPECT_EQ(pc.row(20), std::string(80, '#'));
  EXPECT_EQ(pc.screen.cursorRow(), 24);
}

TEST_F(ConsoleTest, WaitKeyUpperCasesAndRunsTheClock) {
  // Two ticks lead to 23:59:59, one second short of midnight, so the date shown is still the one
  // set.
  pc.clock.set({1999, 12, 31, 23, 59, 57, 0});
  pc.tick(2);
  pc.type("y");
  console.waitKey();
  EXPECT_EQ(console.lastKey(), "Y");
  EXPECT_EQ(at(2, 8, 10), " 12/31/99 ");
  EXPECT_EQ(at(2, 64, 10), " 23:59:59 ");
  EXPECT_EQ(pc.colours(2).substr(7, 10), std::string(10, '9'));
  EXPECT_TRUE(pc.screen.cursorVisible());
  EXPECT_EQ(pc.screen.colour(), 11);
  EXPECT_EQ(pc.screen.cursorRow(), 3);

  // Code page 437 alpha (224) is a character; 224 with a key code is the
  // grey-key prefix of the enhanced keyboard.
  pc.press(keys::character(0xE0));
  console.waitKey();
  EXPECT_EQ(console.lastKey(), "\xE0");
  platform::KeyEvent greyHome = keys::navigation(Nav::Home);
  greyHome.character = 0xE0;
  pc.press(greyHome);
  console.waitKey();
  // The length is given because the text starts with NUL, where a plain C string would end. "G" is
  // 0x47, the scan code of Home.
  EXPECT_EQ(console.lastKey(), std::string("\0G", 2));

  // Upper-casing reaches the key code too: Alt+F10 reads as NUL and "q".
  console.setSpecialKeys(nullptr);
  pc.press(keys::function(10, keys::kAlt));
  console.waitKey();
  EXPECT_EQ(console.lastKey(), key::pgDn);
  // Alt+F2 has the key code 0x69, which is "i"; upper-cased it becomes "I", 0x49, the code of
  // PgUp.
  pc.press(keys::function(2, keys::kAlt));
  console.waitKey();
  EXPECT_EQ(console.lastKey(), key::pgUp);
}

// A print-out never sits half-sent behind a prompt: the bytes the printer
// port holds back go out before the kiosk waits for a key.
TEST(ConsoleWaits, HeldPrinterBytesGoOutBeforeAKeyWait) {
  const auto folder = testing::freshFolder();
  const auto spool = folder / "spool";
  platform::HeadlessMachine pc(folder.string());
  platform::PosixPrinterPort printer(spool.string());
  // The headless machine's parts are used except for the printer, which is a real port writing to
  // the spool file.
  platform::Machine machine{pc.screen, pc.keyboard, pc.clock, pc.sound, pc.files, printer, pc.programs};
  Console console(machine);
  ASSERT_EQ(printer.begin({}).why(), "");
  ASSERT_TRUE(printer.write("LAST NAME\r\n"));
  // Shows that the port does hold the bytes back; otherwise the size after the key wait would
  // prove nothing.
  EXPECT_EQ(std::filesystem::file_size(spool), 0u);
  EXPECT_THROW(console.waitKey(), platform::ScriptExhausted);  // waiting, no key comes
  // Nine characters and the two line-end bytes make 11. The size is the same after end(), so
  // nothing is sent twice.
  EXPECT_EQ(std::filesystem::file_size(spool), 11u);
  EXPECT_EQ(printer.end().why(), "");
  EXPECT_EQ(std::filesystem::file_size(spool), 11u);
}

TEST_F(ConsoleTest, FieldsTakeOnlyTheirCharacters) {
  console.locate(10, 20);
  pc.type("o'br");
  pc.press(keys::escape());
  // The blank is refused but what was typed stays. The notice moves the cursor to row 24, so the
  // rest of the name is echoed there while the result is still one name.
  pc.type(" ");  // refused: notice 1
  pc.type("x");  // dismisses the notice
  pc.type("ien");
  pc.enter();
  EXPECT_EQ(console.readNameField(), "O'BRIEN");
  EXPECT_EQ(pc.sound.tunes.size(), 1u);
  EXPECT_EQ(at(10, 20, 4), "O'BR");
  EXPECT_EQ(at(24, 1, 3), "IEN");

  // Left and Backspace remove nothing, so "7.2" and ".1" join to "7.2.1". The field returns text,
  // which is why two points are accepted.
  pc.type("7.2");
  pc.press(keys::navigation(Nav::Left));
  pc.press(keys::backspace());
  pc.type(".1");
  pc.enter();
  console.locate(12, 1);
  EXPECT_EQ(console.readNumberField(), "7.2.1");
  EXPECT_EQ(pc.sound.beeps, 2);
  EXPECT_EQ(at(12, 1, 5), "7.2.1");

  pc.enter();
  EXPECT_EQ(console.readPasswordField(), "");
}

TEST_F(ConsoleTest, CheckLengthRefusesOnlyLongerTexts) {
  // No key is queued for this call, so it also shows that a text of exactly the allowed length
  // causes no wait.
  EXPECT_TRUE(console.checkLength(10, 30, "ABCDEFGH", 8));
  EXPECT_EQ(pc.sound.beeps, 0);

  console.printAt(10, 30, "ABCDEFGHI");
  pc.type("k");
  EXPECT_FALSE(console.checkLength(10, 30, "ABCDEFGHI", 8));
  EXPECT_EQ(pc.sound.beeps, 1);
  // After the key, the 46 cells from column 30 to 75 are blank and the refused entry is gone.
  EXPECT_EQ(at(10, 30, 46), std::string(46, ' '));
  EXPECT_EQ(at(10, 76, 1), " ");
  EXPECT_EQ(pc.row(23), std::string(80, ' '));
  EXPECT_EQ(console.lastKey(), "K");
}

TEST_F(ConsoleTest, PromptLineAnswerForms) {
  struct Case {
    std::string typed;
    LineForm form;
    std::string result;
    bool redo;
  };
  const Case cases[] = {
      {"  Y", LineForm::answer, "Y", false},
      {"y", LineForm::answer, "y", false},
      {"YES", LineForm::plainAnswer, "YES", false},
      {"", LineForm::answer, "", false},
      {"Y  ", LineForm::answer, "Y", false},
      {"\" a, b \"", LineForm::answer, " a, b ", false},
      {"Y,N", LineForm::answer, "N", true},
      {"\"A\" B", LineForm::answer, "N", true},
      {" a, b ", LineForm::wholeLine, " a, b ", false},
      {"\xE0 \x82", LineForm::wholeLine, "\xE0 \x82", false},  // alpha and e-acute are characters
  };
  // Outside quotes the blanks at both ends are dropped and a comma is refused, as is text after a
  // closing quote. Inside quotes blanks and commas are kept, and wholeLine returns the line
  // untouched.
  for (const Case& c : cases) {
    console.clearScreen();
    pc.type(c.typed);
    pc.enter();
    // A refused line makes the same call ask again, so a second answer must be ready or the wait
    // would throw.
    if (c.redo) {
      pc.type("N");
      pc.enter();
    }
    EXPECT_EQ(console.promptLine(" Answer", c.form), c.result) << c.typed;
    EXPECT_EQ(pc.row(1).rfind(c.form == LineForm::answer ? " Answer? " : " Answer", 0), 0u) << c.typed;
    EXPECT_EQ(pc.row(2).rfind("Redo from start", 0) == 0, c.redo) << c.typed;
  }
}

TEST_F(ConsoleTest, PromptLineNumbersRefuseWhatTheTargetCannotHold) {
  pc.type("abc");
  pc.enter();
  pc.type("70.3");
  pc.enter();
  EXPECT_FLOAT_EQ(console.promptFloat(""), 70.3f);
  EXPECT_EQ(pc.row(2).substr(0, 15), "Redo from start");

  // One promptInteger() call refuses all five before it takes the line after them. 32767.5 is too
  // big because it rounds to 32768, while -32768.5 rounds to -32768 and fits; a half goes to the
  // even neighbour, as 2.5 giving 2 shows.
  for (const char* tooBig : {"40000", "32767.5", "-32769", "1E40", "5 6"}) {
    pc.type(tooBig);
    pc.enter();
  }
  pc.type("-32768.5");
  pc.enter();
  EXPECT_EQ(console.promptInteger(""), -32768);
  pc.enter();
  EXPECT_EQ(console.promptInteger(""), 0);
  pc.type("2.5");
  pc.enter();
  EXPECT_EQ(console.promptInteger(""), 2);
}

TEST_F(ConsoleTest, PromptLineEditsAndLimitsTheLine) {
  pc.type("AB");
  pc.press(keys::backspace());
  pc.press(keys::backspace());
  // One Backspace more than there are letters: it must not eat into the prompt.
  pc.press(keys::backspace());
  pc.type("N");
  pc.press(keys::navigation(Nav::Left));
  pc.enter();
  console.locate(5, 1);
  EXPECT_EQ(console.promptLine("Save", LineForm::answer), "N");
  EXPECT_EQ(pc.row(5).substr(0, 8), "Save? N ");

  pc.type(std::string(300, 'x'));
  pc.enter();
  EXPECT_EQ(console.promptLine("", LineForm::wholeLine).size(), Console::kLongestLine);
  // 300 typed less 45 refused leaves 255. The count covers the whole test, so the extra Backspace
  // and the Left before made no sound.
  EXPECT_EQ(pc.sound.beeps, 45);
}

TEST_F(ConsoleTest, SpecialKeyInALineActsWhenTheLineEnds) {
  pc.type("Y");
  // The special key leaves no mark in the line: typing goes on, "YES" is echoed in full, and the
  // exception comes only with Enter.
  pc.press(keys::ctrlAlt('m'));
  pc.type("ES");
  pc.enter();
  EXPECT_THROW(console.promptLine("", LineForm::answer), EnterManagerMenu);
  EXPECT_EQ(pc.row(1).substr(0, 5), "? YES");

  pc.type("AB");
  pc.press(keys::function(10, keys::kShift));
  // No Enter is queued here, so in a password field the special key acts at once.
  EXPECT_THROW(console.readPasswordField(), ShutdownKiosk);
}

TEST_F(ConsoleTest, NoticeBlanksThePromptRowsAndPlaysTheAlert) {
  // Filled rows show the extent of the blanking: columns 6 to 75 go, five cells at each edge stay.
  for (int r = 21; r <= 23; ++r) console.printAt(r, 1, std::string(80, '#'));
  console.setColour(4);
  pc.type("q");
  console.showNotice(NoticeCode::passwordNotFound);
  EXPECT_EQ(pc.row(21), std::string(5, '#') + std::string(70, ' ') + std::string(5, '#'));
  EXPECT_EQ(pc.row(22), pc.row(21));
  EXPECT_EQ(pc.screen.colour(), 11);
  EXPECT_EQ(pc.screen.cursorRow(), 24);
  EXPECT_EQ(console.lastKey(), "Q");
  ASSERT_EQ(pc.sound.tunes.size(), 1u);
  const platform::Tune& tune = pc.sound.tunes[0];
  EXPECT_TRUE(tune.background);
  ASSERT_EQ(tune.tones.size(), 4u);
  // 1760 Hz is the note A6 and 1976 Hz is B6, rounded to whole hertz.
  EXPECT_EQ(tune.tones[0].frequencyHz, 1760);
  EXPECT_EQ(tune.tones[1].frequencyHz, 1976);
}

TEST_F(ConsoleTest, NoticeMessagesSitWhereTheyBelong) {
  // Offsets from 0 of the first visible character for codes 1 to 7: code 1 has 20, which is column
  // 21. The colour check below uses the same offset as an index.
  const int columns[] = {20, 23, 18, 18, 21, 21, 17};
  for (int code = 1; code <= 7; ++code) {
    // With no key scripted the notice is still waiting when the run stops.
    EXPECT_THROW(console.showNotice(static_cast<NoticeCode>(code)), platform::ScriptExhausted);
    const std::string row = pc.row(22);
    EXPECT_EQ(static_cast<int>(row.find_first_not_of(' ')) + 1, columns[code - 1] + 1) << code;
    EXPECT_EQ(pc.row(23).find("Press any key") + 1, 28u);
    EXPECT_EQ(pc.colours(22)[static_cast<std::size_t>(columns[code - 1])], 'd');
  }
}

}  // namespace
}  // namespace kiosk
