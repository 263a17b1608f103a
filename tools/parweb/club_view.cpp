/*
 * Turns the raw golfer records into the view that parweb shows, and answers questions about it.
 * buildClubView decodes and sorts the golfers and fills the board and the card index, both of
 * which hold positions in the golfers vector. applyWorldRules may then add tees, rounds and
 * indexes; it needs the golfers to be there already. After that boardPage, standingOf and the text
 * functions just read the view, choosing between classic and today's rules by club.worldRules.
 * Reordering the golfers later would break both sets of positions and the binary searches.
 */
#include "tools/parweb/club_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kiosk/data/handicap.h"
#include "platform/cp437.h"
#include "tools/parweb/web_text.h"

namespace parweb {

namespace {

// The handicap counts the lowest of at most this many differentials.
constexpr int kCountingDifferentials = 10;

// The blanks that pad a stored field are cut while it is still code page 437, one byte a
// character; the rest is then converted.
std::string shownText(std::string_view stored) {
  while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
  return platform::cp437::toUtf8(stored);
}

// Names compared in capitals, the last name first.
std::string searchKeyOf(const std::string& lastName, const std::string& firstName) {
  return upperAscii(lastName + " " + firstName);
}

// Fills what the record itself holds. The search key and the unlisted flag are set by
// buildClubView, the rounds and the index by applyWorldRules.
Golfer golferOf(const kiosk::GolferRecord& record) {
  Golfer g;
  g.card = record.cardNumber;
  g.lastName = shownText(record.lastName.view());
  g.firstName = shownText(record.firstName.view());
  g.startDate = shownText(record.startDate.view());
  g.handicap = record.handicap.value();
  g.totalScores = record.totalScores;
  g.marked = record.marked();
  g.password = record.password;
  g.scores = record.scores;
  g.ratings = record.ratings;
  return g;
}

int differentialOf(std::int16_t score, float rating) {
  const float difference = static_cast<float>(score) - rating;
  // A rating that is not a number gives the highest differential, so the score sorts last and the
  // comparison in classicStanding stays a valid order.
  if (std::isnan(difference)) return 32767;
  // In the default rounding mode halves go to the even number: 85 - 72.5 = 12.5 gives 12, and 86 -
  // 72.5 = 13.5 gives 14.
  const float rounded = std::nearbyint(difference);
  // Clamped to the 16-bit range before the cast, as converting a float that does not fit an int is
  // undefined.
  return static_cast<int>(std::clamp(rounded, -32768.0F, 32767.0F));
}

}  // namespace

ClubView buildClubView(std::span<const char> records, std::string_view clubName, std::string_view clubLine2,
                       const kiosk::UnlistedCards& unlisted) {
  ClubView club;
  club.clubName = shownText(clubName);
  club.clubLine2 = shownText(clubLine2);
  // The division drops a last piece shorter than a record.
  const std::size_t count = records.size() / kiosk::kRecordSize;
  auto recordAt = [&](std::size_t i) { return records.subspan(i * kiosk::kRecordSize).first<kiosk::kRecordSize>(); };
  // The order first, from the names alone, then each golfer decoded once
  // into its place: the view is built without a second copy of it.
  struct Key {
    std::string text;
    std::size_t record;
  };
  std::vector<Key> keys;
  keys.reserve(count);
  kiosk::GolferRecord record;
  for (std::size_t i = 0; i < count; ++i) {
    kiosk::decodeRecord(recordAt(i), record);
    keys.push_back(Key{searchKeyOf(shownText(record.lastName.view()), shownText(record.firstName.view())), i});
  }
  // Stable, so golfers of the same name stay in the order of the file.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.text < b.text; });
  club.golfers.reserve(count);
  club.byCard.reserve(count);
  std::vector<std::size_t> fileIndex(count);
  for (std::size_t k = 0; k < count; ++k) {
    kiosk::decodeRecord(recordAt(keys[k].record), record);
    Golfer& g = club.golfers.emplace_back(golferOf(record));
    // The text is moved out of the key here, so from now on only the key's record number may be
    // used.
    g.searchKey = std::move(keys[k].text);
    g.unlisted = unlisted.contains(g.card);
    fileIndex[k] = keys[k].record;
    // Of two golfers with one card, the first in the file.
    auto [at, added] = club.byCard.try_emplace(g.card, static_cast<int>(k));
    // The golfers come in name order, so the first one met with a card need not be the first in
    // the file. If records 5 and 2 share a card and 5 sorts first, try_emplace enters 5; when 2
    // comes up, 5 > 2 and its position takes over.
    if (!added && fileIndex[static_cast<std::size_t>(at->second)] > keys[k].record) at->second = static_cast<int>(k);
    // Positions are added in rising order, so the board is sorted by search key, as boardPage
    // needs.
    if (!g.marked && !g.unlisted) club.board.push_back(static_cast<int>(k));
  }
  return club;
}

// The page holds pointers into club.golfers, so it is valid only as long as the view lives and its
// golfers stay where they are.
BoardPage boardPage(const ClubView& club, std::string_view search, int page, int perPage) {
  BoardPage result;
  // Put in capitals just as the search keys are: "smith j" becomes "SMITH J" and finds "SMITH
  // JOHN".
  const std::string wanted = upperAscii(search.substr(0, std::min(search.size(), kLongestSearch)));
  perPage = std::max(perPage, 1);
  // The board is in the order of the names, so the golfers whose name
  // starts with the search stand together: found by two binary searches.
  auto keyOf = [&club](int i) -> const std::string& { return club.golfers[static_cast<std::size_t>(i)].searchKey; };
  const auto first =
      std::partition_point(club.board.begin(), club.board.end(), [&](int i) { return keyOf(i) < wanted; });
  // From first on, the keys that start with the search come before all others. An empty search
  // matches every key and gives the whole board.
  const auto last = std::partition_point(first, club.board.end(), [&](int i) { return keyOf(i).starts_with(wanted); });
  result.matches = static_cast<int>(last - first);
  // Rounded up, and 1 even without a match: 41 matches at 20 a page give (41 + 19) / 20 = 3 pages.
  // Page 3 then starts at 40 and shows one golfer.
  result.pages = std::max(1, (result.matches + perPage - 1) / perPage);
  result.page = std::clamp(page, 1, result.pages);
  const long start = static_cast<long>(result.page - 1) * perPage;
  for (auto at = first + std::min<long>(start, last - first); at < last && at < first + start + perPage; ++at) {
    result.golfers.push_back(&club.golfers[static_cast<std::size_t>(*at)]);
  }
  return result;
}

// Leaves indexText empty; standingOf fills it in.
Standing classicStanding(const Golfer& golfer) {
  Standing standing;
  standing.indexLabel = "Handicap";
  // totalScores counts every score ever posted and can exceed the slots, so it is limited before
  // it serves as an index bound.
  const int stored = std::clamp<int>(golfer.totalScores, 0, kiosk::kScoreSlots);
  for (int k = 1; k <= stored; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    ScoreLine line;
    line.slot = k;
    line.score = golfer.scores[i];
    line.rating = golfer.ratings[i].value();
    line.differential = differentialOf(line.score, line.rating);
    line.ratingText = ratingText(line.rating);
    line.differentialText = std::to_string(line.differential);
    standing.lines.push_back(line);
  }
  // The counting ones: the lowest, the more recent first among equals, as
  // the handicap's sort never exchanges equal differentials.
  std::vector<ScoreLine*> byDifferential;
  // Pointers are taken once all lines are in, because a growing vector would move them. Sorting
  // the pointers leaves the lines themselves in order of slot.
  for (ScoreLine& line : standing.lines) byDifferential.push_back(&line);
  std::stable_sort(byDifferential.begin(), byDifferential.end(),
                   [](const ScoreLine* a, const ScoreLine* b) { return a->differential < b->differential; });
  for (std::size_t k = 0; k < byDifferential.size() && k < kCountingDifferentials; ++k) {
    byDifferential[k]->counting = true;
  }
  // The handicap after each stored score: the table as it stood then, its
  // newer slots not yet entered.
  for (int from = stored; from >= 1; --from) {
    kiosk::ScoreTable table;
    for (int k = from; k <= kiosk::kScoreSlots; ++k) {
      // Slot from becomes slot 1: with from = 3, slots 3 to 20 move to 1 to 18, and the last two
      // keep the table's initial values.
      table.score(k - from + 1) = golfer.scores[static_cast<std::size_t>(k - 1)];
      table.rating(k - from + 1) = golfer.ratings[static_cast<std::size_t>(k - 1)];
    }
    // Older scores than the twenty stored are gone: the count is of those
    // still there.
    const int countThen = std::min(golfer.totalScores - (from - 1), kiosk::kScoreSlots - from + 1);
    standing.history.push_back(kiosk::computeHandicap(table, static_cast<std::int16_t>(countThen)));
  }
  return standing;
}

// Today's rules: the differentials held, newest first, the index and its
// revisions.
Standing worldStanding(const ClubView& club, const Golfer& golfer) {
  Standing standing;
  standing.indexLabel = "Handicap Index";
  standing.historyByDay = true;
  standing.indexText = handicapText(club, golfer);
  standing.courseHandicaps = courseHandicapsOf(club, golfer);
  // A golfer without rounds gets the labels and the dash, but no lines and no history.
  if (!golfer.world) return standing;
  const kiosk::world::Golfer& rounds = *golfer.world;
  const kiosk::world::Standing s = kiosk::world::standingOf(rounds);
  int slot = 0;
  for (auto d = s.differentials.rbegin(); d != s.differentials.rend(); ++d) {
    const kiosk::world::Round& first = rounds.rounds[static_cast<std::size_t>(d->firstRound)];
    ScoreLine line;
    line.slot = ++slot;
    line.date = kiosk::world::formatDay(d->date);
    line.score = static_cast<std::int16_t>(first.score);
    line.ratingText = tenthsText(first.ratingTenths);
    line.slope = first.slope;
    // A negative secondRound means that the differential comes from a single round.
    if (d->secondRound >= 0) {
      // Two nines as one differential: both scores, both ratings.
      const kiosk::world::Round& second = rounds.rounds[static_cast<std::size_t>(d->secondRound)];
      line.score = static_cast<std::int16_t>(first.score + second.score);
      line.ratingText += " + " + tenthsText(second.ratingTenths);
    }
    // In tenths here, but in whole strokes under the classic rules; differentialText has the form
    // to show for both.
    line.differential = d->adjusted;
    line.differentialText = tenthsText(d->adjusted);
    line.counting = d->counting;
    line.dropsNext = d->dropsNext;
    standing.lines.push_back(line);
  }
  // Revisions hold the index in tenths, while history holds it as shown: 123 becomes 12.3.
  for (const kiosk::world::Revision& r : rounds.history) standing.history.push_back(static_cast<float>(r.index) / 10);
  return standing;
}

Standing standingOf(const ClubView& club, const Golfer& golfer) {
  if (club.worldRules) return worldStanding(club, golfer);
  Standing standing = classicStanding(golfer);
  standing.indexText = handicapText(club, golfer);
  return standing;
}

std::vector<std::pair<std::string, int>> courseHandicapsOf(const ClubView& club, const Golfer& golfer) {
  std::vector<std::pair<std::string, int>> handicaps;
  // Empty under the classic rules, and also while the golfer has no index.
  if (!club.worldRules || !golfer.indexTenths) return handicaps;
  for (const TeeView& tee : club.tees) {
    handicaps.emplace_back(tee.name,
                           kiosk::world::courseHandicap(*golfer.indexTenths, tee.slope, tee.ratingTenths, tee.par));
  }
  return handicaps;
}

void applyWorldRules(ClubView& club, std::vector<TeeView> tees,
                     const std::unordered_map<std::int16_t, kiosk::world::Golfer>& golfers) {
  club.worldRules = true;
  club.tees = std::move(tees);
  for (Golfer& g : club.golfers) {
    // Looked up by card number, so two golfers who share a card both get its rounds, each with a
    // copy of its own. A card without rounds keeps a null world and no index.
    const auto at = golfers.find(g.card);
    if (at == golfers.end()) continue;
    g.world = std::make_shared<const kiosk::world::Golfer>(at->second);
    g.indexTenths = kiosk::world::standingOf(at->second).index;
  }
}

std::string tenthsText(int tenths) {
  // The sign is set apart from the digits because -5 / 10 is 0 and would lose it: -5 gives "-0.5",
  // -12 gives "-1.2".
  const int whole = std::abs(tenths) / 10, tenth = std::abs(tenths) % 10;
  return (tenths < 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(tenth);
}

std::string handicapJson(const ClubView& club, const Golfer& golfer) {
  // A plus index keeps its minus sign here, as a JSON number may not begin with "+": -12 gives
  // -1.2, where handicapText gives "+1.2".
  if (club.worldRules) return golfer.indexTenths ? tenthsText(*golfer.indexTenths) : "null";
  // JSON has no infinity and no NaN, so such a handicap becomes null, as does one before any
  // score.
  if (golfer.totalScores <= 0 || !std::isfinite(golfer.handicap)) return "null";
  return handicapText(club, golfer);
}

std::string handicapText(const ClubView& club, const Golfer& golfer) {
  // A plus index is written with "+", as golfers write it.
  if (club.worldRules && golfer.indexTenths && *golfer.indexTenths < 0) return "+" + tenthsText(-*golfer.indexTenths);
  if (club.worldRules) return golfer.indexTenths ? tenthsText(*golfer.indexTenths) : "\u2013";
  if (golfer.totalScores <= 0) return "\u2013";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(golfer.handicap));
  return text;
}

std::string ratingText(float rating) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(rating));
  return text;
}

}  // namespace parweb
