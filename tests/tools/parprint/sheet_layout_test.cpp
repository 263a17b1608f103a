// The sheet layout on streams made for its edges: a part longer than a
// sheet starts a sheet of its own and runs on, a form feed ends the sheet, the
// list's heading is repeated only once known, a reset at a sheet's very end,
// and the gaps endless paper reports.
#include "tools/parprint/stream/sheet_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace printout {
namespace {

// A sheet of exactly ten lines' print area.
SheetGeometry tenLines() {
  SheetGeometry sheet;
  sheet.width = 612;
  sheet.top = 36;
  sheet.bottom = 36;
  sheet.height = 72 + 10 * 12;
  return sheet;
}

// Each sheet as its lines: "line: text" for every run, in order.
std::vector<std::vector<std::string>> layOut(const std::string& bytes, LayoutOptions options = {}) {
  std::vector<std::vector<std::string>> sheets;
  SheetLayout layout(tenLines(), options, [&](Sheet&& sheet) {
    std::vector<std::string> lines;
    for (const PlacedRuns& part : sheet.parts) {
      for (const TextRun& run : part.runs) lines.push_back(std::to_string(run.line / lineHeight) + ": " + run.text);
    }
    sheets.push_back(lines);
  });
  PrintStream stream(layout);
  stream.feed(bytes);
  stream.finish();
  layout.finish();
  EXPECT_EQ(layout.sheetCount(), static_cast<int>(sheets.size()));
  return sheets;
}

std::string lines(int from, int to, const std::string& stem = "L") {
  std::string out;
  for (int n = from; n <= to; ++n) out += stem + std::to_string(n) + "\r\n";
  return out;
}

const std::string reset = "\x1b@";

TEST(SheetLayout, PartsAreKeptWholeOrRunOn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::vector<std::string>> sheets;
  };
  const Case cases[] = {
      {"a part that does not fit the rest of a sheet starts the next",
       reset + lines(1, 6) + reset + lines(1, 6, "C"),
       {{"0: L1", "1: L2", "2: L3", "3: L4", "4: L5", "5: L6"},
        {"0: C1", "1: C2", "2: C3", "3: C4", "4: C5", "5: C6"}}},
      {"a part longer than a sheet starts a sheet of its own and runs on",
       lines(1, 3) + reset + lines(1, 12, "P"),
       {{"0: L1", "1: L2", "2: L3"},
        {"0: P1", "1: P2", "2: P3", "3: P4", "4: P5", "5: P6", "6: P7", "7: P8", "8: P9", "9: P10"},
        {"0: P11", "1: P12"}}},
      {"one at the top of a sheet runs on at once",
       reset + lines(1, 12, "P"),
       {{"0: P1", "1: P2", "2: P3", "3: P4", "4: P5", "5: P6", "6: P7", "7: P8", "8: P9", "9: P10"},
        {"0: P11", "1: P12"}}},
      {"a part that ends on the last line stays",
       reset + lines(1, 4) + reset + lines(1, 6, "C"),
       {{"0: L1", "1: L2", "2: L3", "3: L4", "4: C1", "5: C2", "6: C3", "7: C4", "8: C5", "9: C6"}}},
      {"a reset at the sheet's very end, blank lines before its text",
       lines(1, 10) + reset + "\r\n\r\nC1\r\n",
       {{"0: L1", "1: L2", "2: L3", "3: L4", "4: L5", "5: L6", "6: L7", "7: L8", "8: L9", "9: L10"}, {"2: C1"}}},
      {"a form feed ends the sheet, and a blank sheet is no sheet",
       lines(1, 2) + "\f\f" + lines(3, 3),
       {{"0: L1", "1: L2"}, {"0: L3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layOut(c.bytes), c.sheets);
  }
}

TEST(SheetLayout, TheListHeadingOpensEveryLaterSheet) {
  const std::string heading = "LAST NAME  FIRST NAME\r\n" + std::string(30, '=') + "\r\n";
  LayoutOptions list;
  list.repeatHeading = true;
  const auto sheets = layOut(reset + "CLUB\r\n" + heading + lines(1, 20, "G"), list);
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0].front(), "0: CLUB");
  EXPECT_EQ(sheets[0].back(), "9: G7");
  for (std::size_t n = 1; n < sheets.size(); ++n) {
    EXPECT_EQ(sheets[n][0], "0: LAST NAME  FIRST NAME");
    EXPECT_EQ(sheets[n][1], "1: " + std::string(30, '='));
  }
  EXPECT_EQ(sheets[1][2], "2: G8");
  EXPECT_EQ(sheets[2].back(), "6: G20");
  // A line reading "LAST NAME" without a rule under it is no heading.
  const auto plain = layOut(reset + "LAST NAME\r\n" + lines(1, 12, "G"), list);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[1].front(), "0: G10");
}

TEST(SheetLayout, BoxedCardsGoTenToASheetAtOneScale) {
  SheetGeometry a4;
  a4.width = 595.28;
  a4.height = 841.89;
  std::vector<Sheet> sheets;
  LayoutOptions boxed;
  boxed.boxedCards = true;
  SheetLayout layout(a4, boxed, [&](Sheet&& sheet) { sheets.push_back(std::move(sheet)); });
  EXPECT_EQ(layout.cardsPerSheet(), 10);
  PrintStream stream(layout);
  std::string card = reset + "\x1bM\r\n   7 \r\n" + lines(1, 10, "CARD LINE ");
  for (int n = 0; n < 12; ++n) stream.feed(card);
  stream.feed(reset + "\x1bM\r\n" + lines(1, 60, "A VERY LONG PART "));
  stream.finish();
  layout.finish();
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].boxes.size(), 10u);
  // Two more cards, and a part of 60 lines boxed in pieces drawn smaller.
  ASSERT_GE(sheets[1].boxes.size(), 4u);
  const double scale = sheets[0].parts[0].scale;
  for (const PlacedRuns& part : sheets[0].parts) EXPECT_DOUBLE_EQ(part.scale, scale);
  EXPECT_LT(sheets[1].parts[2].scale, scale);
  for (const Sheet& sheet : sheets) {
    for (std::size_t n = 0; n < sheet.boxes.size(); ++n) {
      const Box& box = sheet.boxes[n];
      EXPECT_GE(box.x, 0);
      EXPECT_LE(box.x + box.width, a4.width);
      EXPECT_LE(box.y + box.height, a4.height - 36);
      const PlacedRuns& part = sheet.parts[n];
      EXPECT_GE(part.y, box.y);
      // The lowest line of the part ends inside its box.
      int bottom = 0;
      for (const TextRun& run : part.runs) bottom = std::max(bottom, run.line + lineHeight);
      EXPECT_LE(part.y + bottom * part.scale * 72 / verticalUnitsPerInch, box.y + box.height + 0.01);
    }
  }
}

// Endless paper: every gap is the paper fed since the last event.
TEST(SheetLayout, EndlessPaperReportsLinesAndGaps) {
  struct Recorder : LineSink {
    std::vector<std::string> events;
    void line(int gap, std::vector<TextRun>&& runs) override {
      events.push_back("line " + std::to_string(gap) + " " + runs.front().text);
    }
    void reset(int gap) override { events.push_back("reset " + std::to_string(gap)); }
    void formFeed() override { events.push_back("form feed"); }
  } recorder;
  PrintStream stream(recorder);
  stream.feed(
      "A\r\n\r\nB\x1bJ\x6c"
      "C" +
      reset + "\r\nD\fE");
  stream.finish();
  const std::vector<std::string> want = {"line 0 A",   "line 360 B", "line 540 C", "reset 0",
                                         "line 180 D", "form feed",  "line 0 E"};
  EXPECT_EQ(recorder.events, want);
}

}  // namespace
}  // namespace printout
