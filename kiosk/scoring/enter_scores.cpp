#include "kiosk/scoring/enter_scores.h"

#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/numbers.h"
#include "kiosk/session/record_sheet.h"
#include "kiosk/data/handicap.h"

namespace kiosk {

using platform::formatPicture;
using platform::freeNumber;
using platform::toInt16;
using platform::valueOf;
namespace {

constexpr const char* kChangeTitle = "     C H A N G E   R E C O R D S     ";

// The accepted scores and course ratings of the club's course, both bounds
// included.
struct Ranges {
  int lowestScore;
  int highestScore;
  float lowestRating;
  float highestRating;
};

Ranges rangesFor(const ClubSettings& settings) {
  if (settings.nineHoles()) return Ranges{28, 68, 26.0f, 44.0f};
  return Ranges{54, 134, 64.0f, 84.0f};
}

// A typed rating as a single-precision value; empty when it is beyond what
// one can hold.
std::optional<float> toFloat32(double value) {
  if (!(value >= -static_cast<double>(FLT_MAX) && value <= static_cast<double>(FLT_MAX))) return std::nullopt;
  return static_cast<float>(value);
}

// Shifts every pair one slot older, losing slot 20, and empties slot 1.
void shiftSlots(ScoreTable& table) {
  for (int k = kScoreSlots - 1; k >= 1; --k) {
    table.score(k + 1) = table.score(k);
    table.rating(k + 1) = table.rating(k);
  }
  table.score(1) = 0;
  table.rating(1) = Float32::of(0.0f);
}

// Asks for the score until one in range is typed; it goes into slot 1.
void scorePrompt(KioskState& state, GolferRecord& record, ScoreTable& table, const Ranges& ranges) {
  Console& con = state.console;
  for (;;) {
    con.clearPromptRows();
    con.setColour(colour::lightGreen);
    con.printLineAt(23, 10, " Input adjusted score after correcting for handicap. ");
    con.setColour(colour::lightCyan);
    con.printAt(22, 31, " Score: ");
    const std::string entry = con.readNumberField();
    if (entry.empty()) {
      con.clearRegion(21, 23, 10, 64);
      con.showNotice(NoticeCode::wrongInformation);
    }
    // A number too large for a 16-bit score is refused like one out of range.
    const std::optional<std::int16_t> score = toInt16(valueOf(entry));
    if (!score) continue;
    record.newScore = *score;
    table.score(1) = *score;
    if (*score >= ranges.lowestScore && *score <= ranges.highestScore) return;
  }
}

// Asks for the course rating until one in range is typed; it goes into
// slot 1.
void ratingPrompt(KioskState& state, GolferRecord& record, ScoreTable& table, const Ranges& ranges) {
  Console& con = state.console;
  for (;;) {
    con.clearPromptRows();
    con.setColour(colour::lightGreen);
    con.printLineAt(23, 15, " Input new course rating or default value: " + state.settings.defaultRating);
    con.setColour(colour::lightCyan);
    con.printAt(22, 31, " Course Rating: ");
    const std::string entry = con.readNumberField();
    if (entry.empty()) {
      con.clearRegion(21, 23, 15, 63);
      con.showNotice(NoticeCode::wrongInformation);
    }
    const std::optional<float> rating = toFloat32(valueOf(entry));
    if (!rating) continue;
    record.newRating = Float32::of(*rating);
    table.rating(1) = Float32::of(*rating);
    if (*rating >= ranges.lowestRating && *rating <= ranges.highestRating) return;
  }
}

enum class Answer { another, done, abandon };

Answer anotherScoreQuestion(Console& con) {
  for (;;) {
    con.locate(22, 12);
    const std::string answer = con.promptLine(" Enter another score (Y or N) ", LineForm::answer);
    if (answer == "Y" || answer == "y") return Answer::another;
    if (answer == "N" || answer == "n") return Answer::done;
    con.clearRegion(21, 23, 12, 44);
    con.showNotice(NoticeCode::wrongInformation);
    if (!answer.empty()) return Answer::abandon;
  }
}

}  // namespace

void enterScores(KioskState& state, GolferRecord& record, Role role) {
  Console& con = state.console;
  ScoreTable table;
  const Ranges ranges = rangesFor(state.settings);
  for (;;) {
    // (Re)starts from the record, which undoes an abandoned score.
    loadScoreTable(record, table);
    std::int16_t scoreCount = record.totalScores;
    for (;;) {
      shiftSlots(table);
      scorePrompt(state, record, table, ranges);
      con.printLineAt(22, 31, " Score: " + freeNumber(static_cast<long>(table.score(1))));
      ratingPrompt(state, record, table, ranges);
      con.printLineAt(22, 31, " Course Rating: " + freeNumber(table.rating(1).value()));
      con.clearPromptRows();

      const Answer answer = anotherScoreQuestion(con);
      if (answer == Answer::abandon) break;

      // The count stops at the 16-bit limit rather than wrapping round.
      if (scoreCount < INT16_MAX) ++scoreCount;
      record.handicap = Float32::of(computeHandicap(table, scoreCount));
      con.setColour(colour::lightCyan);
      con.printLineAt(19, 7, formatPicture("Current Handicap is: ##.##", record.handicap.value()));
      record.totalScores = scoreCount;
      con.printLineAt(19, 43, "Total Scores are: " + freeNumber(static_cast<long>(record.totalScores)));
      con.clearPromptRows();
      con.centreLine(23, " Press any key to Continue. ");
      con.waitKey();
      storeScoreTable(table, record);

      con.clearScreen();
      con.drawFrame();
      con.setColour(colour::lightMagenta);
      con.centreLine(2, kChangeTitle);
      con.setColour(colour::lightCyan);
      showRecordSheet(state, record, role);
      if (answer == Answer::done) return;
    }
  }
}

}  // namespace kiosk
