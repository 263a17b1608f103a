/*
 * Checks the bytes that ScreenRenderer sends by replaying them on a model terminal and comparing
 * the result with the Screen they were rendered from. Most tests edit a Screen, hand render's
 * output to FakeTerminal::apply, which turns characters and CSI sequences into changes of one pen,
 * cursor and grid, and then let expectShows compare the cells and the cursor. Frames must be
 * replayed in the order they were rendered, because a later one may hold only what changed. The
 * colour tests compare sequences as strings instead. The random tests use fixed seeds, so a
 * failing frame fails again on the next run.
 */
#include "platform/terminal/screen_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace platform {
namespace {

// A terminal that understands exactly what the renderer may send (cursor
// moves, erase, attributes, cursor visibility, UTF-8 text) and fails the test
// on anything else. The symbols of bytes 1 to 31 are drawn double width, as
// some terminals do, so that a renderer relying on the cursor after them
// puts the next cell in the wrong place.
class FakeTerminal {
 public:
  // The defaults are the state after an attribute reset, and attributes() resets the pen by
  // assigning a fresh Glyph. 49 is the terminal's own default background; expectShows wants 40, so
  // a cell that was never painted or erased in black fails even where it should be blank.
  struct Glyph {
    char32_t ch = ' ';
    int foreground = 39;  // SGR code of the colour
    bool bold = false;
    bool blink = false;
    int background = 49;
  };

  FakeTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), grid_(static_cast<std::size_t>(rows * columns)) {}

  // Keeps no state between calls except pen, cursor and grid, so a sequence or character cut off
  // at the end of the bytes is a failure, not something the next call completes. A failed ASSERT
  // leaves only this function; the calling test goes on.
  void apply(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<std::uint8_t>(bytes[i]);
      if (b == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences are expected";
        // A CSI sequence ends at its first byte from 0x40 to 0x7E. For "\x1b[3;6H" the scan stops
        // at H, and control() gets "3;6" and 'H'.
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size());
        control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      ASSERT_GE(b, 0x20) << "raw control byte " << int(b) << " sent";
      ASSERT_NE(b, 0x7F) << "raw DEL sent";
      char32_t cp = b;
      std::size_t length = 1;
      // The lead byte gives the length and the top bits, tested from the longest form down because
      // each lower bound also admits the longer ones. For E2 95 94, 0xE2 gives 2 and length 3; the
      // loop below makes it 0x95 and then 0x2554, the corner ╔.
      if (b >= 0xF0) {
        cp = b & 0x07;
        length = 4;
      } else if (b >= 0xE0) {
        cp = b & 0x0F;
        length = 3;
      } else if (b >= 0xC0) {
        cp = b & 0x1F;
        length = 2;
      }
      ASSERT_LE(i + length, bytes.size());
      for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (bytes[i + k] & 0x3F);
      put(cp);
      i += length;
    }
  }

  // Rows and columns count from 1 as in the terminal's own sequences, so on 80 columns row 2,
  // column 1 is element 80.
  const Glyph& at(int row, int column) const {
    return grid_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
  }
  // The whole row with its trailing blanks, as UTF-8: a byte offset into it equals a column only
  // while the cells before it are ASCII.
  std::string text(int row) const {
    std::string out;
    for (int c = 1; c <= columns_; ++c) cp437::appendUtf8(out, at(row, c).ch);
    return out;
  }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursorShown() const { return cursorShown_; }
  // Counts characters sent, even those that repeat what the cell already showed; erased cells are
  // not counted.
  int cellsWritten() const { return cellsWritten_; }
  void resetCount() { cellsWritten_ = 0; }

 private:
  static bool doubleWidth(char32_t ch) {
    // Built once, on the first call, from the same table the renderer's output is checked against.
    static const std::vector<char32_t> symbols = [] {
      std::vector<char32_t> out;
      for (int b = 1; b < 0x20; ++b) out.push_back(cp437::toUnicode(static_cast<std::uint8_t>(b)));
      return out;
    }();
    return std::find(symbols.begin(), symbols.end(), ch) != symbols.end();
  }

  std::size_t index(int row, int column) const { return static_cast<std::size_t>((row - 1) * columns_ + column - 1); }
  // An erased cell: blank, in the background set now.
  Glyph erased() const { return Glyph{' ', pen_.foreground, pen_.bold, pen_.blink, pen_.background}; }

  void put(char32_t ch) {
    ++cellsWritten_;
    Glyph g = pen_;
    g.ch = ch;
    grid_[static_cast<std::size_t>((row_ - 1) * columns_ + column_ - 1)] = g;
    // A wide symbol is stored in one cell but moves the cursor by two, so a character sent
    // straight after it lands one column too far right and expectShows finds it. At the last
    // column the cursor stays: on 80 columns, 80 + 1 is cut back to 80.
    column_ = std::min(columns_, column_ + (doubleWidth(ch) ? 2 : 1));  // autowrap is off
  }

  // The numbers of a sequence's parameters (-1 where one is empty), and
  // whether it is a private mode.
  static void parameters(std::string_view params, std::vector<int>& p, bool& privateMode) {
    // -1 means that no digit has come yet, which keeps an empty parameter apart from an explicit
    // 0.
    int value = -1;
    for (char c : params) {
      if (c == '?') {
        privateMode = true;
      } else if (c == ';') {
        p.push_back(value);
        value = -1;
      } else {
        ASSERT_TRUE(c >= '0' && c <= '9') << "unexpected parameter byte";
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      }
    }
    // The last parameter has no semicolon after it. Empty params therefore still give one entry,
    // -1, and "\x1b[m" reaches attributes() as a single code 0, a reset.
    p.push_back(value);
  }

  // A missing and an empty parameter both take the fallback, so ";5" with H means row 1, column 5.
  // An explicit 0 is kept, and the range checks in moveCursor then reject it as a position.
  static int arg(const std::vector<int>& p, std::size_t n, int fallback) {
    return n < p.size() && p[n] >= 0 ? p[n] : fallback;
  }

  void control(std::string_view params, char final) {
    std::vector<int> p;
    bool privateMode = false;
    parameters(params, p, privateMode);
    // The ASSERT in parameters() returns only from there, so its failure has to be looked up here
    // before p is used. The check also sees earlier fatal failures of the same test, after which
    // sequences are ignored.
    if (::testing::Test::HasFatalFailure()) return;
    // Mode 25, the cursor's visibility, is the only private mode a frame may contain; h shows the
    // cursor and l hides it.
    if (privateMode) {
      ASSERT_EQ(arg(p, 0, 0), 25);
      ASSERT_TRUE(final == 'h' || final == 'l');
      cursorShown_ = final == 'h';
      return;
    }
    switch (final) {
      case 'J':
      case 'K':
      case 'X': erase(final, p); break;
      case 'm': attributes(p); break;
      // moveCursor also takes the finals nobody knows, and fails the test on them.
      default: moveCursor(final, p); break;
    }
  }

  // Relative moves stop at the edge, as on a real terminal. Absolute ones must lie inside the
  // window: a terminal would quietly clamp them, which would hide a miscalculated position.
  void moveCursor(char final, const std::vector<int>& p) {
    switch (final) {
      case 'H':
        row_ = arg(p, 0, 1);
        column_ = arg(p, 1, 1);
        ASSERT_TRUE(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_);
        break;
      case 'C': column_ = std::min(columns_, column_ + arg(p, 0, 1)); break;
      case 'D': column_ = std::max(1, column_ - arg(p, 0, 1)); break;
      case 'A': row_ = std::max(1, row_ - arg(p, 0, 1)); break;
      case 'B': row_ = std::min(rows_, row_ + arg(p, 0, 1)); break;
      case 'E':
        row_ = std::min(rows_, row_ + arg(p, 0, 1));
        column_ = 1;
        break;
      case 'F':
        row_ = std::max(1, row_ - arg(p, 0, 1));
        column_ = 1;
        break;
      case 'G':
        column_ = arg(p, 0, 1);
        ASSERT_TRUE(column_ >= 1 && column_ <= columns_);
        break;
      case 'd':
        row_ = arg(p, 0, 1);
        ASSERT_TRUE(row_ >= 1 && row_ <= rows_);
        break;
      default: FAIL() << "unexpected sequence final " << final;
    }
  }

  // Erasing leaves the cursor where it is and fills with the pen's background. An erase sent
  // before black is set leaves 49 in the cells, which expectShows does not accept.
  void erase(char final, const std::vector<int>& p) {
    switch (final) {
      case 'J':
        ASSERT_EQ(arg(p, 0, 0), 2);
        for (Glyph& g : grid_) g = erased();
        break;
      case 'K':  // to the end of the line; the cursor stays
        ASSERT_EQ(arg(p, 0, 0), 0);
        for (int c = column_; c <= columns_; ++c) grid_[index(row_, c)] = erased();
        break;
      default:  // X: n cells from the cursor on; the cursor stays
        for (int c = column_; c < column_ + arg(p, 0, 1) && c <= columns_; ++c) grid_[index(row_, c)] = erased();
        break;
    }
  }

  // Codes take effect from left to right, so in "0;91;40;5" the reset comes first and bright red,
  // black and blink stay. Bold and the 90 to 97 range are recorded separately because the renderer
  // has a form of bright colour for each. Any background but 40 fails.
  void attributes(const std::vector<int>& p) {
    for (std::size_t n = 0; n < p.size(); ++n) {
      const int code = arg(p, n, 0);
      if (code == 0) {
        pen_ = Glyph{};
      } else if (code == 1 || code == 22) {
        pen_.bold = code == 1;
      } else if (code == 5 || code == 25) {
        pen_.blink = code == 5;
      } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
        pen_.foreground = code;
      } else if (code == 40) {
        pen_.background = code;
      } else {
        FAIL() << "unexpected attribute " << code;
      }
    }
  }

  int rows_;
  int columns_;
  std::vector<Glyph> grid_;
  Glyph pen_;
  int row_ = 1;
  int column_ = 1;
  bool cursorShown_ = true;
  int cellsWritten_ = 0;
};

// The PC colour a terminal cell shows (its blink bit included).
int pcColour(const FakeTerminal::Glyph& g) {
  // Either way of sending a bright colour counts, so one comparison serves both kinds of terminal.
  const bool bright = g.foreground >= 90 || g.bold;
  const int ansi = g.foreground % 10;
  // ANSI numbers have red in bit 0 and blue in bit 2, PC colours the other way round, so the two
  // bits swap and green stays. Foreground 91 gives ansi 1, pc 4, and with 8 for bright the PC
  // colour 12.
  const int pc = ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2);
  return pc + (bright ? 8 : 0) + (g.blink ? 16 : 0);
}

// These bytes show no ink, so expectShows leaves their foreground colour and blink out of the
// comparison and the renderer need not send them.
bool blank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

// Every cell of the screen is on the terminal, at the window's centre.
void expectShows(const FakeTerminal& term, const Screen& screen, int top, int left) {
  // top and left are the empty rows and columns before the screen, so its cell 1, 1 is at top + 1,
  // left + 1. The margins themselves are not compared.
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) {
      const Cell& cell = screen.at(r, c);
      const FakeTerminal::Glyph& g = term.at(top + r, left + c);
      const bool same =
          g.background == 40 && (blank(cell.ch) ? g.ch == U' ' || g.ch == 0xA0
                                                : g.ch == cp437::toUnicode(cell.ch) && pcColour(g) == cell.colour);
      // Leaves only this helper, at the first differing cell. Tests that loop over frames wrap the
      // call in ASSERT_NO_FATAL_FAILURE to stop there too.
      ASSERT_TRUE(same) << "row " << r << " column " << c << ": byte " << int(cell.ch) << " colour " << int(cell.colour)
                        << " shown as U+" << std::hex << int(g.ch) << std::dec << " colour " << pcColour(g);
    }
  }
  // A hidden cursor may be anywhere, so its position is compared only while it is shown.
  if (screen.cursorVisible()) {
    EXPECT_TRUE(term.cursorShown());
    EXPECT_EQ(term.row(), top + screen.cursorRow());
    EXPECT_EQ(term.column(), left + screen.cursorColumn());
  } else {
    EXPECT_FALSE(term.cursorShown());
  }
}

TEST(ScreenRenderer, FirstFrameShowsTheWholeScreen) {
  Screen screen;
  screen.setColour(11);
  screen.locate(1, 3);
  screen.write("\xc9\xcd\xcd\xbb Welcome");
  // 30 is 16 for blink plus 14, bright yellow.
  screen.setColour(30);
  screen.locate(25, 75);
  screen.write("BLINK");
  screen.setColour(1);
  screen.locate(12, 40);
  screen.write("blue");
  FakeTerminal term(25, 80);
  ScreenRenderer renderer;
  term.apply(renderer.render(screen, 25, 80));
  expectShows(term, screen, 0, 0);
  // rfind from position 0 can match only at the start, so this asks whether the row begins with
  // the two blanks and the box.
  EXPECT_EQ(term.text(1).rfind("  ╔══╗ Welcome", 0), 0u);
}

TEST(ScreenRenderer, SendsOnlyTheCellsThatChanged) {
  Screen screen;
  screen.locate(5, 10);
  screen.write("Name: SMITH");
  FakeTerminal term(25, 80);
  ScreenRenderer renderer;
  term.apply(renderer.render(screen, 25, 80));
  EXPECT_EQ(renderer.render(screen, 25, 80), "");  // nothing new, nothing sent

  term.resetCount();
  screen.locate(5, 16);
  screen.write("SMYTHE");  // two cells change
  screen.setColour(12);
  screen.locate(20, 1);
  screen.write(" ");  // a blank in another colour looks the same
  term.apply(renderer.render(screen, 25, 80));
  // The two changed cells, and the unchanged "TH" between them, which is
  // shorter to send again than a move over it.
  EXPECT_EQ(term.cellsWritten(), 4);
  expectShows(term, screen, 0, 0);

  term.resetCount();
  screen.setColour(7);
  screen.locate(5, 10);
  screen.write("M");
  screen.locate(5, 30);
  screen.write("!");  // far apart: only these two are sent
  term.apply(renderer.render(screen, 25, 80));
  EXPECT_EQ(term.cellsWritten(), 2);
  expectShows(term, screen, 0, 0);
}

// Bytes are written one at a time from the top left, so byte b lands at row b / 80 + 1, column b %
// 80 + 1. C9 is 201, which gives row 3, column 42.
TEST(ScreenRenderer, ControlBytesInCellsBecomeTheirGlyphs) {
  Screen screen;
  screen.locate(1, 1);
  for (int b = 0; b < 256; ++b) screen.write(std::string(1, static_cast<char>(b)));
  ScreenRenderer renderer;
  const std::string out = renderer.render(screen, 25, 80);
  for (int b = 0; b < 0x20; ++b) {
    // Escape has to occur, since it opens every sequence; apply() checks that a bracket follows
    // each one.
    if (b != 0x1B) {
      EXPECT_EQ(out.find(static_cast<char>(b)), std::string::npos) << "byte " << b;
    }
  }
  EXPECT_EQ(out.find('\x7f'), std::string::npos);
  FakeTerminal term(25, 80);
  term.apply(out);
  expectShows(term, screen, 0, 0);
  EXPECT_EQ(term.at(1, 8).ch, U'•');   // 07, the bell
  EXPECT_EQ(term.at(1, 11).ch, U'◙');  // 0A, line feed
  EXPECT_EQ(term.at(1, 14).ch, U'♪');  // 0D, carriage return
  EXPECT_EQ(term.at(1, 28).ch, U'←');  // 1B, escape
  EXPECT_EQ(term.at(2, 48).ch, U'⌂');  // 7F
  EXPECT_EQ(term.at(3, 42).ch, U'╔');  // C9
}

TEST(ScreenRenderer, ColourSequences) {
  // Both forms start with a reset, so nothing of the previous colour survives. For a bright colour
  // the first uses 90 to 97 and the second bold with 30 to 37: 12 is bright red, 91 in one and
  // 1;31 in the other.
  struct Row {
    int colour;
    const char* aixterm;
    const char* linuxConsole;
  };
  const Row rows[] = {
      {0, "\x1b[0;30;40m", "\x1b[0;30;40m"},      {1, "\x1b[0;34;40m", "\x1b[0;34;40m"},
      {3, "\x1b[0;36;40m", "\x1b[0;36;40m"},      {4, "\x1b[0;31;40m", "\x1b[0;31;40m"},
      {6, "\x1b[0;33;40m", "\x1b[0;33;40m"},      {7, "\x1b[0;37;40m", "\x1b[0;37;40m"},
      {8, "\x1b[0;90;40m", "\x1b[0;1;30;40m"},    {9, "\x1b[0;94;40m", "\x1b[0;1;34;40m"},
      {11, "\x1b[0;96;40m", "\x1b[0;1;36;40m"},   {12, "\x1b[0;91;40m", "\x1b[0;1;31;40m"},
      {14, "\x1b[0;93;40m", "\x1b[0;1;33;40m"},   {15, "\x1b[0;97;40m", "\x1b[0;1;37;40m"},
      {18, "\x1b[0;32;40;5m", "\x1b[0;32;40;5m"}, {30, "\x1b[0;93;40;5m", "\x1b[0;1;33;40;5m"},
  };
  const ScreenRenderer aixterm(false);
  const ScreenRenderer linuxConsole(true);
  for (const Row& row : rows) {
    EXPECT_EQ(aixterm.colourSequence(row.colour), row.aixterm) << row.colour;
    EXPECT_EQ(linuxConsole.colourSequence(row.colour), row.linuxConsole) << row.colour;
  }
}

// A change may name just the attributes that differ: from 12 to 4 the console only drops bold, as
// red stays. From 28 to 7 it would need 22, 37 and 25, eight characters with their semicolons,
// while the full 0;37;40 takes seven. A from of -1 gets the complete sequence, since there is no
// earlier colour to build on.
TEST(ScreenRenderer, ColourChangesSendOnlyWhatDiffers) {
  struct Row {
    int from;
    int to;
    const char* aixterm;
    const char* linuxConsole;
  };
  const Row rows[] = {
      {7, 7, "", ""},
      {7, 12, "\x1b[91m", "\x1b[1;31m"},
      {12, 4, "\x1b[31m", "\x1b[22m"},
      {12, 28, "\x1b[5m", "\x1b[5m"},
      {28, 7, "\x1b[37;25m", "\x1b[0;37;40m"},  // afresh is shorter there
      {2, 25, "\x1b[94;5m", "\x1b[1;34;5m"},
      {-1, 7, "\x1b[0;37;40m", "\x1b[0;37;40m"},
      {-1, 30, "\x1b[0;93;40;5m", "\x1b[0;1;33;40;5m"},
  };
  const ScreenRenderer aixterm(false);
  const ScreenRenderer linuxConsole(true);
  for (const Row& row : rows) {
    EXPECT_EQ(aixterm.colourChange(row.from, row.to), row.aixterm) << row.from << " to " << row.to;
    EXPECT_EQ(linuxConsole.colourChange(row.from, row.to), row.linuxConsole) << row.from << " to " << row.to;
  }
}

// Screens that replace each other as the kiosk's do: whole areas cleared,
// text in new places and colours; every frame replayed must show the model,
// on a larger window and on the Linux console too.
TEST(ScreenRenderer, ScreensReplacingEachOtherMatchTheModel) {
  // Seeded once for both passes, so the console pass draws different screens from the first.
  std::mt19937 random(5);
  for (const bool linuxConsole : {false, true}) {
    Screen screen;
    ScreenRenderer renderer(linuxConsole);
    FakeTerminal term(30, 90);
    for (int frame = 0; frame < 60; ++frame) {
      screen.setColour(static_cast<int>(random() % 32));
      if (frame % 3 == 0) screen.clear();
      const int lines = static_cast<int>(random() % 12);
      for (int l = 0; l < lines; ++l) {
        screen.setColour(static_cast<int>(random() % 32));
        // Starting as far right as column 60 with up to 30 characters, a text can run past column
        // 80. Whatever the model makes of that, the terminal has to show the same.
        screen.locate(static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 60) + 1);
        std::string text(random() % 30 + 1, ' ');
        for (char& ch : text) ch = random() % 4 == 0 ? ' ' : static_cast<char>('a' + random() % 26);
        screen.write(text);
      }
      screen.showCursor(frame % 2 == 0);
      term.apply(renderer.render(screen, 30, 90));
      // 30 by 90 leaves 5 spare rows and 10 spare columns; halved and rounded down, the margins
      // are 2 and 5.
      ASSERT_NO_FATAL_FAILURE(expectShows(term, screen, 2, 5)) << "frame " << frame << " console " << linuxConsole;
    }
  }
}

// Covers all 32 colours, each in a cell of its own: colour 25 goes to row 1, column 26. pcColour
// reads bold as bright, so each number must come back whole.
TEST(ScreenRenderer, LinuxConsoleShowsBrightColoursAsBold) {
  Screen screen;
  for (int colour = 0; colour < 32; ++colour) {
    screen.setColour(colour);
    screen.locate(colour % 25 + 1, colour + 1);
    screen.write("X");
  }
  FakeTerminal term(25, 80);
  ScreenRenderer renderer(true);
  term.apply(renderer.render(screen, 25, 80));
  expectShows(term, screen, 0, 0);
}

TEST(ScreenRenderer, ScreenIsCentredInALargerWindow) {
  Screen screen;
  screen.locate(1, 1);
  screen.write("top left");
  screen.locate(25, 72);
  screen.write("bottom!");
  FakeTerminal term(40, 101);
  ScreenRenderer renderer;
  term.apply(renderer.render(screen, 40, 101));
  // (40 - 25) / 2 is 7 and (101 - 80) / 2 is 10, both rounded down, so the first line of the
  // screen is terminal row 8.
  expectShows(term, screen, 7, 10);
  EXPECT_EQ(term.text(8).substr(10, 8), "top left");
}

TEST(ScreenRenderer, SmallWindowAsksToBeEnlargedUntilItIsLargeEnough) {
  Screen screen;
  screen.locate(3, 3);
  screen.write("hidden while too small");
  ScreenRenderer renderer;
  // One row short of the 25 the screen needs.
  FakeTerminal small(24, 80);
  small.apply(renderer.render(screen, 24, 80));
  EXPECT_FALSE(small.cursorShown());
  bool found = false;
  for (int r = 1; r <= 24; ++r)
    found = found || small.text(r).find(ScreenRenderer::kEnlargeMessage) != std::string::npos;
  EXPECT_TRUE(found);
  screen.write(" more");
  EXPECT_EQ(renderer.render(screen, 24, 80), "");  // the message stays, nothing else is sent

  // A narrow window gets the message on several lines.
  FakeTerminal narrow(30, 20);
  // The same renderer now faces an empty terminal. This works because the new window size makes it
  // draw afresh; at an unchanged size it would send nothing, as just seen.
  narrow.apply(renderer.render(screen, 30, 20));
  std::string words;
  for (int r = 1; r <= 30; ++r) {
    std::string line = narrow.text(r);
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // Trims the padding of each line, and the rows are joined with single spaces. The result
    // equals the message only if it was broken between words and no word was lost.
    line = line.substr(first, line.find_last_not_of(' ') - first + 1);
    words += (words.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(words, ScreenRenderer::kEnlargeMessage);

  FakeTerminal large(25, 80);
  large.apply(renderer.render(screen, 25, 80));
  expectShows(large, screen, 0, 0);
}

TEST(ScreenRenderer, InvalidateRedrawsEverything) {
  Screen screen;
  screen.locate(10, 10);
  screen.write("kept");
  ScreenRenderer renderer;
  FakeTerminal first(25, 80);
  first.apply(renderer.render(screen, 25, 80));
  // Without this the second render would be empty, as the screen has not changed, and the new
  // terminal would stay unpainted.
  renderer.invalidate();
  FakeTerminal second(25, 80);  // as after the terminal lost its contents
  second.apply(renderer.render(screen, 25, 80));
  expectShows(second, screen, 0, 0);
}

TEST(ScreenRenderer, CursorFollowsTheModel) {
  Screen screen;
  ScreenRenderer renderer;
  FakeTerminal term(25, 80);
  screen.locate(7, 20);
  screen.showCursor(true);
  term.apply(renderer.render(screen, 25, 80));
  EXPECT_TRUE(term.cursorShown());
  EXPECT_EQ(term.row(), 7);
  EXPECT_EQ(term.column(), 20);
  screen.write("abc");
  term.apply(renderer.render(screen, 25, 80));
  // Three characters from column 20 leave the cursor at 23.
  EXPECT_EQ(term.column(), 23);
  screen.showCursor(false);
  term.apply(renderer.render(screen, 25, 80));
  EXPECT_FALSE(term.cursorShown());
}

// One renderer and one terminal live through all the frames, so a mistake in what the renderer
// believes is displayed shows up in a later frame. In a 27 by 82 window the margins are 1 and 1.
TEST(ScreenRenderer, RandomFramesAlwaysMatchTheModel) {
  std::mt19937 random(11);
  Screen screen;
  ScreenRenderer renderer;
  FakeTerminal term(27, 82);
  for (int frame = 0; frame < 300; ++frame) {
    const int edits = static_cast<int>(random() % 20);
    for (int e = 0; e < edits; ++e) {
      screen.setColour(static_cast<int>(random() % 32));
      screen.locate(static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1);
      std::string text;
      const int length = static_cast<int>(random() % 6) + 1;
      for (int k = 0; k < length; ++k) {
        // Mostly text and blanks, with some symbols and box characters.
        const unsigned pick = random() % 10;
        // Five picks in ten give a letter, two a blank and three any byte at all, control codes
        // included.
        text.push_back(static_cast<char>(pick < 5 ? 'A' + random() % 26 : pick < 7 ? ' ' : random() % 256));
      }
      screen.write(text);
    }
    screen.showCursor(random() % 2 == 0);
    term.apply(renderer.render(screen, 27, 82));
    // Stops at the first bad frame; later ones would only repeat its damage.
    ASSERT_NO_FATAL_FAILURE(expectShows(term, screen, 1, 1)) << "frame " << frame;
  }
}

}  // namespace
}  // namespace platform
