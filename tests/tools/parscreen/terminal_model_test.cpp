/*
 * Feeds terminal byte sequences to a TerminalModel and checks the cells, cursor, keyboard flags
 * and replies that result. One test takes its bytes from the programs' own ScreenRenderer, so that
 * the two sides are held to the same meaning; the rest write the sequences out by hand. Sequences
 * count rows and columns from 1, while the model's cells, rowText() and cursor count from 0.
 */
#include "tools/parscreen/terminal_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/screen.h"
#include "platform/terminal/kitty_keys.h"
#include "platform/terminal/screen_renderer.h"

namespace parscreen {
namespace {

namespace kitty = platform::kitty;

// What the programs draw, through their own renderer, arrives cell for cell.
TEST(TerminalModel, ShowsWhatTheProgramsRendererDraws) {
  platform::Screen screen;
  // Every byte of code page 437 in every colour, blinking ones included.
  for (int i = 0; i < 256 * 2; ++i) {
    // Cell 200, for example, lands on row 3, column 41, with byte 200 in colour 200 % 32 = 8.
    // Colours from 16 up are the blinking ones.
    screen.locate(1 + i / 80, 1 + i % 80);
    screen.setColour(i % 32);
    screen.write(std::string(1, static_cast<char>(i % 256)));
  }
  screen.setColour(14);
  screen.locate(25, 1);
  screen.write("Last row, last column:");
  screen.locate(25, 80);
  screen.write("X");
  screen.locate(12, 40);
  platform::ScreenRenderer renderer;
  TerminalModel model;
  // Goes to the alternate screen and turns autowrap off, so that a character in the bottom right
  // corner cannot wrap and scroll the picture away.
  model.feed("\x1b[?1049h\x1b[?7l");
  model.feed(renderer.render(screen, 25, 80));

  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const platform::Cell& want = screen.at(r, c);
      const Cell& got = model.cells()[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
      const bool blank = want.ch == ' ' || want.ch == 0 || want.ch == 0xFF;
      SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
      // A blank may arrive as a space or as 0xFF, and its colours are not compared, since the
      // letter's colour does not show on it.
      if (blank) {
        EXPECT_TRUE(got.ch == ' ' || got.ch == 0xFF) << int(got.ch);
        continue;
      }
      EXPECT_EQ(got.ch, want.ch);
      // The low four bits are the letter's colour and 16 is blinking, so colour 30 is a blinking
      // 14.
      EXPECT_EQ(got.fg, want.colour & 15);
      EXPECT_EQ(got.blink, (want.colour & 16) != 0);
      EXPECT_EQ(got.bg, 0);
    }
  }
  EXPECT_EQ(model.cursorRow(), 11);
  EXPECT_EQ(model.cursorColumn(), 39);
  EXPECT_TRUE(model.cursorVisible());
}

// The escape sequences number colours with red as 1 and blue as 4, the PC the other way round.
// Bold adds 8: blue 34 becomes 1 + 8 = 9 and red 31 becomes 4 + 8 = 12, while 33 without bold is
// 6.
TEST(TerminalModel, LinuxConsoleBoldGivesTheBrightColours) {
  TerminalModel model;
  model.feed("\x1b[0;1;34;40mA\x1b[0;33mB\x1b[0;1;31;5mC");
  EXPECT_EQ(model.cells()[0][0].fg, 9);
  EXPECT_EQ(model.cells()[0][1].fg, 6);
  EXPECT_EQ(model.cells()[0][2].fg, 12);
  EXPECT_TRUE(model.cells()[0][2].blink);
}

TEST(TerminalModel, AnswersTheQueriesOfTheProgramsFrontend) {
  TerminalModel model;
  model.feed("\x1b[?1049h\x1b[?u\x1b[c");
  EXPECT_EQ(model.takeReplies(), "\x1b[?0u\x1b[?62;22c");
  model.feed(kitty::kPushProgramFlags);
  EXPECT_EQ(model.keyboardFlags(), kitty::kProgramFlags);
  model.feed("\x1b[?u\x1b[6n");
  EXPECT_EQ(model.takeReplies(), "\x1b[?" + std::to_string(kitty::kProgramFlags) + "u\x1b[1;1R");
  EXPECT_EQ(model.takeReplies(), "");
  // The main screen has its own stack: leaving the alternate one drops the flags.
  model.feed("\x1b[?1049l");
  EXPECT_EQ(model.keyboardFlags(), 0);
  // Pushes 1, then 9, and takes one entry off, which leaves 1 in force.
  model.feed("\x1b[?1049h\x1b[>1u\x1b[>9u\x1b[<u");
  EXPECT_EQ(model.keyboardFlags(), 1);
  // Taking off more entries than were pushed empties the stack and leaves the flags at 0.
  model.feed("\x1b[<5u");
  EXPECT_EQ(model.keyboardFlags(), 0);
  // The second number is the way to set: 1 replaces, 2 adds, 3 removes. The flags go 8, then 8 +
  // 16 = 24, then 16.
  model.feed("\x1b[=8;1u\x1b[=16;2u\x1b[=8;3u");
  EXPECT_EQ(model.keyboardFlags(), 16);
}

TEST(TerminalModel, TheMainScreenComesBackAfterTheAlternateOne) {
  TerminalModel model;
  model.feed("shell line\r\n$ ");
  model.feed(
      "\x1b[?1049h\x1b[2J\x1b[5;5H"
      "KIOSK");
  EXPECT_EQ(model.rowText(4).substr(4, 5), "KIOSK");
  EXPECT_EQ(model.rowText(0).substr(0, 10), std::string(10, ' '));
  model.feed("\x1b[?1049l");
  EXPECT_EQ(model.rowText(0).substr(0, 10), "shell line");
  EXPECT_EQ(model.cursorRow(), 1);
  EXPECT_EQ(model.cursorColumn(), 2);
}

// A hand-over clears the screen before the next program draws: the model
// says so until something is written again.
TEST(TerminalModel, AwaitsContentAfterAClearOrASwitchOfScreens) {
  TerminalModel model;
  model.feed("X");
  EXPECT_FALSE(model.awaitingContent());
  for (const char* bytes : {"\x1b[2J", "\x1b[?1049h", "\x1b[?1049h\x1b[40m\x1b[2J\x1b[H\x1b[?25l",
                            "\x1b"
                            "c"}) {
    // Returns to the main screen and writes there first, so that each round starts with content
    // and the switch to the alternate screen is a real one.
    model.feed(
        "\x1b[?1049l"
        "X");
    // The longest case goes on after its clear with a cursor move and the hiding of the cursor;
    // neither counts as content.
    model.feed(bytes);
    EXPECT_TRUE(model.awaitingContent()) << bytes;
    model.feed(
        "\x1b[H\x1b[0;97m"
        "Y");
    EXPECT_FALSE(model.awaitingContent()) << bytes;
  }
}

TEST(TerminalModel, WrapsAndScrollsAsATerminalDoes) {
  TerminalModel model;
  // With autowrap off the last column is overwritten.
  model.feed(
      "\x1b[?7l\x1b[1;79H"
      "abc");
  // 'a' takes column 79 and 'b' column 80, where 'c' then replaces 'b'.
  EXPECT_EQ(model.rowText(0).substr(78), "ac");
  EXPECT_EQ(model.cursorRow(), 0);
  // With it on, the character after the last column starts the next row.
  model.feed(
      "\x1b[?7h\x1b[1;79H"
      "abc");
  EXPECT_EQ(model.rowText(0).substr(78), "ab");
  EXPECT_EQ(model.rowText(1).substr(0, 1), "c");
  // A line feed on the bottom row scrolls the screen up.
  model.feed(
      "\x1b[25;1H"
      "bottom\r\nnext");
  EXPECT_EQ(model.rowText(23).substr(0, 6), "bottom");
  EXPECT_EQ(model.rowText(24).substr(0, 4), "next");
  EXPECT_EQ(model.rowText(0).substr(78), "  ");
  // The "c" that had wrapped to the second row is now on the first, so the screen moved up by
  // exactly one row.
  EXPECT_EQ(model.rowText(0).substr(0, 1), "c");
}

TEST(TerminalModel, EraseAndEditSequences) {
  struct Case {
    const char* bytes;
    const char* row0;  // the first 10 cells of row 1 afterwards
  };
  // The cursor address 1;4 is the cell that holds '3'. Erasing up to the cursor includes that
  // cell, which blanks four, and a tab from the first column stops at index 8. Title, character
  // set and device control strings leave no mark, and the byte 0x18 breaks off the sequence it
  // stands in. Literals are split where a following digit or letter would be read as part of the
  // hex escape.
  const Case cases[] = {
      {"0123456789\x1b[1;4H\x1b[K", "012       "},
      {"0123456789\x1b[1;4H\x1b[1K", "    456789"},
      {"0123456789\x1b[1;4H\x1b[2P", "01256789  "},
      {"0123456789\x1b[1;4H\x1b[2@", "012  34567"},
      {"0123456789\x1b[1;4H\x1b[3X", "012   6789"},
      {"0123456789\x1b[1;4H\x1b[J", "012       "},
      {"0123456789\x1b[1;3H\x1b[C"
       "X\x1b[2D"
       "Y",
       "01YX456789"},
      {"0123456789\x1b[1;3H\x1b"
       "7\x1b[5;5H"
       "Z\x1b"
       "8W",
       "01W3456789"},
      {"0123456789\r\t-", "01234567-9"},
      {"0123\x1b[31m\x1b(B\x1b]0;title\x07"
       "45\x1bP1$r\x1b\\67",
       "01234567  "},
      {"01\x1b[3\x18"
       "23",
       "0123      "},
  };
  for (const Case& c : cases) {
    TerminalModel model;
    model.feed(c.bytes);
    EXPECT_EQ(model.rowText(0).substr(0, 10), c.row0) << c.bytes;
  }
}

TEST(TerminalModel, CharactersThePcLacksShowAsQuestionMarks) {
  TerminalModel model;
  model.feed(
      "\xe2\x82\xac\xf0\x9f\x98\x80\xff\xc3"
      "(");
  // One mark each for the euro sign, the four-byte emoji, the stray 0xFF and the lead byte 0xC3
  // whose follower never came; the "(" after it must survive. The literal is split because two
  // question marks and a parenthesis form a trigraph.
  EXPECT_EQ(model.rowText(0).substr(0, 5),
            "?"
            "?"
            "?"
            "?(");
}

TEST(TerminalModel, RandomBytesKeepTheCursorOnTheScreen) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(0, 255);
  const std::string alphabet = "\x1b[?;:0123456789HJKmhlurstABCDPX@LM\r\n\x08\x09\x18\x07";
  TerminalModel model;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int i = 0; i < 64; ++i) {
      const int b = pick(random);
      // About half of the bytes are drawn from characters that make up escape sequences, as evenly
      // random ones would seldom form one; the rest are raw bytes from 128 up. The model is kept
      // across rounds, so a sequence cut off by the end of one goes on in the next.
      bytes.push_back(b < 128 ? alphabet[static_cast<std::size_t>(b) % alphabet.size()] : static_cast<char>(b));
    }
    model.feed(bytes);
    ASSERT_GE(model.cursorRow(), 0);
    ASSERT_LT(model.cursorRow(), TerminalModel::kRows);
    ASSERT_GE(model.cursorColumn(), 0);
    ASSERT_LT(model.cursorColumn(), TerminalModel::kColumns);
    // Taking the replies also empties them, so the limit of 1024 bytes holds for a single round of
    // 64.
    ASSERT_LT(model.takeReplies().size(), 64u * 16u);
  }
}

}  // namespace
}  // namespace parscreen
