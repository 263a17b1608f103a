// The "C H A N G E   R E C O R D S" dialogue: a golfer logs in by password
// and changes the password, names, (the manager only) the date, or adds
// scores; the changes reach the data file only when saved with "S".
#include <string>

#include "kiosk/navigation/screens.h"
#include "kiosk/records/record_sheet.h"
#include "kiosk/records/record_store.h"
#include "kiosk/records/shared_folder.h"
#include "kiosk/scoring/enter_scores.h"

namespace kiosk {
namespace {

constexpr const char* kTitle = "     C H A N G E   R E C O R D S     ";

// Where the field menu leads: back to the login, which drops the changes
// not yet saved, or back to the caller.
enum class After { login, leave };

std::string upperCased(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The login; true once the golfer is in the record buffer and on screen,
// false on an empty password.
bool login(KioskState& state) {
  Console& con = state.console;
  for (;;) {
    con.clearWorkAreas();
    con.setColour(13);
    con.centreLine(2, kTitle);
    con.setColour(11);
    con.locate(5, 7);
    const std::string password = upperCased(con.promptLine("  Enter  Password : ", LineForm::wholeLine));
    if (password.empty()) {
      con.clearRegion(21, 23, 6, 76);
      con.showNotice(NoticeCode::noPassword);
      return false;
    }
    const LookupResult found = state.index.lookupPassword(password, state.recordBuffer);
    if (found == LookupResult::notFound) {
      con.showNotice(NoticeCode::passwordNotFound);
      continue;
    }
    if (found == LookupResult::readFailed) {
      con.showProblem("The record could not be read: " + state.index.lastError());
      continue;
    }
    con.printLineAt(5, 7, std::string(68, ' '));
    showRecordSheet(state, state.recordBuffer);
    return true;
  }
}

// A name or password typed into its field on row 22 and length-checked;
// empty when nothing was typed.
template <typename ReadField>
std::string newEntry(Console& con, const char* hint, const char* label, std::size_t maximum, ReadField readField) {
  for (;;) {
    con.clearRegion(21, 23, 6, 76);
    con.setColour(14);
    con.centreLine(23, hint);
    con.setColour(11);
    con.printAt(22, 7, label);
    std::string entry = readField();
    if (entry.empty()) return entry;
    con.checkLength(22, 7, entry, maximum);
    if (!con.inputTooLong()) return entry;
  }
}

// The save prompt. A save that fails has been told on the prompt rows and
// keeps the record on screen with its changes: false then.
bool savePrompt(KioskState& state) {
  Console& con = state.console;
  con.clearRegion(21, 23, 6, 76);
  con.setColour(10);
  con.centreLine(21, " Press <S> to save this record as shown. ");
  con.setColour(13);
  con.centreLine(22, " Press <Esc> to quit without saving changes. ");
  con.setColour(11);
  con.waitKey();
  con.clearRegion(21, 23, 6, 76);
  if (con.lastKey() == key::esc) return true;
  if (con.lastKey() == "S") {
    // Written to the golfer who logged in: the lookup at the login is the
    // only one that moves the index position in this dialogue.
    if (!saveRecordBuffer(state)) return false;
    refreshIndex(state);
    return true;
  }
  con.showNotice(NoticeCode::wrongInformation);
  return true;
}

After fieldMenu(KioskState& state) {
  Console& con = state.console;
  GolferRecord& record = state.recordBuffer;
  for (;;) {
    con.clearRegion(21, 23, 6, 76);
    con.setColour(12);
    con.centreLine(23, state.managerMode ? " NOTE - Fields <5> & <6> cannot be changed ! "
                                         : " NOTE - Fields <3>, <5> & <6> cannot be changed ! ");
    con.setColour(10);
    con.centreLine(22, " Press <Enter> to continue... ");
    con.setColour(14);
    con.locate(21, 7);
    const std::string choice =
        con.promptLine(" Enter the number of the field to change or <7> to add scores: ", LineForm::answer);
    con.setColour(11);

    if (choice == "1") {
      const std::string password = newEntry(con, " Maximum characters allowed - 8 ! ", "(1) New Password : ", 8,
                                            [&] { return con.readPasswordField(); });
      if (password.empty()) {
        con.clearRegion(21, 23, 6, 76);
        con.showNotice(NoticeCode::noPassword);
        return After::login;
      }
      // Checked without loading the other golfer or moving the index
      // position; the golfer's own password counts as taken too.
      if (state.index.findPassword(password)) {
        con.clearRegion(21, 23, 6, 76);
        con.showNotice(NoticeCode::noPassword);
        continue;
      }
      record.password.set(password);
      showRecordSheet(state, record);
    } else if (choice == "2" || choice == "4") {
      const bool last = choice == "2";
      const std::string name =
          newEntry(con, last ? " Maximum characters allowed - 18 ! " : " Maximum characters allowed - 12 ! ",
                   last ? "(2) New Last Name: " : "(4) New First Name: ", last ? 18 : 12,
                   [&] { return con.readNameField(); });
      if (name.empty()) {
        con.clearRegion(21, 23, 6, 76);
        con.showNotice(NoticeCode::wrongInformation);
        return After::login;
      }
      if (last) {
        record.lastName.set(name);
      } else {
        record.firstName.set(name);
      }
      showRecordSheet(state, record);
    } else if (choice == "3") {
      con.clearRegion(21, 23, 6, 76);
      if (!state.managerMode) {
        con.showNotice(NoticeCode::managerOnly);
        return After::login;
      }
      std::string date;
      for (;;) {
        con.clearRegion(21, 23, 6, 76);
        con.locate(22, 7);
        date = con.promptLine("(3) New Date: ", LineForm::wholeLine);
        con.checkLength(22, 7, date, 10);
        if (!con.inputTooLong()) break;
      }
      record.startDate.set(date);
      showRecordSheet(state, record);
    } else if (choice == "5" || choice == "6") {
      con.clearRegion(21, 23, 6, 76);
      con.showNotice(NoticeCode::notChangeable);
      return After::login;
    } else if (choice == "7") {
      enterScores(state, record);
    } else if (savePrompt(state)) {
      return After::leave;
    }
  }
}

}  // namespace

void changeRecord(KioskState& state) {
  const WritingDialogue dialogue(state);
  while (login(state)) {
    if (fieldMenu(state) == After::leave) return;
  }
}

}  // namespace kiosk
