/*
 * Draws a golfer's record in one of two layouts. Both showRecordSheet overloads ask worldViewOf
 * for a view and draw the world sheet when there is one, otherwise the classic sheet. They differ
 * only in the rounds they pass on. showClassicSheet starts with showSheetHead and puts the twenty
 * score slots and the totals below it.
 */
#include "kiosk/session/record_sheet.h"

#include <cstdio>
#include <string>

#include "kiosk/session/world_sheet.h"
#include "platform/numbers.h"

namespace kiosk {

using platform::formatPicture;
using platform::freeNumber;

void showRecordSheet(KioskState& state, const IndexedGolfer& golfer, Role role) {
  if (const auto view = worldViewOf(state, golfer.record, golfer.rounds)) {
    showWorldSheet(state, golfer.record, role, *view);
    return;
  }
  showClassicSheet(state, golfer.record, role);
}

void showRecordSheet(KioskState& state, const GolferRecord& record, Role role) {
  // No rounds are passed, so changes held only in an IndexedGolfer do not reach this sheet; use
  // the other overload for those.
  if (const auto view = worldViewOf(state, record, std::nullopt)) {
    showWorldSheet(state, record, role, *view);
    return;
  }
  showClassicSheet(state, record, role);
}

void showSheetHead(Console& con, const GolferRecord& record, Role role) {
  if (role == Role::manager) {
    con.printLineAt(5, 7, " (1) Password   : " + std::string(record.password.view()));
  } else {
    // Blanks stand where the manager sees the password, so the row keeps its number and label.
    con.printLineAt(5, 7, " (1) Password   :           ");
  }
  con.printLineAt(5, 38, " (2) Last Name : " + std::string(record.lastName.view()));
  con.printLineAt(6, 7, " (3) Date       : " + std::string(record.startDate.view()));
  con.printLineAt(6, 38, " (4) First Name: " + std::string(record.firstName.view()));
  con.printLineAt(7, 7, " (5) Card Number: " + freeNumber(static_cast<long>(record.cardNumber)));
  con.printLineAt(7, 38, " (6) Total Scores to date: " + freeNumber(static_cast<long>(record.totalScores)));
  con.printLineAt(8, 7, std::string(68, '-'));
}

void showClassicSheet(KioskState& state, const GolferRecord& record, Role role) {
  Console& con = state.console;
  showSheetHead(con, record, role);
  // Ten rows hold twenty slots: row 9 shows slots 1 and 11, row 18 shows slots 10 and 20.
  for (int i = 1; i <= 10; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "Score %2d:", i);
    con.printLineAt(8 + i, 6, label + freeNumber(static_cast<long>(record.score(i))));
    con.printLineAt(8 + i, 20, formatPicture("Course Rating: ##.#", record.rating(i).value()));
    std::snprintf(label, sizeof label, "Score %2d:", i + 10);
    con.printLineAt(8 + i, 43, label + freeNumber(static_cast<long>(record.score(i + 10))));
    con.printLineAt(8 + i, 57, formatPicture("Course Rating: ##.#", record.rating(i + 10).value()));
  }
  con.printLineAt(19, 7, formatPicture("Current Handicap is: ##.##", record.handicap.value()));
  con.printLineAt(19, 43, "Total Scores are: " + freeNumber(static_cast<long>(record.totalScores)));
}

}  // namespace kiosk
