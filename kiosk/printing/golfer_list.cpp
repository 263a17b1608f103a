// The "P R I N T   G O L F E R 'S   L I S T" screen: one line per golfer,
// in password order, under the two club lines, in the pitch the manager
// chooses and with or without a column of passwords.
#include <cstring>
#include <optional>
#include <string>

#include "platform/numbers.h"
#include "kiosk/printing/print_outs.h"
#include "kiosk/printing/print_out.h"

namespace kiosk {

using platform::appendFormatted;
using platform::appendFreeNumber;
namespace {

constexpr const char* kTitle = "  P R I N T   G O L F E R 'S   L I S T  ";

struct ListChoice {
  bool showPasswords;
  Pitch pitch;
};

// The choice screen, shown again after a wrong key; empty for Esc.
std::optional<ListChoice> chooseList(Console& con) {
  for (;;) {
    con.clearScreen();
    con.clearWorkAreas();
    con.drawFrame();
    con.setColour(colour::lightMagenta);
    con.centreLine(2, kTitle);
    con.setColour(colour::lightGreen);
    con.centreLine(7, " To print the golf list: ");
    con.centreLine(9, "  Press <1> for elite mode  (12 CPI) ");
    con.centreLine(10, "  Press <2> for condensed mode  (17 CPI) ");
    con.setColour(colour::yellow);
    con.centreLine(12, " To print the golf list WITHOUT passwords: ");
    con.centreLine(14, "  Press <3> for elite mode  (12 CPI) ");
    con.centreLine(15, "  Press <4> for condensed mode  (17 CPI) ");
    con.setColour(colour::lightBlue);
    con.centreLine(17, " Otherwise, press <Esc> to Quit ");
    showCautionLines(con, cautionGolferList);
    con.setColour(colour::lightCyan);
    con.waitKey();
    const KeyString& key = con.lastKey();
    if (key == key::esc) return std::nullopt;
    if (key == "1") return ListChoice{true, Pitch::elite};
    if (key == "2") return ListChoice{true, Pitch::condensed};
    if (key == "3") return ListChoice{false, Pitch::elite};
    if (key == "4") return ListChoice{false, Pitch::condensed};
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
  }
}

void printHeading(PrinterChannel& out, bool showPasswords) {
  out.text("LAST NAME");
  out.tab(23);
  out.text("FIRST NAME");
  out.tab(40);
  out.text("DATE");
  if (showPasswords) {
    out.tab(55);
    out.text("PASSWORD");
  }
  out.tab(68);
  out.text("HDCP");
  out.tab(75);
  out.text("CARD");
  out.endLine();
  out.text(std::string(79, '='));
  out.endLine();
}

void printGolferLine(PrinterChannel& out, const GolferRecord& golfer, std::string_view password, bool showPasswords) {
  out.tab(1);
  out.text(golfer.lastName.trimmedView());
  out.tab(23);
  out.text(golfer.firstName.trimmedView());
  out.tab(40);
  out.text(golfer.startDate.trimmedView());
  if (showPasswords) {
    out.tab(55);
    out.text(password);
  }
  out.tab(68);
  out.formatted("##.##", golfer.handicap.value());
  out.tab(75);
  out.integer(golfer.cardNumber);
  out.endLine();
}

// The golfer's line laid out whole, as its items would lay it out when each
// starts at its own column: the line starts at column 1, every byte of the
// texts is 32 or more and the handicap is at most 7 wide. False, with
// nothing sent, for any other golfer, whose items then go one by one.
bool printPlainGolferLine(PrinterChannel& out, std::string& line, const GolferRecord& golfer, std::string_view password,
                          bool showPasswords) {
  if (out.column() != 1) return false;
  line.assign(67, ' ');
  const auto place = [&line](int column, std::string_view item) {
    std::memcpy(line.data() + column - 1, item.data(), item.size());
  };
  place(1, golfer.lastName.trimmedView());
  place(23, golfer.firstName.trimmedView());
  place(40, golfer.startDate.trimmedView());
  if (showPasswords) place(55, password);
  appendFormatted(line, golfer.handicap.value(), 2, 2);
  if (line.size() > 74 || !onlyPrintingBytes(line)) return false;
  line.resize(74, ' ');
  // The card number's item at column 75: one that does not fit the 6
  // columns left starts the next line.
  const std::size_t before = line.size();
  appendFreeNumber(line, golfer.cardNumber);
  if (line.size() - before <= 6) {
    out.line(line);
  } else {
    const std::string_view whole(line);
    out.line(whole.substr(0, before));
    out.line(whole.substr(before));
  }
  return true;
}

}  // namespace

void printGolferList(KioskState& state) {
  Console& con = state.console;
  const std::optional<ListChoice> choice = chooseList(con);
  if (!choice) return;

  PrinterChannel out(state.machine().printer);
  GolferWalk walk;
  if (out.begin({platform::PrintOutKind::golferList, state.settings.clubName})) {
    selectPitch(out, choice->pitch);
    con.clearWorkAreas();
    con.setColour(colour::yellow);
    con.centreLine(2, kTitle);
    con.setColour(colour::lightCyan);
    out.text(state.settings.clubName);
    out.endLine();
    out.text(state.settings.clubLine2);
    out.endLine();
    out.endLine();
    bool headingPrinted = false;
    std::string line;
    walk = printEachGolfer(state, out, [&](const GolferRecord& golfer, std::string_view password) {
      if (!headingPrinted) {
        printHeading(out, choice->showPasswords);
        headingPrinted = true;
      }
      if (!printPlainGolferLine(out, line, golfer, password, choice->showPasswords)) {
        printGolferLine(out, golfer, password, choice->showPasswords);
      }
    });
  }
  finishPrintOut(con, out, walk);
}

}  // namespace kiosk
