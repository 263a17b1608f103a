/*
 * Exercises the text screen and the music parser purely through their results. The screen tests
 * place the cursor, write, and read back cells, row text and the cursor, with rows and columns
 * counted from 1. The tune tests parse a command string and check the pitch and the sounding and
 * silent time of its tones.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include "platform/sound.h"

namespace platform {
namespace {

TEST(Screen, WritesInCurrentColourAndWrapsAfterColumn80) {
  Screen screen;
  screen.setColour(13);
  screen.locate(3, 79);
  screen.write("abc");
  EXPECT_EQ(screen.at(3, 79).ch, 'a');
  EXPECT_EQ(screen.at(3, 80).ch, 'b');
  EXPECT_EQ(screen.at(4, 1).ch, 'c');
  EXPECT_EQ(screen.at(4, 1).colour, 13);
  EXPECT_EQ(screen.cursorRow(), 4);
  EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST(Screen, LineEndAfterAFullRowAddsNoEmptyRow) {
  Screen screen;
  screen.locate(5, 1);
  screen.writeLine(std::string(80, 'x'));
  // The 80th character fills row 5, and the line end that follows must not count twice: the cursor
  // is on row 6, not 7.
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 1);
  screen.writeLine();
  EXPECT_EQ(screen.cursorRow(), 7);
}

TEST(Screen, WritingPastTheBottomRowScrollsUp) {
  Screen screen;
  screen.locate(1, 1);
  screen.write("top");
  screen.locate(25, 1);
  screen.writeLine("bottom");
  // The line end on row 25 moves the text up one row, so "top" is lost from row 1.
  EXPECT_EQ(screen.rowText(24).substr(0, 6), "bottom");
  EXPECT_EQ(screen.rowText(1).substr(0, 3), "   ");
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(Screen, ColoursKeepTheBlinkBitAndClearUsesTheCurrentColour) {
  Screen screen;
  screen.setColour(30);
  screen.clear();
  EXPECT_EQ(screen.at(12, 40), (Cell{' ', 30}));
  EXPECT_EQ(screen.cursorRow(), 1);
  // 47 is 32 + 15 and only the low five bits stay, giving 15; 30 fits in them.
  screen.setColour(47);
  EXPECT_EQ(screen.colour(), 15);
}

TEST(Music, AlertTuneIsFourFortiethNotesInTheBackground) {
  const Tune tune = parseMusic("MB L40 o4 ABAB");
  EXPECT_TRUE(tune.background);
  ASSERT_EQ(tune.tones.size(), 4u);
  const int expected[] = {1760, 1976, 1760, 1976};
  // A fortieth note lasts 50 ms, of which seven eighths sound: 43.75 + 6.25.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tune.tones[i].frequencyHz, expected[i]);
    EXPECT_DOUBLE_EQ(tune.tones[i].soundingMs, 43.75);
    EXPECT_DOUBLE_EQ(tune.tones[i].silentMs, 6.25);
  }
}

TEST(Music, OctaveSixAndOtherCommands) {
  EXPECT_EQ(parseMusic("O6 C").tones.at(0).frequencyHz, 4186);
  EXPECT_EQ(parseMusic("O6 B").tones.at(0).frequencyHz, 7902);
  const Tune t = parseMusic("T60 ML L4 C P8 MS D.");
  ASSERT_EQ(t.tones.size(), 3u);
  EXPECT_FALSE(t.background);
  EXPECT_DOUBLE_EQ(t.tones[0].soundingMs, 1000);
  EXPECT_EQ(t.tones[1].frequencyHz, 0);
  EXPECT_DOUBLE_EQ(t.tones[1].silentMs, 500);
  EXPECT_DOUBLE_EQ(t.tones[2].soundingMs + t.tones[2].silentMs, 1500);
  EXPECT_DOUBLE_EQ(t.tones[2].soundingMs, 1125);
}

}  // namespace
}  // namespace platform
