// The "C H A N G E   R E C O R D S" dialogue: a golfer logs in by password
// and changes the password, names, (the manager only) the date, or adds
// scores; the changes reach the data file only when saved with "S".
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

// The golfer being changed: the record with the changes so far, opened
// from the data file, and on whose behalf it is changed.
struct Changing {
  IndexedGolfer golfer;
  Role role;
};

// The login, asked again until a golfer is found; nothing on an empty
// password.
std::optional<IndexedGolfer> login(KioskState& state, Role role) {
  for (;;) {
    Login found = passwordLogin(state, kTitle, "  Enter  Password : ");
    if (found.result == LoginResult::noPassword) return std::nullopt;
    if (found.result != LoginResult::found) continue;
    showRecordSheet(state, found.golfer.record, role);
    return found.golfer;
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
    if (con.checkLength(22, 7, entry, maximum)) return entry;
  }
}

// The save prompt. A save that fails has been told on the prompt rows and
// keeps the record on screen with its changes: false then.
bool savePrompt(KioskState& state, IndexedGolfer& golfer) {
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
    if (!saveGolfer(state, golfer)) return false;
    // A golfer file that cannot be read again is told by the welcome screen.
    static_cast<void>(refreshIndex(state));
    return true;
  }
  con.showNotice(NoticeCode::wrongInformation);
  return true;
}

// The field menu's prompt; the field chosen.
std::string askField(KioskState& state, Role role) {
  Console& con = state.console;
  con.clearPromptRows();
  con.setColour(colour::lightRed);
  con.centreLine(23, role == Role::manager ? " NOTE - Fields <5> & <6> cannot be changed ! "
                                           : " NOTE - Fields <3>, <5> & <6> cannot be changed ! ");
  con.setColour(colour::lightGreen);
  con.centreLine(22, " Press <Enter> to continue... ");
  con.setColour(colour::yellow);
  con.locate(21, 7);
  std::string choice =
      con.promptLine(" Enter the number of the field to change or <7> to add scores: ", LineForm::answer);
  con.setColour(colour::lightCyan);
  return choice;
}

// Each change of a field: where the menu leads after it, or nothing to
// stay on the menu.
std::optional<After> changePassword(KioskState& state, Changing& changing) {
  Console& con = state.console;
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
    return std::nullopt;
  }
  changing.golfer.record.password.set(password);
  showRecordSheet(state, changing.golfer, changing.role);
  return std::nullopt;
}

std::optional<After> changeName(KioskState& state, Changing& changing, bool last) {
  Console& con = state.console;
  const std::string name =
      newEntry(con, last ? " Maximum characters allowed - 18 ! " : " Maximum characters allowed - 12 ! ",
               last ? "(2) New Last Name: " : "(4) New First Name: ", last ? 18 : 12,
               [&] { return con.readNameField(); });
  if (name.empty()) {
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
    return After::login;
  }
  GolferRecord& record = changing.golfer.record;
  if (last) {
    record.lastName.set(name);
  } else {
    record.firstName.set(name);
  }
  showRecordSheet(state, changing.golfer, changing.role);
  return std::nullopt;
}

std::optional<After> changeDate(KioskState& state, Changing& changing) {
  Console& con = state.console;
  con.clearPromptRows();
  if (changing.role != Role::manager) {
    con.showNotice(NoticeCode::managerOnly);
    return After::login;
  }
  std::string date;
  for (;;) {
    con.clearPromptRows();
    con.locate(22, 7);
    date = con.promptLine("(3) New Date: ", LineForm::wholeLine);
    if (con.checkLength(22, 7, date, 10)) break;
  }
  changing.golfer.record.startDate.set(date);
  showRecordSheet(state, changing.golfer, changing.role);
  return std::nullopt;
}

std::optional<After> fieldChoice(KioskState& state, Changing& changing, const std::string& choice) {
  if (choice == "1") return changePassword(state, changing);
  if (choice == "2" || choice == "4") return changeName(state, changing, choice == "2");
  if (choice == "3") return changeDate(state, changing);
  if (choice == "5" || choice == "6") {
    state.console.clearPromptRows();
    state.console.showNotice(NoticeCode::notChangeable);
    return After::login;
  }
  if (choice == "7") {
    const platform::Result<ClubHandicap> club = state.handicap.club();
    if (club && club->world()) {
      enterWorldScores(state, changing.golfer, changing.role, *club);
    } else {
      enterScores(state, changing.golfer.record, changing.role);
    }
    return std::nullopt;
  }
  if (savePrompt(state, changing.golfer)) return After::leave;
  return std::nullopt;
}

After fieldMenu(KioskState& state, Changing& changing) {
  for (;;) {
    if (const std::optional<After> after = fieldChoice(state, changing, askField(state, changing.role))) return *after;
  }
}

}  // namespace

void changeRecord(KioskState& state, Role role) {
  const WritingDialogue dialogue(state, role);
  while (std::optional<IndexedGolfer> golfer = login(state, role)) {
    Changing changing{*golfer, role};
    if (fieldMenu(state, changing) == After::leave) return;
  }
}

}  // namespace kiosk
