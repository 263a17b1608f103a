// The "A D D   N E W   R E C O R D S" dialogue: a new golfer record from a
// password, a last name and a first name, appended once confirmed.
#include <string>

#include "platform/numbers.h"
#include "kiosk/data/shared_writes.h"
#include "kiosk/records/record_screens.h"
#include "kiosk/session/index_screen.h"
#include "kiosk/session/shared_folder.h"

namespace kiosk {

using platform::freeNumber;
namespace {

constexpr const char* kTitle = "    A D D   N E W   R E C O R D S    ";

// Card numbers are 16-bit: the last golfer that can be given one.
constexpr int kLastCardNumber = 32767;

void drawTitle(Console& con) {
  con.clearWorkAreas();
  con.setColour(colour::lightMagenta);
  con.centreLine(2, kTitle);
  con.setColour(colour::lightCyan);
}

// The first screen: Enter goes on, Esc leaves to the welcome screen.
void firstScreen(Console& con) {
  drawTitle(con);
  con.setColour(colour::lightBlue);
  con.centreLine(8, " Press <Enter> to add a record ");
  con.centreLine(9, " Press <Esc> to Quit ");
  con.setColour(colour::lightGreen);
  con.centreLine(12, " The information you are about to provide will be used ");
  con.centreLine(13, " to establish a record for you in our golfers database. ");
  con.setColour(colour::lightRed);
  con.centreLine(16, " By the way, have you paid your dues lately ??? ");
  con.setColour(colour::lightCyan);
  for (;;) {
    con.waitKey();
    if (con.lastKey() == key::esc) throw EnterWelcomeScreen{};
    if (con.lastKey() == key::enter) return;
  }
}

// One name entry: the prompt lines, the field, the length check. Empty when
// the entry was empty.
std::string nameEntry(Console& con, int row, int column, const char* label, const char* hint1, const char* hint2,
                      std::size_t maximum, int clearTo) {
  for (;;) {
    con.setColour(colour::yellow);
    con.printLineAt(22, 10, hint1);
    con.printLineAt(23, 10, hint2);
    con.setColour(colour::lightCyan);
    con.printAt(row, column, label);
    std::string entry = con.readNameField();
    if (entry.empty()) {
      con.clearRegion(21, 23, 10, clearTo);
      con.showNotice(NoticeCode::wrongInformation);
      return entry;
    }
    con.clearRegion(21, 23, 10, clearTo);
    if (con.checkLength(row, column, entry, maximum)) return entry;
  }
}

// The form and the confirmation; true once the record is stored.
bool form(KioskState& state, Role role) {
  Console& con = state.console;
  GolferRecord record;
  drawTitle(con);

  std::string password;
  for (;;) {
    con.setColour(colour::yellow);
    con.printLineAt(21, 10, " Enter any combination of characters for your special password. ");
    con.printLineAt(22, 10, " Please remember this - you will not be allowed back into the ");
    con.printLineAt(23, 10, " system without a password.  Maximum characters allowed - 8 ! ");
    con.setColour(colour::lightCyan);
    con.printAt(5, 7, " Enter Password : ");
    password = con.readPasswordField();
    if (password.empty()) {
      con.clearRegion(21, 23, 10, 76);
      con.showNotice(NoticeCode::noPassword);
      throw EnterWelcomeScreen{};
    }
    con.clearRegion(21, 23, 10, 76);
    if (con.checkLength(5, 7, password, 8)) break;
  }
  if (const auto found = state.index.lookupPassword(password); !found || *found) {
    // Taken (or not readable, which is no proof that it is free).
    con.showNotice(NoticeCode::noPassword);
    return false;
  }
  record.password.set(password);
  if (role == Role::manager) {
    con.printLineAt(5, 7, " (1)   Password : " + std::string(record.password.view()));
  } else {
    con.printLineAt(5, 7, " (1)   Password :          ");
  }

  const std::string lastName = nameEntry(con, 5, 38, " (2)  Last Name: ", " Please enter your proper last name. ",
                                         " Maximum characters allowed - 18 ! ", 18, 38);
  if (lastName.empty()) return false;
  record.lastName.set(lastName);
  con.printLineAt(5, 38, " (2)  Last Name: " + std::string(record.lastName.view()));

  const std::string today = con.dateText();
  con.printLineAt(6, 7, " (3)   Date     : " + today);
  record.startDate.set(today);

  const std::string firstName =
      nameEntry(con, 6, 38, " (4) First Name: ", " Please enter your full first name or nickname. ",
                " Maximum characters allowed - 12 ! ", 12, 50);
  if (firstName.empty()) return false;
  record.firstName.set(firstName);
  con.printLineAt(6, 38, " (4) First Name: " + std::string(record.firstName.view()));

  con.clearRegion(7, 7, 6, 76);
  const int cardNumber = state.index.recordCount() + 2;
  if (cardNumber > kLastCardNumber) {
    con.showProblem("The golfer file is full: no more golfers can be registered.");
    throw EnterWelcomeScreen{};
  }
  record.cardNumber = static_cast<std::int16_t>(cardNumber);
  con.printLineAt(7, 7, " (5) Card Number: " + freeNumber(static_cast<long>(cardNumber)));

  con.clearPromptRows();
  con.locate(22, 7);
  con.setColour(colour::lightCyan);
  const std::string answer = con.promptLine(" Is the above information correct (Y or N) ", LineForm::answer);
  if (answer != "Y" && answer != "N" && answer != "y" && answer != "n") {
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
    return false;
  }
  if (answer == "N" || answer == "n") return false;
  con.clearPromptRows();

  storeScoreTable(ScoreTable{}, record);
  record.handicap = Float32::of(0.0f);
  record.totalScores = 0;
  record.deleteMark.set(" ");
  record.newScore = 0;
  record.newRating = Float32::of(0.0f);

  // The record reaches the disk before anything says it is stored, and only
  // a stored record enters the index. The password is checked again, and
  // the record appended, under the records lock against the file as it is
  // now, which other kiosks may have added to.
  const platform::Result<LockState> lock =
      takeLockWaiting(state, ClubLock::records, platform::LockMode::exclusive, kWaitingForWrites);
  if (!lock) {
    con.showProblem("The new record could not be stored, nothing was saved: " + lock.why());
    return false;
  }
  if (*lock == LockState::busy) {
    con.showProblem("The new record was not stored: the wait for the golfer file was given up.");
    return false;
  }
  const platform::Result<AppendOutcome> outcome = [&] {
    HeldLock held(state.locks, ClubLock::records);
    return appendGolfer(state.index, record);
  }();
  if (!outcome) {
    con.showProblem("The new record could not be stored, nothing was saved: " + outcome.why());
    return false;
  }
  switch (*outcome) {
    case AppendOutcome::stored: break;
    case AppendOutcome::passwordTaken:
      con.showProblem("This password has just been taken at another kiosk: nothing was saved. Please choose another.");
      return false;
    case AppendOutcome::full:
      con.showProblem("The golfer file is full: no more golfers can be registered.");
      throw EnterWelcomeScreen{};
  }
  if (record.cardNumber != cardNumber) {
    // Golfers registered at another kiosk meanwhile took the number shown.
    con.printLineAt(7, 7, " (5) Card Number: " + freeNumber(static_cast<long>(record.cardNumber)));
  }

  con.setColour(colour::lightGreen);
  con.centreLine(13, " The information you have just provided has been ");
  con.centreLine(14, " entered into the golfers database for future use. ");
  con.centreLine(16, " Press any key to continue. ");
  con.setColour(colour::lightCyan);
  con.waitKey();
  // A golfer file that cannot be read again is told by the welcome screen.
  static_cast<void>(refreshIndex(state));
  return true;
}

}  // namespace

void registerGolfer(KioskState& state, Role role) {
  const WritingDialogue dialogue(state, role);
  for (;;) {
    firstScreen(state.console);
    if (form(state, role)) break;
  }
}

}  // namespace kiosk
