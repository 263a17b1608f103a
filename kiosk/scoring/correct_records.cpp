// The "C O R R E C T   R E C O R D S" dialogue: the manager corrects stored
// scores and course ratings of one golfer, one slot at a time, sees the
// handicap recomputed and saves the record with "S".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kiosk/data/handicap.h"
#include "platform/numbers.h"
#include "kiosk/scoring/correct_records.h"
#include "kiosk/session/index_screen.h"
#include "kiosk/session/login.h"
#include "kiosk/session/record_sheet.h"
#include "kiosk/session/record_store.h"
#include "kiosk/session/shared_folder.h"

namespace kiosk {

using platform::toInt16;
using platform::valueOf;
using platform::writtenNumber;
namespace {

// The first screens' titles and the record menu's differ by one trailing
// blank; so do the two ratings titles.
constexpr const char* kTitle = "    C O R R E C T   R E C O R D S    ";
constexpr const char* kMenuTitle = "    C O R R E C T   R E C O R D S     ";
constexpr const char* kScoresTitle = "      C O R R E C T   S C O R E S      ";
constexpr const char* kRatingsTitle = "    C O R R E C T   R A T I N G S    ";
constexpr const char* kRatingEntryTitle = "    C O R R E C T   R A T I N G S     ";

void drawTitle(Console& con, const char* title) {
  con.setColour(colour::lightMagenta);
  con.centreLine(2, title);
  con.setColour(colour::lightCyan);
}

// A fresh screen of the correction pass: the frame, the title and the
// record sheet.
void passScreen(KioskState& state, const GolferRecord& record, const char* title) {
  Console& con = state.console;
  con.clearScreen();
  con.clearPromptRows();
  con.drawFrame();
  drawTitle(con, title);
  showRecordSheet(state, record, Role::manager);
}

// Enter goes on, Esc leaves; false on Esc.
bool firstScreen(Console& con) {
  con.clearWorkAreas();
  drawTitle(con, kTitle);
  con.setColour(colour::yellow);
  con.centreLine(8, " Press <Enter> to correct records ");
  con.centreLine(9, " Press <Esc> to Quit ");
  con.setColour(colour::lightGreen);
  con.centreLine(12, " You must review both the score(s) and the ");
  con.centreLine(13, " course rating(s), and make any necessary ");
  con.centreLine(14, " changes before returning to the main menu. ");
  con.setColour(colour::lightCyan);
  for (;;) {
    con.waitKey();
    if (con.lastKey() == key::esc) {
      con.clearWorkAreas();
      return false;
    }
    if (con.lastKey() == key::enter) return true;
  }
}

// The golfer found, once on screen.
std::optional<IndexedGolfer> login(KioskState& state) {
  Login found = passwordLogin(state, kTitle, " (1)      Password : ");
  if (found.result != LoginResult::found) return std::nullopt;
  state.console.clearWorkAreas();
  showRecordSheet(state, found.golfer.record, Role::manager);
  return found.golfer;
}

// Asks which slot to correct until the answer is empty (no correction) or
// names a slot from 1 to 20; anything else is refused with notice 1.
std::optional<int> slotNumber(KioskState& state, const GolferRecord& record, const char* title, const char* hint,
                              const char* prompt, LineForm form) {
  Console& con = state.console;
  for (;;) {
    passScreen(state, record, title);
    con.setColour(colour::lightRed);
    con.printLineAt(21, 7, hint);
    con.setColour(colour::lightCyan);
    con.locate(22, 1);
    const std::string answer = con.promptLine(prompt, form);
    if (answer.empty()) return std::nullopt;
    const std::optional<std::int16_t> slot = toInt16(valueOf(answer));
    if (slot && *slot >= 1 && *slot <= kScoreSlots) return *slot;
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
  }
}

// The confirmation under a corrected value; true on "Y" or "y", false on
// "N" or "n", notice 1 and false on anything else.
bool confirmed(Console& con, std::string_view prompt, const std::string& value) {
  // A value typed again after "Redo from start" has pushed the entry down
  // the prompt rows: the rows are tidied and the value accepted is shown
  // where the entry began.
  if (con.screen().cursorRow() != 22) {
    con.clearRegion(21, 24, 1, 80);
    con.printLineAt(21, 7, std::string(prompt) + value);
  }
  con.locate(22, 1);
  const std::string answer = con.promptLine("      Is this correct (Y or N) ", LineForm::answer);
  if (answer == "Y" || answer == "y") return true;
  if (answer != "N" && answer != "n") {
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
  }
  return false;
}

// One pass: a score, then a course rating, each skipped by an empty answer,
// then the handicap recomputed from the corrected slots.
void correctionPass(KioskState& state, GolferRecord& record) {
  Console& con = state.console;
  ScoreTable table;
  loadScoreTable(record, table);

  if (const auto k =
          slotNumber(state, record, kScoresTitle, " If no correction of score, press  <Enter> ",
                     "      Otherwise, enter number of score to be corrected: (i.e. <3>) ", LineForm::answer)) {
    constexpr const char* kPrompt = "Corrected Score is: ";
    for (;;) {
      passScreen(state, record, kScoresTitle);
      con.locate(21, 7);
      // Stored as typed, without the range of score entry; a fraction is
      // rounded halves to even, a number beyond 16 bits asked for again.
      table.score(*k) = con.promptInteger(kPrompt);
      if (confirmed(con, kPrompt, std::to_string(table.score(*k)))) break;
    }
  }

  if (const auto k = slotNumber(state, record, kRatingsTitle, "If no correction of course rating, press  <Enter> ",
                                "     Else, enter number of the course rating to be corrected: (i.e. <3>) ",
                                LineForm::plainAnswer)) {
    constexpr const char* kPrompt = "Corrected Course Rating is: ";
    for (;;) {
      passScreen(state, record, kRatingEntryTitle);
      con.locate(21, 7);
      table.rating(*k) = Float32::of(con.promptFloat(kPrompt));
      if (confirmed(con, kPrompt, writtenNumber(table.rating(*k).value()))) break;
    }
  }

  // A golfer without scores has no handicap to recompute: the pass is
  // dropped.
  if (record.totalScores < 1) return;
  record.handicap = Float32::of(computeHandicap(table, record.totalScores));
  storeScoreTable(table, record);
}

// The record menu of one golfer; returns after Esc (false) or a save
// (true).
bool recordMenu(KioskState& state, IndexedGolfer& golfer) {
  Console& con = state.console;
  for (;;) {
    con.clearPromptRows();
    con.drawFrame();
    drawTitle(con, kMenuTitle);
    showRecordSheet(state, golfer.record, Role::manager);
    con.setColour(colour::lightGreen);
    con.printLineAt(21, 7, "Press <S> to save this record as shown.");
    con.setColour(colour::lightMagenta);
    con.printLineAt(22, 7, "Press <Esc> to quit without saving changes.");
    con.setColour(colour::lightGreen);
    con.printLineAt(23, 7, "Press any other key to make correction (s) ");
    con.setColour(colour::lightCyan);
    con.waitKey();
    con.clearPromptRows();
    if (con.lastKey() == key::esc) return false;
    if (con.lastKey() == "S") {
      // A failed save has been told; the record stays on screen, unsaved.
      if (!saveGolfer(state, golfer)) continue;
      // A golfer file that cannot be read again is told by the welcome screen.
      static_cast<void>(refreshIndex(state));
      return true;
    }
    correctionPass(state, golfer.record);
  }
}

}  // namespace

bool correctRecords(KioskState& state) {
  const WritingDialogue dialogue(state, Role::manager);
  bool saved = false;
  while (firstScreen(state.console)) {
    if (std::optional<IndexedGolfer> golfer = login(state)) {
      if (recordMenu(state, *golfer)) saved = true;
    }
  }
  return saved;
}

}  // namespace kiosk
