// The "P R I N T   H D C P   C A R D S" screen: a handicap card of thirteen
// lines for every golfer, one after the other down the paper, in password
// order.
#include <optional>
#include <string>

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/handicap_file.h"

#include "kiosk/printing/print_outs.h"
#include "kiosk/printing/print_out.h"
#include "kiosk/session/world_sheet.h"

namespace kiosk {
namespace {

constexpr const char* kTitle = "   P R I N T   H D C P   C A R D S   ";

// The start screen; true for Enter, false for Esc.
bool confirmCards(Console& con) {
  con.clearScreen();
  con.clearWorkAreas();
  con.drawFrame();
  con.setColour(colour::lightMagenta);
  con.centreLine(2, kTitle);
  con.setColour(colour::lightGreen);
  con.centreLine(10, " Press <Enter> to print handicap cards ");
  con.setColour(colour::lightBlue);
  con.centreLine(12, " Press <Esc> to Quit ");
  showCautionLines(con, cautionHandicapCards);
  con.setColour(colour::lightCyan);
  for (;;) {
    con.waitKey();
    if (con.lastKey() == key::esc) return false;
    if (con.lastKey() == key::enter) return true;
  }
}

void printCard(PrinterChannel& out, const GolferRecord& golfer, const ClubSettings& club, const std::string& today,
               const std::optional<WorldView>& world) {
  selectPitch(out, Pitch::elite);

  out.tab(4);
  out.integer(golfer.cardNumber);
  out.tab(12);
  out.text(printerCodes::superscriptOn);
  out.text(golfer.startDate.trimmed());
  out.text(printerCodes::superscriptOff);
  out.text(printerCodes::elite);
  out.tab(32);
  out.text(today);
  out.endLine();

  out.tab(6);
  out.text(printerCodes::doubleStrikeOn);
  out.text(world ? "WORLD  HANDICAP  SYSTEM" : "OFFICIAL  U.S.G.A.  RULES");
  out.text(printerCodes::doubleStrikeOff);
  out.endLine();

  out.tab(4);
  out.text(printerCodes::doubleWidthOn);
  if (world) {
    out.text("Handicap Index: ");
    out.text(printerCodes::doubleWidthOff);
    out.text(world->standing.index ? tenthsText(*world->standing.index) : "none");
  } else {
    out.text("GOLF HANDICAP: ");
    out.text(printerCodes::doubleWidthOff);
    out.formatted("##.##", golfer.handicap.value());
  }
  out.endLine();

  out.tab(6);
  out.text(golfer.lastName.trimmed() + ", " + golfer.firstName.trimmed());
  out.endLine();
  out.tab(6);
  out.text(club.clubName);
  out.endLine();
  out.tab(6);
  out.text(club.clubLine2);
  out.endLine();

  for (int first = 1; first <= kScoreSlots; first += 5) {
    for (int i = 0; i < 5; ++i) {
      out.tab(4 + 6 * i);
      out.integer(golfer.score(first + i));
    }
    out.endLine();
  }

  if (world && !world->courseHandicaps.empty()) {
    std::string line = "Course Handicap:";
    for (const CourseHandicap& c : world->courseHandicaps) line += "  " + c.tee + " " + std::to_string(c.strokes);
    out.tab(4);
    out.text(line);
    out.endLine();
  }

  out.tab(4);
  out.text(printerCodes::doubleStrikeOn);
  out.text(club.clubName + " GOLF HANDICAPS ");
  out.endLine();
  out.text(printerCodes::doubleStrikeOff);
  out.endLine();
}

}  // namespace

void printHandicapCards(KioskState& state) {
  Console& con = state.console;
  if (!confirmCards(con)) return;

  con.clearWorkAreas();
  con.setColour(colour::lightMagenta);
  con.centreLine(2, kTitle);
  con.setColour(colour::lightCyan);
  // The printer is opened with the first card: without golfers nothing is
  // sent at all.
  PrinterChannel out(state.machine().printer);
  // Under today's rules every card shows the golfer's index and course
  // handicaps, from the files as they are when printing starts.
  const platform::Result<ClubHandicap> rules = state.handicap.club();
  const bool world = rules && rules->world();
  const platform::Result<const HandicapEntries*> entries =
      world ? state.handicap.entries() : platform::Result<const HandicapEntries*>(nullptr);
  bool started = false;
  const GolferWalk walk = printEachGolfer(state, out, [&](const GolferRecord& golfer, std::string_view) {
    if (!started) {
      started = true;
      if (!out.begin({platform::PrintOutKind::handicapCards, state.settings.clubName})) return;
    }
    std::optional<WorldView> view;
    if (world && entries && *entries) view = worldView(**entries, golfer, *rules, today());
    printCard(out, golfer, state.settings, con.dateText(), view);
  });
  if (started) {
    finishPrintOut(con, out, walk);
  } else {
    reportMissingGolfers(con, walk);
  }
}

}  // namespace kiosk
