// The "C O R R E C T   R E C O R D S" dialogue: the manager corrects stored
// scores and course ratings of one golfer, one slot at a time, sees the
// handicap recomputed and saves the record with "S".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/handicap.h"
#include "kiosk/data/handicap_file.h"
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

// Under today's rules: the golfer's rounds held, newest first, numbered for
// the correction: date, holes (F front nine, B back nine, 9 a nine
// elsewhere), score, rating / slope and tee.
void showRounds(Console& con, const world::Golfer& golfer) {
  con.clearRegion(9, 19, 6, 76);
  const int held = static_cast<int>(golfer.rounds.size());
  for (int n = 1; n <= held && n <= 2 * 10; ++n) {
    const world::Round& r = golfer.rounds[static_cast<std::size_t>(held - n)];
    const char holes = r.holes == world::Holes::front  ? 'F'
                       : r.holes == world::Holes::back ? 'B'
                       : r.holes == world::Holes::nine ? '9'
                                                       : ' ';
    char text[64];
    std::snprintf(text, sizeof text, "%2d %s %c%3d %s/%d %s", n, world::formatDay(r.date).c_str(), holes, r.score,
                  tenthsText(r.ratingTenths).c_str(), r.slope, r.tee.c_str());
    con.printLineAt(8 + (n - 1) % 10 + 1, (n - 1) < 10 ? 7 : 43, std::string(text).substr(0, 35));
  }
}

// A line typed on row 22 after the prompt; its text, empty for none.
std::string askLine(Console& con, const std::string& hint, const std::string& prompt) {
  con.clearPromptRows();
  con.setColour(colour::lightRed);
  con.printLineAt(21, 7, hint);
  con.setColour(colour::lightCyan);
  con.locate(22, 1);
  return con.promptLine(prompt, LineForm::plainAnswer);
}

// One correction of a round under today's rules: its score, date, and tee
// (which sets its rating, slope and holes) or another course's holes,
// rating and slope; each kept by an empty answer. The days from the earlier
// of its old and new date on are revised.
// Each step of a round's correction; false when the answer was refused
// (told with notice 1), which drops the correction.
bool correctScoreAndDate(Console& con, world::Round& round) {
  if (const std::string score =
          askLine(con, " Enter keeps the score " + std::to_string(round.score) + ". ", "Corrected Score is: ");
      !score.empty()) {
    const auto value = toInt16(valueOf(score));
    if (!value || *value < 1) return false;
    round.score = *value;
  }
  if (const std::string date = askLine(con, " Enter keeps the date " + world::formatDay(round.date) + ". ",
                                       "Corrected Date (YYYY-MM-DD) is: ");
      !date.empty()) {
    const auto day = world::parseDay(date);
    if (!day) return false;
    round.date = *day;
  }
  return true;
}

bool correctToClubTee(Console& con, const Tee& t, world::Round& round) {
  const std::string holes =
      askLine(con, " 1 for 18 holes, 2 for the front nine, 3 for the back nine. ", "Corrected Holes are: ");
  const auto h = holes.empty() ? std::optional<std::int16_t>(1) : toInt16(valueOf(holes));
  if (!h || *h < 1 || *h > 3 || (*h == 2 && !t.front) || (*h == 3 && !t.back)) return false;
  const NineRating whole{t.ratingTenths, t.slope};
  const NineRating& played = *h == 1 ? whole : *h == 2 ? *t.front : *t.back;
  round.tee = t.name;
  round.holes = *h == 1 ? world::Holes::eighteen : *h == 2 ? world::Holes::front : world::Holes::back;
  round.ratingTenths = static_cast<std::int16_t>(played.ratingTenths);
  round.slope = static_cast<std::int16_t>(played.slope);
  return true;
}

bool correctToOtherCourse(Console& con, world::Round& round) {
  const auto holes = toInt16(valueOf(askLine(con, " Holes played: 18 or 9. ", "Corrected Holes are: ")));
  if (!holes || (*holes != 18 && *holes != 9)) return false;
  const bool nine = *holes == 9;
  const auto rating =
      parseTenths(askLine(con, " The course rating of the holes played. ", "Corrected Course Rating is: "));
  const int low = nine ? world::kLowestRating9 : world::kLowestRating18;
  const int high = nine ? world::kHighestRating9 : world::kHighestRating18;
  if (!rating || *rating < low || *rating > high) return false;
  const auto slope = toInt16(valueOf(askLine(con, " Slope rating 55 to 155. ", "Corrected Slope is: ")));
  if (!slope || *slope < world::kLowestSlope || *slope > world::kHighestSlope) return false;
  round.tee.clear();
  round.holes = nine ? world::Holes::nine : world::Holes::eighteen;
  round.ratingTenths = static_cast<std::int16_t>(*rating);
  round.slope = *slope;
  return true;
}

bool correctTee(Console& con, const ClubHandicap& club, world::Round& round) {
  std::string tees;
  const std::size_t listed = std::min<std::size_t>(club.tees.size(), 6);
  for (std::size_t i = 0; i < listed; ++i) tees += " " + std::to_string(i + 1) + " " + club.tees[i].name;
  const int other = static_cast<int>(listed) + 1;
  const std::string tee = askLine(con, "Enter keeps the tee." + tees + " " + std::to_string(other) + " another course",
                                  "Corrected Tee is: ");
  if (tee.empty()) return true;
  const auto choice = toInt16(valueOf(tee));
  if (!choice || *choice < 1 || *choice > other) return false;
  if (*choice < other) return correctToClubTee(con, club.tees[static_cast<std::size_t>(*choice - 1)], round);
  return correctToOtherCourse(con, round);
}

// The round the manager names, newest first; empty for none (or a number
// refused with notice 1).
std::optional<int> roundToCorrect(KioskState& state, const IndexedGolfer& golfer) {
  Console& con = state.console;
  passScreen(state, golfer.record, kScoresTitle);
  showRounds(con, *golfer.rounds);
  const std::string which = askLine(con, " If no correction of score, press  <Enter> ",
                                    "      Otherwise, enter number of score to be corrected: (i.e. <3>) ");
  if (which.empty()) return std::nullopt;
  const auto n = toInt16(valueOf(which));
  const int held = static_cast<int>(golfer.rounds->rounds.size());
  if (!n || *n < 1 || *n > held || *n > 20) {
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
    return std::nullopt;
  }
  return held - *n;
}

void worldCorrectionPass(KioskState& state, IndexedGolfer& golfer, const ClubHandicap& club) {
  Console& con = state.console;
  world::Golfer& rounds = *golfer.rounds;
  if (rounds.rounds.empty()) return;
  const std::optional<int> at = roundToCorrect(state, golfer);
  if (!at) return;
  world::Round round = rounds.rounds[static_cast<std::size_t>(*at)];
  const world::Day oldDate = round.date;
  if (!correctScoreAndDate(con, round) || !correctTee(con, club, round)) {
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
    return;
  }
  rounds.rounds[static_cast<std::size_t>(*at)] = round;
  world::reviseFrom(rounds, std::min(oldDate, round.date));
  golfer.record.handicap = indexField(world::standingOf(rounds).index);
}

// The record menu of one golfer; returns after Esc (false) or a save
// (true).
bool recordMenu(KioskState& state, IndexedGolfer& golfer) {
  Console& con = state.console;
  for (;;) {
    con.clearPromptRows();
    con.drawFrame();
    drawTitle(con, kMenuTitle);
    showRecordSheet(state, golfer, Role::manager);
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
    const platform::Result<ClubHandicap> club = state.handicap.club();
    if (club && club->world()) {
      if (!golfer.rounds) {
        const platform::Result<const HandicapEntries*> entries = state.handicap.entries();
        if (!entries) {
          con.showProblem("The scores cannot be corrected: " + entries.why());
          continue;
        }
        golfer.rounds = golferOf(**entries, golfer.record, *club);
      }
      worldCorrectionPass(state, golfer, *club);
    } else {
      correctionPass(state, golfer.record);
    }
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
