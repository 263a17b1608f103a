#include "tools/parprint/stream/print_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace printout {
namespace {

using namespace std::string_literals;

const std::string E = "\033";

std::string golden(const std::string& name) {
  const char* source = std::getenv("PARDESK_SOURCE_DIR");
  std::ifstream in(std::string(source != nullptr ? source : ".") + "/tests/kiosk/printing/golden/" + name,
                   std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The one run a stream printed, or a failure.
TextRun onlyRun(const std::string& bytes) {
  const Interpretation out = interpret(bytes);
  if (out.pages.size() != 1 || out.pages[0].runs.size() != 1) {
    ADD_FAILURE() << "expected one run";
    return {};
  }
  return out.pages[0].runs[0];
}

// Each line of a page as the text of its runs in order, placed by column
// of the given width.
std::vector<std::string> lines(const Page& page, int width) {
  std::vector<std::string> out;
  for (const TextRun& run : page.runs) {
    const auto row = static_cast<std::size_t>(run.line / (verticalUnitsPerInch / 6));
    if (out.size() <= row) out.resize(row + 1);
    std::string& line = out[row];
    const auto column = static_cast<std::size_t>(run.x / width);
    if (line.size() < column) line.resize(column, ' ');
    line.replace(column, std::min(run.text.size(), line.size() - column), run.text);
  }
  return out;
}

TEST(PrintStream, PitchesAndStylesSetTheCharacters) {
  struct Case {
    std::string bytes;
    int width;
    bool doubleWidth;
    bool bold;
    bool italic;
    bool underline;
    Script script;
  };
  const Case cases[] = {
      {"A", 12, false, false, false, false, Script::normal},                    // 10 cpi after power-on
      {E + "MA", 10, false, false, false, false, Script::normal},               // elite, 12 cpi
      {E + "\017A", 7, false, false, false, false, Script::normal},             // condensed, 17.14 cpi
      {"\017A", 7, false, false, false, false, Script::normal},                 // SI alone
      {"\017\022A", 12, false, false, false, false, Script::normal},            // DC2 ends condensed
      {E + "M" + E + "\017A", 6, false, false, false, false, Script::normal},   // condensed elite, 20 cpi
      {E + "gA", 8, false, false, false, false, Script::normal},                // 15 cpi
      {E + "M" + E + "PA", 12, false, false, false, false, Script::normal},     // back to pica
      {E + "W1A", 24, true, false, false, false, Script::normal},               // double width
      {E + "M" + E + "W\001A", 20, true, false, false, false, Script::normal},  // at elite, byte parameter
      {E + "W1" + E + "W0A", 12, false, false, false, false, Script::normal},
      {"\016A", 24, true, false, false, false, Script::normal},   // SO, for one line
      {E + "GA", 12, false, true, false, false, Script::normal},  // double strike
      {E + "G" + E + "HA", 12, false, false, false, false, Script::normal},
      {E + "EA", 12, false, true, false, false, Script::normal},  // emphasized
      {E + "4A", 12, false, false, true, false, Script::normal},
      {E + "-1A", 12, false, false, false, true, Script::normal},
      {E + "S0A", 12, false, false, false, false, Script::superscript},
      {E + "S1A", 12, false, false, false, false, Script::subscript},
      {E + "S0" + E + "TA", 12, false, false, false, false, Script::normal},
      {E + "!\005A", 6, false, false, false, false, Script::normal},  // master select: elite condensed
      {E + "!\270A", 24, true, true, false, true, Script::normal},    // emphasized, double width, underline
      {E + "M" + E + "G" + E + "W1" + E + "@A", 12, false, false, false, false, Script::normal},  // reset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describeCode(c.bytes));
    const TextRun run = onlyRun(c.bytes);
    EXPECT_EQ(run.text, "A");
    EXPECT_EQ(run.style.charWidth, c.width);
    EXPECT_EQ(run.style.doubleWidth, c.doubleWidth);
    EXPECT_EQ(run.style.bold, c.bold);
    EXPECT_EQ(run.style.italic, c.italic);
    EXPECT_EQ(run.style.underline, c.underline);
    EXPECT_EQ(run.style.script, c.script);
  }
}

TEST(PrintStream, PositionsFollowTheHeadAndThePaper) {
  struct Case {
    std::string bytes;
    int x;
    int line;
  };
  const Case cases[] = {
      {"  A", 24, 0},
      {E + "M  A", 20, 0},
      {"A\r\nB", 0, 180},  // CR LF: next line, 1/6 inch
      {"A\nB", 0, 180},    // LF returns the head too
      {"\r\r\rB", 0, 0},
      {"A\rB", 0, 0},  // CR alone: the same line again
      {"A\bB", 0, 0},  // BS: back one character
      {"\tB", 96, 0},  // tab stops every 8 characters
      {E + "M\t\tB", 160, 0},
      {E + "D\003\012"s + "\0"s + "\t\tB", 120, 0},  // stops set at 3 and 10 characters
      {E + "D\003"s + "\0"s + "AAAA\tB", 48, 0},     // no stop left: HT does nothing
      {E + "0\n\nB", 0, 270},                        // 1/8 inch
      {E + "3\044\nB", 0, 180},                      // 36/216 inch
      {E + "A\014\nB", 0, 180},                      // 12/72 inch
      {E + "J\044  B", 24, 180},                     // feeds paper without a carriage return
      {E + "$\012\000B"s, 20, 0},                    // absolute, 1/60 inch
      {"AB" + E + "\\\364\377C", 12, 0},             // relative, back 12/120 inch
      {E + "l\005A\r\nB", 60, 180},                  // left margin of 5 characters
      {E + "W1A" + E + "W0B", 24, 0},                // after a double-width character
      {"\016A\r\nB", 0, 180},                        // SO ends with the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describeCode(c.bytes) + " " + c.bytes);
    const Interpretation out = interpret(c.bytes);
    ASSERT_EQ(out.pages.size(), 1u);
    const TextRun& last = out.pages[0].runs.back();
    EXPECT_EQ(last.text.back(), c.bytes.back());
    EXPECT_EQ(last.x + last.width() - last.style.charWidth, c.x);
    EXPECT_EQ(last.line, c.line);
    EXPECT_EQ(out.skipped, 0u);
  }
  EXPECT_EQ(interpret("\016A\r\nB").pages[0].runs.back().style.charWidth, 12);
}

TEST(PrintStream, ControlCodesTakeNoRoomOnPaper) {
  // The kiosk counts the letters of ESC S 0, ESC T and ESC M as columns;
  // the printer prints them not, so the dates stand closer together.
  const Interpretation card = interpret(golden("cards_two_golfers.prn"));
  ASSERT_EQ(card.pages.size(), 1u);
  EXPECT_EQ(card.skipped, 0u);
  const std::vector<std::string> text = lines(card.pages[0], 10);
  ASSERT_GE(text.size(), 13u);
  EXPECT_EQ(text[0], "");
  EXPECT_EQ(text[1], "    7      11-30-1995      12-31-1999");
  EXPECT_EQ(text[2], "     OFFICIAL  U.S.G.A.  RULES");
  EXPECT_EQ(text[7], "    71    72    73    102   75");
  EXPECT_EQ(text[11], "   Green Valley Golf Club GOLF HANDICAPS");

  const auto& runs = card.pages[0].runs;
  const auto handicap = std::find_if(runs.begin(), runs.end(), [](const TextRun& r) { return r.style.doubleWidth; });
  ASSERT_NE(handicap, runs.end());
  EXPECT_EQ(handicap->text, "GOLF HANDICAP:");
  EXPECT_EQ(handicap->x, 30);
  EXPECT_EQ(handicap->style.charWidth, 20);
  const TextRun& after = *(handicap + 1);
  EXPECT_EQ(after.text, "-1.50");
  EXPECT_EQ(after.x, 30 + 15 * 20);  // the blank after the colon is double wide too
  const auto date =
      std::find_if(runs.begin(), runs.end(), [](const TextRun& r) { return r.style.script == Script::superscript; });
  ASSERT_NE(date, runs.end());
  EXPECT_EQ(date->text, "11-30-1995");
  EXPECT_EQ(date->x, 110);
}

TEST(PrintStream, LongLinesWrapAtTheEightInchLine) {
  struct Case {
    std::string pitch;
    int fits;  // characters on one line
  };
  const Case cases[] = {{"", 80}, {E + "M", 96}, {E + "\017", 137}, {E + "W1", 40}, {E + "\017" + E + "W1", 68}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fits);
    const Interpretation out = interpret(c.pitch + std::string(static_cast<std::size_t>(c.fits + 3), 'X'));
    ASSERT_EQ(out.pages.size(), 1u);
    ASSERT_EQ(out.pages[0].runs.size(), 2u);
    EXPECT_EQ(out.pages[0].runs[0].text.size(), static_cast<std::size_t>(c.fits));
    EXPECT_LE(out.pages[0].runs[0].x + out.pages[0].runs[0].width(), 960);
    EXPECT_EQ(out.pages[0].runs[1].text, "XXX");
    EXPECT_EQ(out.pages[0].runs[1].line, 180);
  }
}

TEST(PrintStream, PagesEndWhenFullOrAtAFormFeed) {
  std::string sixtyOne;
  for (int i = 1; i <= 61; ++i) sixtyOne += "line " + std::to_string(i) + "\r\n";
  struct Case {
    std::string bytes;
    std::vector<std::size_t> runsPerPage;
  };
  const Case cases[] = {
      {sixtyOne, {60, 1}},  // ten inches of print area hold 60 lines
      {"A\fB", {1, 1}},
      {"A\r\n\f", {1}},                   // a form feed at the end starts no page
      {"\f\fA\f\f", {1}},                 // nor do sheets left blank
      {"\r\n\r\n   \r\n", {}},            // blanks print nothing
      {E + "C\003A\nB\nC\nD", {3, 1}},    // a form of three lines
      {E + "C\000\001A\nB\nC\nD"s, {4}},  // a form of one inch: six lines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    const Interpretation out = interpret(c.bytes);
    std::vector<std::size_t> counts;
    for (const Page& page : out.pages) counts.push_back(page.runs.size());
    EXPECT_EQ(counts, c.runsPerPage);
    EXPECT_EQ(out.skipped, 0u);
  }
  const Interpretation full = interpret(sixtyOne);
  EXPECT_EQ(full.pages[0].runs.back().line, 59 * 180);
  EXPECT_EQ(full.pages[1].runs[0].line, 0);
  EXPECT_EQ(full.pages[1].runs[0].text, "line 61");
}

TEST(PrintStream, UnknownAndCutShortCodesAreSkippedAndCounted) {
  struct Case {
    std::string bytes;
    std::string printed;
    std::uint64_t skipped;
    std::string first;  // describeCode of the first skipped
    std::uint64_t offset;
    bool cutShort;
  };
  const Case cases[] = {
      {"A" + E + "zB", "AB", 1, "ESC z", 1, false},
      {"A\034B", "AB", 1, "FS", 1, false},
      {"A" + E + "W5B", "AB", 1, "ESC W 5", 1, false},                       // a parameter it cannot take
      {"A" + E + "*\000\003\000xyzB"s, "AB", 1, "ESC * NUL ETX", 1, false},  // graphics: data passed over
      {"A" + E + "K\002\000\033\033B"s, "AB", 1, "ESC K STX NUL", 1, false},
      {"AB" + E, "AB", 1, "ESC", 2, true},
      {"AB" + E + "W", "AB", 1, "ESC W", 2, true},
      {"AB" + E + "C\000"s, "AB", 1, "ESC C NUL", 2, true},
      {"AB" + E + "*\000\005\000xy"s, "AB", 1, "ESC * NUL ENQ", 2, false},  // graphics cut short: not text
      {E + "z" + E + "y\001AB" + E, "AB", 4, "ESC z", 0, false},
      {"A" + E + "x\001" + E + "k\002B\007\000\177"s, "AB", 0, "", 0, false},  // known, no change to text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describeCode(c.bytes) + " " + c.first);
    const Interpretation out = interpret(c.bytes);
    std::string printed;
    for (const Page& page : out.pages) {
      for (const TextRun& run : page.runs) printed += run.text;
    }
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(out.skipped, c.skipped);
    if (c.skipped > 0) {
      ASSERT_FALSE(out.firstSkipped.empty());
      EXPECT_EQ(describeCode(out.firstSkipped[0].bytes), c.first);
      EXPECT_EQ(out.firstSkipped[0].offset, c.offset);
      EXPECT_EQ(out.firstSkipped[0].cutShort, c.cutShort);
    }
  }
}

// Every page of a stream fed in pieces, compared by their text and places.
std::string layout(const std::vector<Page>& pages) {
  std::string out;
  for (const Page& page : pages) {
    out += "page\n";
    for (const TextRun& run : page.runs) {
      out += std::to_string(run.x) + "," + std::to_string(run.line) + "," + std::to_string(run.style.charWidth) +
             (run.style.bold ? "b" : "") + (run.style.underline ? "u" : "") + ":" + run.text + "\n";
    }
  }
  return out;
}

TEST(PrintStream, PiecesOfAnySizeGiveTheSamePagesAndNoiseStaysOnPaper) {
  std::mt19937 random(1234);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  const std::string streams[] = {golden("cards_two_golfers.prn"), golden("record_scores_condensed.prn"),
                                 golden("list_card_numbers.prn"), noise};
  for (const std::string& bytes : streams) {
    const Interpretation whole = interpret(bytes);
    std::vector<Page> pages;
    PrintStream stream({}, [&](Page&& page) { pages.push_back(std::move(page)); });
    std::size_t at = 0;
    while (at < bytes.size()) {
      const std::size_t n = std::min<std::size_t>(1 + random() % 7, bytes.size() - at);
      stream.feed(std::string_view(bytes).substr(at, n));
      at += n;
    }
    stream.finish();
    EXPECT_EQ(layout(pages), layout(whole.pages));
    EXPECT_EQ(stream.skippedCount(), whole.skipped);
    EXPECT_EQ(stream.pageCount(), static_cast<int>(pages.size()));
    for (const Page& page : pages) {
      for (const TextRun& run : page.runs) {
        ASSERT_GE(run.x, 0);
        ASSERT_LE(run.x + run.width(), 960);
        ASSERT_GE(run.line, 0);
        ASSERT_LT(run.line, 10 * verticalUnitsPerInch);
      }
    }
  }
  EXPECT_GT(interpret(noise).skipped, 1000u);
}

TEST(PrintStream, APageIsHandedOnAsSoonAsItIsDone) {
  int pages = 0;
  PrintStream stream({}, [&](Page&&) { ++pages; });
  stream.feed("first\r\n\f");
  EXPECT_EQ(pages, 1);
  stream.feed("second");
  EXPECT_EQ(pages, 1);
  stream.finish();
  EXPECT_EQ(pages, 2);
}

}  // namespace
}  // namespace printout
