// The "C H A N G E   R E C O R D S" dialogue: a golfer logs in by password
// and changes the password, names, (the manager only) the date, or adds
// scores; the changes reach the data file only when saved with "S".
#include <cstdint>
#include <optional>
#include <string>

#include "kiosk/records/record_screens.h"
#include "kiosk/scoring/enter_scores.h"
#include "kiosk/session/index_screen.h"
#include "kiosk/session/login.h"
#include "kiosk/session/record_sheet.h"
#include "kiosk/session/record_store.h"
#include "kiosk/session/shared_folder.h"

namespace kiosk {
namespace {

constexpr const char* kTitle = "     C H A N G E   R E C O R D S     ";

// Where the field menu leads: back to the login, which drops the changes
// not yet saved, or back to the caller.
enum class After { login, leave };

// The login, asked again until a golfer is found; the golfer's record
// number, or nothing on an empty password.
std::optional<std::int16_t> login(KioskState& state) {
  for (;;) {
    const Login found = passwordLogin(state, kTitle, "  Enter  Password : ");
    if (found.result == LoginResult::noPassword) return std::nullopt;
    if (found.result != LoginResult::found) continue;
    showRecordSheet(state, state.recordBuffer);
    return found.recordNumber;
  }
}

// A name or password typed into its field on row 22 and length-checked;
// empty when nothing was typed.
template <typename ReadField>
std::string newEntry(Console& con, const char* hint, const char* label, std::size_t maximum, ReadField readField) {
  for (;;) {
    con.clearPromptRows();
    con.setColour(colour::yellow);
    con.centreLine(23, hint);
    con.setColour(colour::lightCyan);
    con.printAt(22, 7, label);
    std::string entry = readField();
    if (entry.empty()) return entry;
    con.checkLength(22, 7, entry, maximum);
    if (!con.inputTooLong()) return entry;
  }
}

// The save prompt. A save that fails has been told on the prompt rows and
// keeps the record on screen with its changes: false then.
bool savePrompt(KioskState& state, std::int16_t recordNumber) {
  Console& con = state.console;
  con.clearPromptRows();
  con.setColour(colour::lightGreen);
  con.centreLine(21, " Press <S> to save this record as shown. ");
  con.setColour(colour::lightMagenta);
  con.centreLine(22, " Press <Esc> to quit without saving changes. ");
  con.setColour(colour::lightCyan);
  con.waitKey();
  con.clearPromptRows();
  if (con.lastKey() == key::esc) return true;
  if (con.lastKey() == "S") {
    if (!saveRecordBuffer(state, recordNumber)) return false;
    refreshIndex(state);
    return true;
  }
  con.showNotice(NoticeCode::wrongInformation);
  return true;
}

After fieldMenu(KioskState& state, std::int16_t recordNumber) {
  Console& con = state.console;
  GolferRecord& record = state.recordBuffer;
  for (;;) {
    con.clearPromptRows();
    con.setColour(colour::lightRed);
    con.centreLine(23, state.managerMode ? " NOTE - Fields <5> & <6> cannot be changed ! "
                                         : " NOTE - Fields <3>, <5> & <6> cannot be changed ! ");
    con.setColour(colour::lightGreen);
    con.centreLine(22, " Press <Enter> to continue... ");
    con.setColour(colour::yellow);
    con.locate(21, 7);
    const std::string choice =
        con.promptLine(" Enter the number of the field to change or <7> to add scores: ", LineForm::answer);
    con.setColour(colour::lightCyan);

    if (choice == "1") {
      const std::string password = newEntry(con, " Maximum characters allowed - 8 ! ", "(1) New Password : ", 8,
                                            [&] { return con.readPasswordField(); });
      if (password.empty()) {
        con.clearPromptRows();
        con.showNotice(NoticeCode::noPassword);
        return After::login;
      }
      // Checked without loading the other golfer or moving the index
      // position; the golfer's own password counts as taken too.
      if (state.index.findPassword(password)) {
        con.clearPromptRows();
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
        con.clearPromptRows();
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
      con.clearPromptRows();
      if (!state.managerMode) {
        con.showNotice(NoticeCode::managerOnly);
        return After::login;
      }
      std::string date;
      for (;;) {
        con.clearPromptRows();
        con.locate(22, 7);
        date = con.promptLine("(3) New Date: ", LineForm::wholeLine);
        con.checkLength(22, 7, date, 10);
        if (!con.inputTooLong()) break;
      }
      record.startDate.set(date);
      showRecordSheet(state, record);
    } else if (choice == "5" || choice == "6") {
      con.clearPromptRows();
      con.showNotice(NoticeCode::notChangeable);
      return After::login;
    } else if (choice == "7") {
      enterScores(state, record);
    } else if (savePrompt(state, recordNumber)) {
      return After::leave;
    }
  }
}

}  // namespace

void changeRecord(KioskState& state) {
  const WritingDialogue dialogue(state);
  while (const std::optional<std::int16_t> recordNumber = login(state)) {
    if (fieldMenu(state, *recordNumber) == After::leave) return;
  }
}

}  // namespace kiosk
