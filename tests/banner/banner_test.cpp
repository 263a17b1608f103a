/*
 * Checks the marquee text, the logo cells and the colour scale by direct calls, and the banner's
 * main loop by scripted runs. Key presses and clock ticks are queued on a HeadlessMachine before
 * run() is called, and run() then works through them. A run leaves by an exception: ProgramStarted
 * once a key counts, or ScriptExhausted when the queue is empty; it returns only when PARDESK
 * cannot be started. One step is shown before the first wait, so n ticks give n + 1 steps, and the
 * expected rotations and frame counts rest on that.
 */
#include "banner/banner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "banner/logo.h"
#include "banner/marquee.h"
#include "platform/headless/headless.h"
#include "platform/pc_keys.h"

namespace banner {
namespace {

using platform::HeadlessMachine;
using platform::KeyEvent;
using platform::Screen;

// Turns the text left, wrapping at its length: "ABCD" by 1 gives "BCDA", by 5 the same. An empty
// text is returned as it is, because the remainder by a size of zero is undefined.
std::string rotatedLeft(std::string text, std::size_t by) {
  if (!text.empty()) std::rotate(text.begin(), text.begin() + static_cast<long>(by % text.size()), text.end());
  return text;
}

// Row text with code page 437 blocks shown as '#' (219) and '^' (223).
std::string picture(const Screen& screen, int row) {
  std::string out = screen.rowText(row);
  for (char& c : out) {
    if (c == '\xDB') c = '#';
    if (c == '\xDF') c = '^';
  }
  return out;
}

// Columns count from 1, as on the screen. The text must end by column 80: replace() would
// otherwise make the row longer than 80 and no comparison could match. A leading blank in the text
// counts, so rowWith(33, " #") has its block in column 34.
std::string rowWith(int column, const std::string& text) {
  std::string row(80, ' ');
  row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

// The second text is laid over the first, so the two ranges must not overlap.
std::string rowWith(int column, const std::string& text, int column2, const std::string& text2) {
  std::string row = rowWith(column, text);
  row.replace(static_cast<std::size_t>(column2 - 1), text2.size(), text2);
  return row;
}

// What the marquee row looked like at each keyboard wait, and how long the
// banner asked to sleep.
struct Frame {
  std::string row;
  int colour;
  // A wait without a limit is stored as the largest duration, which then fails the check against
  // kStepTime instead of passing unnoticed.
  std::chrono::milliseconds limit;
};

// Stands between the banner and the headless keyboard. Each wait is recorded first and passed on
// afterwards, so the frame is kept even when the wait throws because the script has ended.
class FilmingKeyboard : public platform::Keyboard {
 public:
  explicit FilmingKeyboard(HeadlessMachine& pc) : pc_(pc) {}
  std::optional<KeyEvent> poll() override { return pc_.keyboard.poll(); }
  void waitForInput(std::optional<std::chrono::milliseconds> limit) override {
    const int column = marqueeColumn(marqueeText().size());
    frames.push_back({pc_.row(kMarqueeRow), pc_.screen.at(kMarqueeRow, column).colour,
                      limit.value_or(std::chrono::milliseconds::max())});
    // The count includes the frame just stored, so the hook sees 1 at the first wait. It runs
    // before the wait is served and can still change what that wait meets.
    if (beforeWait) beforeWait(frames.size());
    pc_.keyboard.waitForInput(limit);
  }
  std::vector<Frame> frames;
  std::function<void(std::size_t)> beforeWait;

 private:
  HeadlessMachine& pc_;
};

class BannerRun : public ::testing::Test {
 protected:
  // The reason PARDESK could not be started.
  std::string run() { return Banner({pc.screen, pc.keyboard, pc.clock, pc.programs}).run().why(); }
  // Runs `steps` steps of one second each, filmed, until the script ends.
  std::vector<Frame> film(int steps) {
    // A machine of its own for each film, so that one test can film twice from the same starting
    // state.
    HeadlessMachine fresh(".");
    FilmingKeyboard keyboard(fresh);
    for (int i = 0; i < steps; ++i) fresh.tick();
    Banner banner({fresh.screen, keyboard, fresh.clock, fresh.programs});
    EXPECT_THROW(static_cast<void>(banner.run()), platform::ScriptExhausted);
    return keyboard.frames;
  }

  HeadlessMachine pc{"."};
  const std::string text = marqueeText();
  // Must stay declared after text: members are initialised in the order of declaration, and this
  // one reads the length of text.
  const int column = marqueeColumn(text.size());
};

TEST(Logo, ThreeBlocksSpellTheProductAtTheirPlacesAndColours) {
  Screen screen;
  drawLogo(screen);
  const std::vector<std::pair<int, std::string>> expected = {
      {1, rowWith(1, "")},
      {2, rowWith(33, " #^#  #^#  #^#")},
      {3, rowWith(33, " #^^  #^#  ##^")},
      {4, rowWith(33, " ^    ^ ^  ^ ^")},
      {5, rowWith(1, "")},
      {6, rowWith(18, " #    #^#", 44, " #^^")},
      {7, rowWith(18, " #    # #", 44, " # #")},
      {8, rowWith(18, " ^^^  ^^^", 44, " ^^^")},
      {9, rowWith(1, "")},
  };
  // The blank rows 1, 5 and 9 show that nothing spills above, between or below the blocks.
  for (const auto& [row, want] : expected) EXPECT_EQ(picture(screen, row), want) << "row " << row;
  for (const LogoBlock& block : kLogo) {
    // The width comes from the first of the three letter rows. The colour must hold for the whole
    // rectangle, the blank cells inside the letters included.
    const int width = static_cast<int>(blockLetterRow(block.word, 0).size());
    for (int r = block.row; r < block.row + 3; ++r) {
      for (int c = block.column; c < block.column + width; ++c) {
        EXPECT_EQ(screen.at(r, c).colour, block.colour) << r << "," << c;
      }
    }
  }
  std::string word;
  for (const LogoBlock& block : kLogo) word += block.word;
  EXPECT_EQ(word, "PARLOG");
}

TEST(MarqueeText, NamesTheProductBetweenBlanksThenInvites) {
  EXPECT_EQ(kProductBanner.front(), ' ');
  EXPECT_EQ(kProductBanner.back(), ' ');
  EXPECT_NE(kProductBanner.find("PARLOG"), std::string_view::npos);
  EXPECT_EQ(marqueeText(), std::string(kProductBanner) + " *  Press a key to continue  * ");
  // The marquee has a single row of 80 columns, so a longer text could not be shown whole.
  EXPECT_LE(marqueeText().size(), 80u);
}

// The first call keeps its text and later calls turn the kept one, which is why "ignored" never
// shows. Ten letters start at (80 - 10) / 2 + 1 = 36, and ten steps, one before the loop and nine
// in it, bring back the original order.
TEST(Marquee, FirstStepIsRotatedAndAFullTurnComesBack) {
  Screen screen;
  Marquee marquee;
  const std::string text = "ABCDEFGHIJ";
  marquee.showMarqueeStep(screen, text, 12);
  EXPECT_EQ(screen.rowText(12), rowWith(36, "BCDEFGHIJA"));
  EXPECT_EQ(screen.cursorRow(), 13);
  EXPECT_EQ(screen.cursorColumn(), 1);
  for (std::size_t i = 1; i < text.size(); ++i) marquee.showMarqueeStep(screen, "ignored", 12);
  EXPECT_EQ(screen.rowText(12), rowWith(36, text));
  EXPECT_EQ(marquee.kept(), text);
}

// The expected start is (80 - length) / 2 + 1 in whole numbers. A length of 39 gives 20 + 1 = 21
// and ends at 59, so the odd blank falls on the right.
TEST(Marquee, StartColumnRoundsDown) {
  struct Case {
    std::size_t length;
    int first;
    int last;
  };
  for (const Case& c : {Case{39, 21, 59}, Case{40, 21, 60}, Case{1, 40, 40}, Case{80, 1, 80}}) {
    Screen screen;
    Marquee marquee;
    marquee.showMarqueeStep(screen, std::string(c.length, 'x'), 12);
    const std::string row = screen.rowText(12);
    EXPECT_EQ(static_cast<int>(row.find('x')) + 1, c.first) << c.length;
    EXPECT_EQ(static_cast<int>(row.rfind('x')) + 1, c.last) << c.length;
  }
}

TEST(Marquee, EmptyTextWritesNothing) {
  Screen screen;
  Marquee marquee;
  marquee.showMarqueeStep(screen, "", 12);
  EXPECT_EQ(screen.rowText(12), std::string(80, ' '));
}

TEST(MarqueeColour, SpansNineToFifteen) {
  const std::vector<std::pair<double, int>> cases = {{0.0, 9},    {0.142, 9},  {0.143, 10},     {0.5, 12},
                                                     {0.857, 14}, {0.858, 15}, {0.99999994, 15}};
  for (const auto& [r, colour] : cases) EXPECT_EQ(marqueeColour(r), colour) << r;
}

TEST_F(BannerRun, KeyAtTheStartShowsOneStepIsConsumedAndStartsPardesk) {
  pc.press(platform::keys::character('a'));
  EXPECT_THROW(run(), platform::ProgramStarted);
  EXPECT_EQ(pc.programs.started, std::vector<std::string>{"PARDESK"});
  // The key has to be taken from the queue, or it would still be waiting when PARDESK reads the
  // keyboard.
  EXPECT_TRUE(pc.keyboard.empty());
  EXPECT_EQ(pc.row(12), rowWith(column, rotatedLeft(text, 1)));
  EXPECT_FALSE(pc.screen.cursorVisible());
  EXPECT_EQ(picture(pc.screen, 2), rowWith(33, " #^#  #^#  #^#"));
}

TEST_F(BannerRun, EveryKeyWithACodeEndsIt) {
  using namespace platform::keys;
  // PgDn is built with false as its last argument and still ends the banner, while Alt+Up built
  // that way does not in the next test; that argument alone does not decide it.
  const std::vector<KeyEvent> keys = {
      character(' '),
      character('Z'),
      character(3),
      enter(),
      escape(),
      function(1),
      function(10, kShift),
      function(12),
      navigation(Nav::Up),
      navigation(Nav::PgDn, 0, false),
      alt('x'),
  };
  for (const KeyEvent& key : keys) {
    HeadlessMachine fresh(".");
    fresh.press(key);
    Banner banner({fresh.screen, fresh.keyboard, fresh.clock, fresh.programs});
    EXPECT_THROW(static_cast<void>(banner.run()), platform::ProgramStarted) << int(key.makeCode);
    EXPECT_TRUE(fresh.keyboard.empty());
    EXPECT_EQ(banner.steps(), 1u);
  }
}

TEST_F(BannerRun, PressesWithoutACodeDoNotEndIt) {
  KeyEvent shiftAlone;
  shiftAlone.makeCode = 0x2A;
  shiftAlone.shiftState = platform::shift::kLeftShift;
  shiftAlone.hasKeystroke = false;
  pc.press(shiftAlone);
  pc.press(platform::keys::navigation(platform::keys::Nav::Up, platform::keys::kAlt, false));
  // Step 1 meets two presses that do not count, the first tick brings step 2, the second tick step
  // 3, and only then does "q" end the run.
  pc.tick();
  pc.press(shiftAlone);
  pc.tick();
  pc.press(platform::keys::character('q'));
  Banner banner({pc.screen, pc.keyboard, pc.clock, pc.programs});
  EXPECT_THROW(static_cast<void>(banner.run()), platform::ProgramStarted);
  EXPECT_EQ(banner.steps(), 3u);
  EXPECT_EQ(pc.row(12), rowWith(column, rotatedLeft(text, 3)));
}

TEST_F(BannerRun, KeyWhileSleepingStillShowsTheNextStepInFull) {
  // With the step shown at the start, size - 1 ticks make a full turn, so the row must read as the
  // unrotated text.
  for (std::size_t i = 1; i < text.size(); ++i) pc.tick();
  pc.press(platform::keys::enter());
  EXPECT_THROW(run(), platform::ProgramStarted);
  EXPECT_EQ(pc.row(12), rowWith(column, text));
}

TEST_F(BannerRun, ScrollsOneCharacterPerStepAndSleepsInTheKeyWait) {
  // Five ticks past the length carry the film beyond a full turn, so the wrap is checked as well.
  const std::vector<Frame> frames = film(static_cast<int>(text.size()) + 5);
  ASSERT_EQ(frames.size(), text.size() + 6);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].row, rowWith(column, rotatedLeft(text, i + 1))) << "step " << i + 1;
    // A limit of zero would turn the key wait into a busy loop; one above kStepTime would delay
    // the next step.
    EXPECT_GT(frames[i].limit.count(), 0) << "step " << i + 1;
    EXPECT_LE(frames[i].limit, kStepTime) << "step " << i + 1;
  }
}

TEST_F(BannerRun, ColoursAreTheSameAtEveryStart) {
  const std::vector<Frame> first = film(40);
  const std::vector<Frame> second = film(40);
  ASSERT_EQ(first.size(), second.size());
  FixedSeedRandom random;
  std::set<int> seen;
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].colour, second[i].colour) << "step " << i + 1;
    // One number is drawn for each step, starting with the first. An extra draw anywhere in the
    // banner would shift the whole sequence and fail here.
    EXPECT_EQ(first[i].colour, marqueeColour(random.next())) << "step " << i + 1;
    EXPECT_GE(first[i].colour, 9);
    EXPECT_LE(first[i].colour, 15);
    seen.insert(first[i].colour);
  }
  // Guards against a colour that hardly changes, which the comparison of two films alone would
  // accept.
  EXPECT_GE(seen.size(), 5u);
}

TEST_F(BannerRun, ClockSetBackDoesNotStallTheScroll) {
  HeadlessMachine fresh(".");
  FilmingKeyboard keyboard(fresh);
  keyboard.beforeWait = [&](std::size_t wait) {
    if (wait == 3) fresh.clock.set({1999, 12, 31, 22, 0, 0, 0});
  };
  for (int i = 0; i < 6; ++i) fresh.tick();
  Banner banner({fresh.screen, keyboard, fresh.clock, fresh.programs});
  EXPECT_THROW(static_cast<void>(banner.run()), platform::ScriptExhausted);
  // Six ticks make seven steps in an undisturbed run; the lower bound leaves room for steps lost
  // to the clock change.
  EXPECT_GE(banner.steps(), 5u);
  for (const Frame& frame : keyboard.frames) EXPECT_LE(frame.limit, kStepTime);
}

TEST_F(BannerRun, PardeskThatCannotStartGivesTheReason) {
  pc.programs.failure = "PARDESK was not found in /club";
  pc.press(platform::keys::character('x'));
  EXPECT_EQ(run(), "PARDESK was not found in /club");
  // The attempt is recorded even though it failed, and run() returns the reason instead of
  // throwing.
  EXPECT_EQ(pc.programs.started, std::vector<std::string>{"PARDESK"});
}

}  // namespace
}  // namespace banner
