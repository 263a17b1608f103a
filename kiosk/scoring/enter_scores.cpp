/*
 * Runs two score-entry dialogues, enterScores for the classic rules and enterWorldScores for the
 * world rules. Both take the score from scorePrompt, ask anotherScoreQuestion before keeping it,
 * and redraw the record sheet. The classic loop works on a ScoreTable that is copied back into the
 * record once a pair is confirmed. The other builds a world::Round through chooseCourse, posts it
 * to the golfer's rounds and repeats it in the classic slots through addToSlots. An abandoned
 * entry is dropped by going back to the record as the last confirmed score left it.
 */
#include "kiosk/scoring/enter_scores.h"

#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/numbers.h"
#include "kiosk/session/record_sheet.h"
#include "kiosk/data/club_handicap.h"
#include "kiosk/data/handicap.h"
#include "kiosk/data/handicap_file.h"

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

// The limits depend on the club's course: a score of 70 is refused on nine holes, where 68 is the
// highest, but accepted on eighteen.
Ranges rangesFor(const ClubSettings& settings) {
  if (settings.nineHoles()) return Ranges{28, 68, 26.0f, 44.0f};
  return Ranges{54, 134, 64.0f, 84.0f};
}

// A typed rating as a single-precision value; empty when it is beyond what
// one can hold.
std::optional<float> toFloat32(double value) {
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too. It must precede the cast, since converting a double beyond float's range is undefined.
  if (!(value >= -static_cast<double>(FLT_MAX) && value <= static_cast<double>(FLT_MAX))) return std::nullopt;
  return static_cast<float>(value);
}

// Shifts every pair one slot older, losing slot 20, and empties slot 1.
void shiftSlots(ScoreTable& table) {
  // Works from the oldest end: slot 19 goes to 20 first, then 18 to 19. Going upwards would spread
  // slot 1 over the whole table.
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
    // Stored before the range check, so a refused score stays in the record and in slot 1 until
    // the next one overwrites it. The loop returns only after a score in range.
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
    // The default rating is only displayed here; the rating that counts is the one typed.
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

// With abandon the pair just typed is dropped; another and done both keep it and differ only in
// whether the dialogue goes on.
enum class Answer { another, done, abandon };

// An empty answer gets the notice and is asked again. Other text than Y or N, such as Q, gets the
// same notice but abandons the entry.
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
  // The outer loop comes round only after an abandoned entry; the inner one carries the table on
  // from one confirmed score to the next.
  for (;;) {
    // (Re)starts from the record, which undoes an abandoned score.
    loadScoreTable(record, table);
    // A working copy: the record's own count moves only once a pair is confirmed.
    std::int16_t scoreCount = record.totalScores;
    for (;;) {
      // The shift has to come before the prompts, because both write into slot 1.
      shiftSlots(table);
      scorePrompt(state, record, table, ranges);
      con.printLineAt(22, 31, " Score: " + freeNumber(static_cast<long>(table.score(1))));
      ratingPrompt(state, record, table, ranges);
      con.printLineAt(22, 31, " Course Rating: " + freeNumber(table.rating(1).value()));
      con.clearPromptRows();

      const Answer answer = anotherScoreQuestion(con);
      // Pairs confirmed earlier survive the reload, as storeScoreTable has already put them into
      // the record.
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
      // Must come before the sheet is drawn, which reads the slots from the record, and before a
      // later abandon, which reloads the table from there.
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

namespace {

// A number typed on row 22 after the label, as read(entry) reads it; empty
// when it reads as none or is outside low to high (told with notice 1).
template <typename Read>
std::optional<int> askOnPromptRow(Console& con, const std::string& hint, const std::string& label, int low, int high,
                                  Read read) {
  con.clearPromptRows();
  con.setColour(colour::lightGreen);
  con.centreLine(23, hint);
  con.setColour(colour::lightCyan);
  con.printAt(22, 20, label);
  const std::optional<int> value = read(con.readNumberField());
  // Both bounds are accepted and must be in the unit that read returns: whole numbers for
  // askNumber, tenths for askTenths.
  if (!value || *value < low || *value > high) {
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
    return std::nullopt;
  }
  return value;
}

// A whole number.
std::optional<int> askNumber(Console& con, const std::string& hint, const std::string& label, int low, int high) {
  return askOnPromptRow(con, hint, label, low, high, [](const std::string& entry) -> std::optional<int> {
    const auto value = toInt16(valueOf(entry));
    // An entry with a decimal point is refused outright, even 18.0.
    if (entry.empty() || !value || entry.find('.') != std::string::npos) return std::nullopt;
    return *value;
  });
}

// A number with up to one decimal, in tenths.
std::optional<int> askTenths(Console& con, const std::string& hint, const std::string& label, int low, int high) {
  return askOnPromptRow(con, hint, label, low, high, [](const std::string& entry) { return parseTenths(entry); });
}

// The numbered list of the club's tees and "another course" on rows 9 on.
void listTees(Console& con, const ClubHandicap& club, int another) {
  con.clearRegion(9, 18, 6, 76);
  con.setColour(colour::yellow);
  for (int i = 0; i < another - 1 && i < 9; ++i) {
    const Tee& t = club.tees[static_cast<std::size_t>(i)];
    char line[80];
    std::snprintf(line, sizeof line, "%2d  %-16s par %d  course rating %s  slope %d", i + 1, t.name.c_str(), t.par,
                  tenthsText(t.ratingTenths).c_str(), t.slope);
    con.printLineAt(9 + i, 10, line);
  }
  char line[40];
  std::snprintf(line, sizeof line, "%2d  another course", another);
  // The extra choice follows the last tee: with three tees it is number 4 on row 12, with nine it
  // is number 10 on row 18, the last row cleared above.
  con.printLineAt(9 + std::min(another - 1, 9), 10, line);
}

// A round from one of the club's tees: 18 holes, or a nine where rated.
std::optional<world::Round> clubTeeRound(Console& con, const Tee& t) {
  world::Round round;
  round.tee = t.name;
  round.ratingTenths = static_cast<std::int16_t>(t.ratingTenths);
  round.slope = static_cast<std::int16_t>(t.slope);
  // With no rated nine there is nothing to ask, and the round keeps the tee's full rating and
  // slope.
  if (!t.front && !t.back) return round;
  const std::string hint = std::string(" 1 for 18 holes") + (t.front ? ", 2 for the front nine" : "") +
                           (t.back ? ", 3 for the back nine" : "") + ". ";
  const auto holes = askNumber(con, hint, " Holes played: ", 1, 3);
  // askNumber lets 1 to 3 through whichever nines are rated, so a nine without a rating is refused
  // here. When holes is empty askNumber has already shown the notice.
  if (!holes || (*holes == 2 && !t.front) || (*holes == 3 && !t.back)) {
    if (holes) con.showNotice(NoticeCode::wrongInformation);
    return std::nullopt;
  }
  if (*holes > 1) {
    const NineRating& nine = *holes == 2 ? *t.front : *t.back;
    round.holes = *holes == 2 ? world::Holes::front : world::Holes::back;
    round.ratingTenths = static_cast<std::int16_t>(nine.ratingTenths);
    round.slope = static_cast<std::int16_t>(nine.slope);
  }
  return round;
}

// A round at another course: its holes, rating and slope typed.
std::optional<world::Round> otherCourseRound(Console& con) {
  // The tee name is not set here; enterWorldScores gives a round with an empty tee a PCC of 0.
  world::Round round;
  const auto holes = askNumber(con, " Holes played at the other course: 18 or 9. ", " Holes: ", 9, 18);
  // The range 9 to 18 also admits numbers such as 12, so the two valid ones are checked here.
  if (!holes || (*holes != 9 && *holes != 18)) {
    if (holes) con.showNotice(NoticeCode::wrongInformation);
    return std::nullopt;
  }
  const bool nine = *holes == 9;
  round.holes = nine ? world::Holes::nine : world::Holes::eighteen;
  const int low = nine ? world::kLowestRating9 : world::kLowestRating18;
  const int high = nine ? world::kHighestRating9 : world::kHighestRating18;
  const auto rating = askTenths(con, " Course rating " + tenthsText(low) + " to " + tenthsText(high) + ". ",
                                " Course Rating: ", low, high);
  if (!rating) return std::nullopt;
  round.ratingTenths = static_cast<std::int16_t>(*rating);
  const auto slope =
      askNumber(con, " Slope rating 55 to 155. ", " Slope Rating: ", world::kLowestSlope, world::kHighestSlope);
  if (!slope) return std::nullopt;
  round.slope = static_cast<std::int16_t>(*slope);
  return round;
}

// The tee, holes and ratings of one round; empty when the golfer's choice
// was refused (the score is then asked again).
std::optional<world::Round> chooseCourse(Console& con, const ClubHandicap& club) {
  // At most nine tees are offered, so another runs from 1, for a club with no tees, to 10.
  const int another = std::min(static_cast<int>(club.tees.size()), 9) + 1;
  listTees(con, club, another);
  const auto choice = askNumber(con, " Choose the tee you played from the list. ", " Tee: ", 1, another);
  if (!choice) return std::nullopt;
  if (*choice < another) return clubTeeRound(con, club.tees[static_cast<std::size_t>(*choice - 1)]);
  return otherCourseRound(con);
}

// Keeps the classic slots and count in step with a round posted under the world rules. The rating
// comes in tenths, so 715 is stored as 71.5.
void addToSlots(GolferRecord& record, int score, int ratingTenths) {
  ScoreTable table;
  loadScoreTable(record, table);
  shiftSlots(table);
  table.score(1) = static_cast<std::int16_t>(score);
  table.rating(1) = Float32::of(static_cast<float>(ratingTenths / 10.0));
  storeScoreTable(table, record);
  record.newScore = table.score(1);
  record.newRating = table.rating(1);
  if (record.totalScores < INT16_MAX) ++record.totalScores;
}

}  // namespace

void enterWorldScores(KioskState& state, IndexedGolfer& golfer, Role role, const ClubHandicap& club) {
  Console& con = state.console;
  // Rounds already in memory are kept, as they may hold scores not yet saved. A failed read ends
  // the dialogue before anything has changed.
  if (!golfer.rounds) {
    const platform::Result<const HandicapEntries*> entries = state.handicap.entries();
    if (!entries) {
      con.showProblem("The scores cannot be entered: " + entries.why());
      return;
    }
    golfer.rounds = golferOf(**entries, golfer.record, club);
  }
  // Read once, so the rounds entered in one call share the same date.
  const world::Day day = today();
  for (;;) {
    // Copied before scorePrompt runs, because that writes each typed score into golfer.record at
    // once.
    const GolferRecord recordBefore = golfer.record;
    const world::Golfer roundsBefore = *golfer.rounds;
    // Only gives scorePrompt a slot 1 to write to and is never stored back; addToSlots does the
    // real shift after confirmation.
    ScoreTable table;
    loadScoreTable(golfer.record, table);
    // The holes are not known yet, so the range spans nine and eighteen together. scorePrompt does
    // not use the two rating limits.
    scorePrompt(state, golfer.record, table, Ranges{28, 134, 0.0f, 0.0f});
    const int score = table.score(1);
    con.printLineAt(22, 31, " Score: " + freeNumber(static_cast<long>(score)));
    std::optional<world::Round> round = chooseCourse(con, club);
    const bool nine = round && world::nineHoles(round->holes);
    // Narrows the range now that the holes are known: 60 passes for either, 45 only for a nine and
    // 90 only for eighteen.
    if (round && (nine ? score > 68 : score < 54)) {
      con.clearPromptRows();
      con.showNotice(NoticeCode::wrongInformation);
      round.reset();
    }
    // The tee list was drawn over the sheet's rows, so the sheet is shown again before the score
    // is asked anew.
    if (!round) {
      golfer.record = recordBefore;
      showRecordSheet(state, golfer, role);
      continue;
    }
    round->date = day;
    round->score = static_cast<std::int16_t>(score);
    round->pcc = static_cast<std::int8_t>(round->tee.empty() ? 0 : club.pccOn(day));
    con.clearPromptRows();
    showRecordSheet(state, golfer, role);
    const Answer answer = anotherScoreQuestion(con);
    if (answer == Answer::abandon) {
      golfer.record = recordBefore;
      *golfer.rounds = roundsBefore;
      continue;
    }
    // The round must be posted before standingOf works out the index, or the new score would not
    // count in it.
    world::post(*golfer.rounds, *round);
    addToSlots(golfer.record, score, round->ratingTenths);
    const world::Standing standing = world::standingOf(*golfer.rounds);
    golfer.record.handicap = indexField(standing.index);
    con.clearScreen();
    con.drawFrame();
    con.setColour(colour::lightMagenta);
    con.centreLine(2, kChangeTitle);
    con.setColour(colour::lightCyan);
    showRecordSheet(state, golfer, role);
    con.clearPromptRows();
    con.centreLine(23, " Press any key to Continue. ");
    con.waitKey();
    con.clearPromptRows();
    if (answer == Answer::done) return;
  }
}

}  // namespace kiosk
