// The golfer's record on paper, from the browse and view screens: a framed
// block with the golfer's identity, card number, handicap, number of scores
// and today's date, and on request the table of the twenty scores with
// their course ratings. One record is always printed to its end.
#include <cstdio>
#include <optional>
#include <string>

#include "kiosk/data/club_handicap.h"

#include "kiosk/printing/print_outs.h"
#include "kiosk/printing/print_out.h"
#include "kiosk/session/world_sheet.h"

namespace kiosk {
namespace {

// "Score  1:" to "Score 20:".
std::string slotLabel(int slot) {
  char label[16];
  std::snprintf(label, sizeof label, "Score%3d:", slot);
  return label;
}

void ruleLine(PrinterChannel& out, char c) {
  // Fills columns 4 to 73 and leaves the column at 74. A rule that reached column 80 would already
  // be ended by the channel, and endLine() would then add an empty line.
  out.tab(4);
  out.text(std::string(70, c));
  out.endLine();
}

// Left items start at column 4, right ones at column 40. A left item running past column 40 would
// make tab(40) go to the next line and break the pair apart.
void printIdentity(PrinterChannel& out, const GolferRecord& golfer, const std::string& today,
                   const std::optional<WorldView>& world) {
  out.endLine();
  out.endLine();
  ruleLine(out, '-');
  ruleLine(out, '=');
  out.tab(4);
  out.text(" Password    : ");
  out.text(golfer.password.view());
  out.tab(40);
  out.text(" Last Name       : ");
  out.text(golfer.lastName.view());
  out.endLine();
  out.tab(4);
  out.text(" Start Date  : ");
  out.text(golfer.startDate.view());
  out.tab(40);
  out.text(" First Name      : ");
  out.text(golfer.firstName.view());
  out.endLine();
  out.tab(4);
  out.text(" Card Number : ");
  out.integer(golfer.cardNumber);
  out.tab(40);
  if (world) {
    // The index can be empty even when there is a world view, so it is tested before it is read.
    out.text(" Handicap Index  : " + (world->standing.index ? tenthsText(*world->standing.index) : "none"));
  } else {
    out.formatted(" Current Handicap: ##.##", golfer.handicap.value());
  }
  out.endLine();
  out.tab(4);
  out.text(" Total Scores:");
  out.integer(golfer.totalScores);
  out.tab(40);
  out.text(" Current Date    : ");
  out.text(today);
  out.endLine();
  ruleLine(out, '-');
}

void printScoreTable(PrinterChannel& out, const GolferRecord& golfer) {
  // Slots 1 to 10 go down the left, 11 to 20 down the right. The 9-character label moves the
  // column from 4 to 13; a score of 105 adds a sign position, three digits and a blank, so the
  // column is exactly 18 and tab(18) sends nothing. A wider number would push the rating to the
  // next line.
  for (int k = 1; k <= 10; ++k) {
    out.tab(4);
    out.text(slotLabel(k));
    out.integer(golfer.score(k));
    out.tab(18);
    out.formatted("Course Rating: ##.#", golfer.rating(k).value());
    out.tab(41);
    out.text(slotLabel(k + 10));
    out.integer(golfer.score(k + 10));
    out.tab(55);
    out.formatted("Course Rating: ##.#", golfer.rating(k + 10).value());
    out.endLine();
  }
  ruleLine(out, '=');
}

// Under today's rules: the newest 20 differentials, newest first, with the
// ones that make the index marked, the low index and the course handicaps.
void printDifferentials(PrinterChannel& out, const WorldView& world) {
  const auto& diffs = world.standing.differentials;
  const int held = static_cast<int>(diffs.size());
  // The newest differential is the last element, so slots count back from the end: with 20 held,
  // slot 1 is element 19 and slot 20 is element 0. With 7 held, slots 8 to 20 give an empty text
  // and print nothing.
  const auto item = [&](int slot) {
    if (slot > held) return std::string();
    const world::Differential& d = diffs[static_cast<std::size_t>(held - slot)];
    // Both round numbers index the rounds of this same world view. A negative secondRound marks a
    // differential from one round, whose tee is printed; otherwise "9+9" stands in its place.
    const world::Round& r =
        world.golfer.rounds[static_cast<std::size_t>(d.secondRound >= 0 ? d.secondRound : d.firstRound)];
    // snprintf cuts the text at 63 characters. On the left only 37 fit before tab(41) would split
    // the row.
    char text[64];
    std::snprintf(text, sizeof text, "%3d %s %5s%s %s", slot, world::formatDay(d.date).c_str(),
                  tenthsText(d.adjusted).c_str(), d.counting ? "*" : " ", d.secondRound >= 0 ? "9+9" : r.tee.c_str());
    return std::string(text);
  };
  for (int k = 1; k <= 10; ++k) {
    out.tab(4);
    out.text(item(k));
    out.tab(41);
    out.text(item(k + 10));
    out.endLine();
  }
  out.tab(4);
  out.text("* counts for the Handicap Index");
  if (world.standing.low) out.text("    Low Index: " + tenthsText(*world.standing.low));
  out.endLine();
  if (!world.courseHandicaps.empty()) {
    // Built as one item so that the fit rule judges it whole: over 77 characters, it leaves column
    // 4 for a new line.
    std::string line = "Course Handicap:";
    for (const CourseHandicap& c : world.courseHandicaps) line += "  " + c.tee + " " + std::to_string(c.strokes);
    out.tab(4);
    out.text(line);
    out.endLine();
  }
  ruleLine(out, '=');
}

struct RecordChoice {
  bool withScores;
  Pitch pitch;
};

// The choice screen, shown again after a wrong key; empty for Esc.
std::optional<RecordChoice> chooseRecordPrintOut(Console& con, const GolferRecord& golfer) {
  for (;;) {
    con.clearScreen();
    con.drawFrame();
    con.setColour(colour::lightCyan);
    con.centreLine(2, " Record of " + golfer.firstName.trimmed() + " " + golfer.lastName.trimmed() + " ");
    con.setColour(colour::lightGreen);
    con.printLineAt(7, 12, " To print name and hdcp data w/scores & course ratings ");
    con.printLineAt(9, 12, "    Press <1> for elite mode  (12 CPI) ");
    con.printLineAt(10, 12, "    Press <2> for condensed mode  (17 CPI) ");
    con.setColour(colour::yellow);
    con.printLineAt(12, 12, " To print only name and handicap data ");
    con.printLineAt(14, 12, "    Press <3> for elite mode  (12 CPI) ");
    con.printLineAt(15, 12, "    Press <4> for condensed mode  (17 CPI) ");
    con.setColour(colour::lightBlue);
    con.printLineAt(17, 12, " Otherwise, press <Esc> to Quit ");
    showCautionLines(con, cautionGolferRecord);
    con.setColour(colour::lightCyan);
    con.waitKey();
    const KeyString& key = con.lastKey();
    if (key == key::esc) {
      con.clearWorkAreas();
      return std::nullopt;
    }
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '4') {
      const int value = key[0] - '0';
      // Keys 1 and 2 include the scores, and odd keys mean elite: key 3 gives no scores in elite,
      // key 2 scores in condensed.
      return RecordChoice{value <= 2, value % 2 == 1 ? Pitch::elite : Pitch::condensed};
    }
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
  }
}

}  // namespace

void printGolferRecord(KioskState& state, const GolferRecord& golfer) {
  Console& con = state.console;
  const std::optional<RecordChoice> choice = chooseRecordPrintOut(con, golfer);
  if (!choice) return;

  PrinterChannel out(state.machine().printer);
  if (out.begin({platform::PrintOutKind::golferRecord, state.settings.clubName})) {
    // This comes before the first item because it resets the printer; it also ends its line, so
    // the block starts at column 1.
    selectPitch(out, choice->pitch);
    con.clearScreen();
    const std::optional<WorldView> world = worldViewOf(state, golfer, std::nullopt);
    printIdentity(out, golfer, con.dateText(), world);
    con.drawFrame();
    if (choice->withScores && !out.failed()) {
      if (world) {
        printDifferentials(out, *world);
      } else {
        printScoreTable(out, golfer);
      }
      con.drawFrame();
    }
  }
  // Also reached when begin() failed: end() then returns the reason kept by the channel, and it is
  // shown here.
  finishPrintOut(con, out);
}

}  // namespace kiosk
