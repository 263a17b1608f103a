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

std::string shownText(std::string_view stored) {
  while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
  return platform::cp437::toUtf8(stored);
}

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
  g.searchKey = upperAscii(g.lastName + " " + g.firstName);
  return g;
}

int differentialOf(std::int16_t score, float rating) {
  const float difference = static_cast<float>(score) - rating;
  if (std::isnan(difference)) return 32767;
  const float rounded = std::nearbyint(difference);
  return static_cast<int>(std::clamp(rounded, -32768.0F, 32767.0F));
}

}  // namespace

ClubView buildClubView(std::span<const char> records, std::string_view clubName, std::string_view clubLine2,
                       const kiosk::UnlistedCards& unlisted) {
  ClubView club;
  club.clubName = shownText(clubName);
  club.clubLine2 = shownText(clubLine2);
  const std::size_t count = records.size() / kiosk::kRecordSize;
  club.golfers.reserve(count);
  kiosk::GolferRecord record;
  for (std::size_t i = 0; i < count; ++i) {
    kiosk::decodeRecord(records.subspan(i * kiosk::kRecordSize).first<kiosk::kRecordSize>(), record);
    club.golfers.push_back(golferOf(record));
    club.golfers.back().unlisted = unlisted.contains(record.cardNumber);
  }
  std::vector<int> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const Golfer& x = club.golfers[static_cast<std::size_t>(a)];
    const Golfer& y = club.golfers[static_cast<std::size_t>(b)];
    if (x.lastName != y.lastName) return x.lastName < y.lastName;
    return x.firstName < y.firstName;
  });
  std::vector<Golfer> sorted;
  sorted.reserve(count);
  for (int i : order) sorted.push_back(std::move(club.golfers[static_cast<std::size_t>(i)]));
  club.golfers = std::move(sorted);
  club.byCard.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Golfer& g = club.golfers[i];
    // Of two golfers with one card, the first in the file.
    auto [at, added] = club.byCard.try_emplace(g.card, static_cast<int>(i));
    if (!added && order[static_cast<std::size_t>(at->second)] > order[i]) at->second = static_cast<int>(i);
    if (!g.marked && !g.unlisted) club.board.push_back(static_cast<int>(i));
  }
  return club;
}

BoardPage boardPage(const ClubView& club, std::string_view search, int page, int perPage) {
  BoardPage result;
  const std::string wanted = upperAscii(search.substr(0, std::min(search.size(), kLongestSearch)));
  perPage = std::max(perPage, 1);
  const long first = static_cast<long>(std::max(page, 1) - 1) * perPage;
  // Counts every match and keeps those of the page asked for; a page past
  // the end shows the last one.
  std::vector<int> matches;
  if (wanted.empty()) {
    result.matches = static_cast<int>(club.board.size());
  } else {
    for (int i : club.board) {
      if (club.golfers[static_cast<std::size_t>(i)].searchKey.find(wanted) != std::string::npos) matches.push_back(i);
    }
    result.matches = static_cast<int>(matches.size());
  }
  const std::vector<int>& from = wanted.empty() ? club.board : matches;
  result.pages = std::max(1, (result.matches + perPage - 1) / perPage);
  result.page = static_cast<int>(std::min<long>(first / perPage + 1, result.pages));
  const std::size_t start = static_cast<std::size_t>(result.page - 1) * static_cast<std::size_t>(perPage);
  for (std::size_t k = start; k < from.size() && k < start + static_cast<std::size_t>(perPage); ++k) {
    result.golfers.push_back(&club.golfers[static_cast<std::size_t>(from[k])]);
  }
  return result;
}

Standing standingOf(const Golfer& golfer) {
  Standing standing;
  const int stored = std::clamp<int>(golfer.totalScores, 0, kiosk::kScoreSlots);
  for (int k = 1; k <= stored; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    standing.lines.push_back(ScoreLine{k, golfer.scores[i], golfer.ratings[i].value(),
                                       differentialOf(golfer.scores[i], golfer.ratings[i].value()), false});
  }
  // The counting ones: the lowest, the more recent first among equals, as
  // the handicap's sort never exchanges equal differentials.
  std::vector<ScoreLine*> byDifferential;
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

std::string handicapText(const Golfer& golfer) {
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
