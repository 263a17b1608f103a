/*
 * Draws a golfer's standing on fixed rows of the screen and supplies the view it is drawn from.
 * worldViewOf computes the view from the rounds the caller holds in memory or, without them, from
 * the club folder's entries; showWorldSheet works out no handicap of its own. Differentials are
 * kept oldest first but numbered from the newest, so the drawing counts back from the end of the
 * list.
 */
#include "kiosk/session/world_sheet.h"

#include <cstdio>
#include <string>

#include "kiosk/data/club_handicap.h"
#include "kiosk/session/record_sheet.h"
#include "platform/numbers.h"

namespace kiosk {

using platform::freeNumber;

namespace {

using platform::freeNumber;

constexpr int kWidth = 68;

// Cuts at the 68 columns that three cells also fill, so a long list of tees or reasons loses its
// tail instead of running past the sheet.
std::string fitted(std::string text) {
  if (text.size() > kWidth) text.resize(kWidth);
  return text;
}

// "12 2026-03-05  12.1*<": the slot (1 the newest), the date, the value
// that counts, "*" when it counts, "<" when it drops out next, "r" when a
// reduction was taken off it.
std::string cell(int slot, const world::Differential& d) {
  char text[40];
  // One column serves both marks: a reduced differential that also drops out next shows "<", not
  // "r".
  const char drop = d.dropsNext ? '<' : (d.reduction != 0 ? 'r' : ' ');
  std::snprintf(text, sizeof text, "%2d %s %5s%c%c", slot, world::formatDay(d.date).c_str(),
                tenthsText(d.adjusted).c_str(), d.counting ? '*' : ' ', drop);
  return text;
}

std::string reasons(const WorldView& view) {
  const world::Standing& s = view.standing;
  std::string text;
  const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
  if (s.hardCap) add("Hard cap: the rise over the low index held to 5.0");
  if (s.softCap) add("Soft cap: the rise beyond 3.0 over the low index halved");
  if (s.limited) add("Held to 54.0");
  if (!s.differentials.empty() && s.differentials.back().reduction != 0) {
    add("Exceptional score: " + tenthsText(s.differentials.back().reduction) + " off");
  }
  if (s.waitingNine) {
    add("nine of " + world::formatDay(view.golfer.rounds[static_cast<std::size_t>(*s.waitingNine)].date) +
        " waits for its pair");
  }
  // Said only when nothing else was, so a golfer without an index who has a nine waiting reads
  // about the nine alone.
  if (text.empty() && !s.index) add("An index needs 3 differentials");
  return text;
}

}  // namespace

void showWorldSheet(KioskState& state, const GolferRecord& record, Role role, const WorldView& view) {
  Console& con = state.console;
  showSheetHead(con, record, role);
  const auto& diffs = view.standing.differentials;
  const int held = static_cast<int>(diffs.size());
  for (int row = 0; row < 7; ++row) {
    std::string line;
    for (int column = 0; column < 3; ++column) {
      // Slots run down the columns: row 0 holds 1, 8 and 15. With 20 held, slot 8 reads element 12
      // and slot 21 stays blank.
      const int slot = column * 7 + row + 1;
      std::string text = slot <= held ? cell(slot, diffs[static_cast<std::size_t>(held - slot)]) : "";
      text.resize(column < 2 ? 23 : 22, ' ');
      line += text;
    }
    con.printLineAt(9 + row, 7, line);
  }
  con.printLineAt(16, 7, fitted("* counts  < drops out next  r reduced by an exceptional score"));
  std::string handicaps = "Course Handicap:";
  for (const CourseHandicap& c : view.courseHandicaps) handicaps += "  " + c.tee + " " + std::to_string(c.strokes);
  if (view.courseHandicaps.empty()) handicaps += view.standing.index ? "  no tees set" : "  none yet";
  con.printLineAt(17, 7, fitted(handicaps));
  con.printLineAt(18, 7, fitted(reasons(view)));
  const std::string index = view.indexToday ? tenthsText(*view.indexToday) : "none";
  std::string left = "Handicap Index: " + index;
  if (view.standing.low) left += "  Low: " + tenthsText(*view.standing.low);
  con.printLineAt(19, 7, left);
  // The standing can already differ from the index in effect today; the new value then takes the
  // place of the total scores.
  if (view.standing.index != view.indexToday && view.standing.index) {
    con.printLineAt(19, 43, "From tomorrow: " + tenthsText(*view.standing.index));
  } else {
    con.printLineAt(19, 43, "Total Scores are: " + freeNumber(static_cast<long>(record.totalScores)));
  }
}

std::optional<WorldView> worldViewOf(KioskState& state, const GolferRecord& record,
                                     const std::optional<world::Golfer>& rounds) {
  const platform::Result<ClubHandicap> club = state.handicap.club();
  if (!club || !club->world()) return std::nullopt;
  const world::Day day = today();
  if (rounds) {
    WorldView view;
    view.golfer = *rounds;
    view.standing = world::standingOf(view.golfer);
    view.indexToday = world::indexInEffect(view.golfer, day);
    // Without an index the list stays empty, and the sheet says "none yet" rather than "no tees
    // set".
    if (view.standing.index) view.courseHandicaps = courseHandicaps(*club, *view.standing.index);
    return view;
  }
  const platform::Result<const HandicapEntries*> entries = state.handicap.entries();
  if (!entries) return std::nullopt;
  return worldView(**entries, record, *club, day);
}

}  // namespace kiosk
