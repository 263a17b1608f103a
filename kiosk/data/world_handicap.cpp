/*
 * Keeps a golfer's index by replaying the rounds one day at a time. post puts a round in its place
 * by date and has its day, or every day from it on, revised; a revision pairs nines, judges
 * exceptional scores, works out and caps the index, then prunes. Everything rests on golfer.rounds
 * and golfer.history, both in date order. Indexes are whole tenths (12.2 is 122), and
 * differentials stay exact fractions of tenths until they are rounded, so thresholds are not
 * blurred.
 */
#include "kiosk/data/world_handicap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>

namespace kiosk::world {
namespace {

// Division in C++ cuts toward zero, which would round negative values the wrong way: -7 / 2 gives
// -3, and this gives -4.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The revision of one day, computed from the rounds up to it and the
// revisions before it.
struct DayRevision {
  std::optional<int> calculated;
  std::optional<int> low;
  Capped capped;
  bool limited = false;
  std::optional<int> final;
};

// The rounds dated up to day (the rounds are kept in date order).
int roundsUpTo(const Golfer& golfer, Day day) {
  int n = 0;
  while (n < static_cast<int>(golfer.rounds.size()) && golfer.rounds[static_cast<std::size_t>(n)].date <= day) ++n;
  return n;
}

Exact differentialOf(const Round& r) {
  return nineHoles(r.holes) ? differential9(r.score, r.ratingTenths, r.slope, r.pcc)
                            : differential18(r.score, r.ratingTenths, r.slope, r.pcc);
}

// The differentials of the first count rounds, oldest first, unreduced.
Standing pairUp(const Golfer& golfer, int count) {
  Standing s;
  std::optional<int> pending;
  for (int i = 0; i < count; ++i) {
    const Round& r = golfer.rounds[static_cast<std::size_t>(i)];
    Differential d;
    d.date = r.date;
    if (!nineHoles(r.holes)) {
      d.firstRound = i;
      d.exact = differentialOf(r);
    } else if (!pending) {
      pending = i;
      continue;
    } else {
      d.firstRound = *pending;
      d.secondRound = i;
      d.exact = combineNines(differentialOf(golfer.rounds[static_cast<std::size_t>(*pending)]), differentialOf(r));
      pending.reset();
    }
    d.rounded = roundTenths(d.exact);
    s.differentials.push_back(d);
  }
  s.waitingNine = pending;
  return s;
}

int lastRoundOf(const Differential& d) { return d.secondRound >= 0 ? d.secondRound : d.firstRound; }

// Keeps the newest 20 and takes off each the reductions earned on its day
// and after.
void reduce(const Golfer& golfer, Standing& s) {
  auto& diffs = s.differentials;
  if (diffs.size() > static_cast<std::size_t>(kHeldDifferentials)) {
    diffs.erase(diffs.begin(), diffs.end() - kHeldDifferentials);
  }
  int later = 0;
  for (std::size_t i = diffs.size(); i-- > 0;) {
    // Every differential of one day takes all the day's reductions.
    std::size_t j = i;
    int day = 0;
    while (true) {
      day += golfer.rounds[static_cast<std::size_t>(lastRoundOf(diffs[j]))].reduction;
      if (j == 0 || diffs[j - 1].date != diffs[i].date) break;
      --j;
    }
    for (std::size_t k = j; k <= i; ++k) {
      diffs[k].reduction = later + day;
      diffs[k].adjusted = diffs[k].rounded - diffs[k].reduction;
    }
    later += day;
    // The loop's own decrement then moves on to the last differential of the day before.
    i = j;
  }
}

std::vector<int> adjustedOf(const Standing& s) {
  std::vector<int> values;
  values.reserve(s.differentials.size());
  for (const Differential& d : s.differentials) values.push_back(d.adjusted);
  return values;
}

// s: the differentials of the rounds up to day, unreduced.
DayRevision computeRevision(const Golfer& golfer, Day day, Standing s) {
  DayRevision rev;
  const int count = roundsUpTo(golfer, day);
  // Counted before reduce: with 20 held before the day and one more on it, the trimmed list would
  // show only 19 from before, and the caps would not apply.
  const auto heldBefore = std::count_if(s.differentials.begin(), s.differentials.end(),
                                        [&](const Differential& d) { return d.date < day; });
  reduce(golfer, s);
  rev.calculated = calculatedIndex(adjustedOf(s));
  if (!rev.calculated) return rev;
  if (heldBefore >= kHeldDifferentials) {
    std::optional<Day> previous;
    for (int i = 0; i < count; ++i) {
      const Day d = golfer.rounds[static_cast<std::size_t>(i)].date;
      if (d < day) previous = d;
    }
    if (previous) {
      for (const Revision& r : golfer.history) {
        // The low index is the lowest revision in the 365 days ending on the last day with a round
        // before this one, both ends included. The day's own revision can never be its own low.
        if (r.date <= *previous && r.date >= *previous - 364 && (!rev.low || r.index < *rev.low)) rev.low = r.index;
      }
    }
  }
  rev.capped = applyCaps(*rev.calculated, rev.low);
  rev.final = rev.capped.index;
  if (*rev.final > kMaxIndexTenths) {
    rev.final = kMaxIndexTenths;
    rev.limited = true;
  }
  return rev;
}

// Judges the reductions of the differentials completed on day against the
// index in effect before it.
void judgeDay(Golfer& golfer, Day day, const Standing& s) {
  const std::optional<int> before = indexInEffect(golfer, day);
  for (const Differential& d : s.differentials) {
    if (d.date == day) {
      golfer.rounds[static_cast<std::size_t>(lastRoundOf(d))].reduction =
          static_cast<std::int16_t>(exceptionalReduction(d.exact, before));
    }
  }
}

// Drops the rounds of the differentials beyond the newest 20 held before
// day (the day's own rounds all stay until the next day is revised, so that
// the day's revision knows what was held before it), a waiting nine older
// than the twentieth differential, and revisions no low index can reach.
void prune(Golfer& golfer, Day day, const Standing& s) {
  const auto& diffs = s.differentials;
  std::vector<bool> drop(golfer.rounds.size(), false);
  const auto before = static_cast<std::size_t>(
      std::count_if(diffs.begin(), diffs.end(), [&](const Differential& d) { return d.date < day; }));
  if (before > static_cast<std::size_t>(kHeldDifferentials)) {
    const int keepFrom = diffs[before - kHeldDifferentials].firstRound;
    for (int i = 0; i < keepFrom; ++i) drop[static_cast<std::size_t>(i)] = true;
  }
  // Only when 20 are held; with fewer, a waiting nine stays however old it is.
  if (diffs.size() >= static_cast<std::size_t>(kHeldDifferentials) && s.waitingNine &&
      golfer.rounds[static_cast<std::size_t>(*s.waitingNine)].date < diffs[diffs.size() - kHeldDifferentials].date) {
    drop[static_cast<std::size_t>(*s.waitingNine)] = true;
  }
  std::size_t at = 0;
  // The test ignores the round itself and relies on each being asked about once, in order, so that
  // at keeps step with drop.
  std::erase_if(golfer.rounds, [&](const Round&) { return drop[at++]; });
  if (golfer.history.empty()) return;
  const Day reach = day - 2 * 365;
  // The newest revision before the reach stays: it may be the one in effect.
  std::size_t keepFrom = 0;
  while (keepFrom + 1 < golfer.history.size() && golfer.history[keepFrom + 1].date < reach) ++keepFrom;
  golfer.history.erase(golfer.history.begin(), golfer.history.begin() + static_cast<std::ptrdiff_t>(keepFrom));
}

// Revises the day and drops what no later day needs; the rounds up to day
// are paired once for all three.
void reviseDay(Golfer& golfer, Day day) {
  std::erase_if(golfer.history, [&](const Revision& r) { return r.date >= day; });
  const Standing s = pairUp(golfer, roundsUpTo(golfer, day));
  judgeDay(golfer, day, s);
  const bool completed =
      std::any_of(s.differentials.begin(), s.differentials.end(), [&](const Differential& d) { return d.date == day; });
  // A nine left waiting completes nothing, so it adds no revision and the earlier index stays in
  // effect.
  if (completed) {
    const DayRevision rev = computeRevision(golfer, day, s);
    if (rev.final) golfer.history.push_back({day, *rev.final});
  }
  prune(golfer, day, s);
}

}  // namespace

// Days count from 1970-01-01 as 0. The calendar is checked as well as the digits, so 2023-02-29 is
// refused.
std::optional<Day> parseDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (std::size_t i = 0; i < lengths[p]; ++i) {
      const char c = text[starts[p] + i];
      if (c < '0' || c > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  const std::chrono::year_month_day ymd{std::chrono::year{parts[0]},
                                        std::chrono::month{static_cast<unsigned>(parts[1])},
                                        std::chrono::day{static_cast<unsigned>(parts[2])}};
  if (parts[0] < 1900 || parts[0] > 2999 || !ymd.ok()) return std::nullopt;
  return static_cast<Day>(std::chrono::sys_days{ymd}.time_since_epoch().count());
}

std::string formatDay(Day day) {
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{day}}};
  const int year = static_cast<int>(ymd.year());
  const auto month = static_cast<unsigned>(ymd.month());
  const auto dayOfMonth = static_cast<unsigned>(ymd.day());
  // Four digits cannot show such a year; the text given instead is one parseDay refuses.
  if (year < 0 || year > 9999) return "0000-00-00";
  std::string text = "0000-00-00";
  text[0] = static_cast<char>('0' + year / 1000);
  text[1] = static_cast<char>('0' + year / 100 % 10);
  text[2] = static_cast<char>('0' + year / 10 % 10);
  text[3] = static_cast<char>('0' + year % 10);
  text[5] = static_cast<char>('0' + month / 10);
  text[6] = static_cast<char>('0' + month % 10);
  text[8] = static_cast<char>('0' + dayOfMonth / 10);
  text[9] = static_cast<char>('0' + dayOfMonth % 10);
  return text;
}

int roundTenths(Exact value) { return static_cast<int>(floorDiv(2 * value.num + value.den, 2 * value.den)); }

// Compares without rounding: 99.6 tenths is not at least 100, though roundTenths would make it
// 100.
bool atLeast(Exact value, std::int64_t tenths) { return value.num >= tenths * value.den; }

// A score of 85 on a 71.5 course of slope 125 with pcc 0 gives 113 x 135 / 125 = 122.04 tenths, a
// differential of 12.2. The slope is the denominator and must not be 0.
Exact differential18(int score, int ratingTenths, int slope, int pcc) {
  return {113LL * (10LL * score - ratingTenths - 10LL * pcc), slope};
}

// A nine takes half the pcc, 5 tenths a point, so that two nines together carry the whole.
Exact differential9(int score, int ratingTenths, int slope, int pcc) {
  return {113LL * (10LL * score - ratingTenths - 5LL * pcc), slope};
}

// Adds the two over a common denominator; rounding each nine first could shift the sum by a tenth.
Exact combineNines(Exact first, Exact second) {
  return {first.num * second.den + second.num * first.den, first.den * second.den};
}

int countingDifferentials(int held) {
  static constexpr int kCounting[21] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8};
  return kCounting[std::clamp(held, 0, kHeldDifferentials)];
}

// Takes the differentials oldest first and uses the last 20. Six held with 121 and 124 as the
// lowest average 122.5, rounded to 123, and less 10 for holding six the index is 113.
std::optional<int> calculatedIndex(std::span<const int> differentials) {
  if (differentials.size() > static_cast<std::size_t>(kHeldDifferentials)) {
    differentials = differentials.last(kHeldDifferentials);
  }
  const int held = static_cast<int>(differentials.size());
  if (held < kFewestDifferentials) return std::nullopt;
  std::vector<int> sorted(differentials.begin(), differentials.end());
  std::sort(sorted.begin(), sorted.end());
  const int k = countingDifferentials(held);
  const std::int64_t sum = std::accumulate(sorted.begin(), sorted.begin() + k, std::int64_t{0});
  int index = roundTenths({sum, k});
  if (held == 3) index -= 20;
  if (held == 4 || held == 6) index -= 10;
  return index;
}

// A rise of more than 3.0 above the low is halved beyond that point, and the total rise stops at
// 5.0. With a low of 100, 145 becomes 100 + 30 + 8 = 138 (soft); 175 would become 153 and is held
// at 150 (hard).
Capped applyCaps(int calculated, std::optional<int> low) {
  Capped c{calculated, false, false};
  if (!low || calculated - *low <= 30) return c;
  const int excess = calculated - *low - 30;
  c.index = *low + 30 + roundTenths({excess, 2});
  c.soft = true;
  if (c.index - *low > 50) {
    c.index = *low + 50;
    c.soft = false;
    c.hard = true;
  }
  return c;
}

// Works on the exact value: index 192 against 122.04 is 69.96 below and earns nothing, though the
// rounded 122 would make it 70 and earn 10.
int exceptionalReduction(Exact differential, std::optional<int> indexBefore) {
  if (!indexBefore) return 0;
  // indexBefore - differential >= 10.0 or 7.0, exactly.
  const std::int64_t below = static_cast<std::int64_t>(*indexBefore) * differential.den - differential.num;
  if (below >= 100 * differential.den) return 20;
  if (below >= 70 * differential.den) return 10;
  return 0;
}

// Index 12.2, slope 125, rating 71.5 and par 72 give 15250 - 565 = 14685, or 12.996 strokes,
// rounded to 13.
int courseHandicap(int indexTenths, int slope, int ratingTenths, int par) {
  // (index x slope / 113 + rating - par) in units of 1/1130.
  const std::int64_t num = static_cast<std::int64_t>(indexTenths) * slope + 113LL * (ratingTenths - 10LL * par);
  return static_cast<int>(floorDiv(2 * num + 1130, std::int64_t{2} * 1130));
}

Standing differentialsOf(const Golfer& golfer) {
  Standing s = pairUp(golfer, static_cast<int>(golfer.rounds.size()));
  reduce(golfer, s);
  return s;
}

Standing standingOf(const Golfer& golfer) {
  Standing s = differentialsOf(golfer);
  auto& diffs = s.differentials;
  const int k = countingDifferentials(static_cast<int>(diffs.size()));
  std::vector<std::size_t> order(diffs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The lowest count; of equal ones the newer, which count longer.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (diffs[a].adjusted != diffs[b].adjusted) return diffs[a].adjusted < diffs[b].adjusted;
    return a > b;
  });
  for (int i = 0; i < k; ++i) diffs[order[static_cast<std::size_t>(i)]].counting = true;
  if (diffs.size() == static_cast<std::size_t>(kHeldDifferentials)) diffs.front().dropsNext = true;
  if (!golfer.history.empty()) s.index = golfer.history.back().index;
  if (!diffs.empty()) {
    const Day last = diffs.back().date;
    // Paired afresh because s is already cut to 20, and computeRevision must count what was held
    // before the day.
    const DayRevision rev = computeRevision(golfer, last, pairUp(golfer, roundsUpTo(golfer, last)));
    s.calculated = rev.calculated;
    s.low = rev.low;
    s.softCap = rev.capped.soft;
    s.hardCap = rev.capped.hard;
    s.limited = rev.limited;
  }
  return s;
}

// Only revisions before day count, so rounds of one day never change the index each other is
// judged against. History is in date order, so the last match is the newest.
std::optional<int> indexInEffect(const Golfer& golfer, Day day) {
  std::optional<int> index;
  for (const Revision& r : golfer.history) {
    if (r.date < day) index = r.index;
  }
  return index;
}

void post(Golfer& golfer, Round round) {
  round.reduction = 0;
  const Day day = round.date;
  // Asked before the insert, which would make the answer depend on the new round itself.
  const bool newest = golfer.rounds.empty() || golfer.rounds.back().date <= day;
  const auto at = std::upper_bound(golfer.rounds.begin(), golfer.rounds.end(), day,
                                   [](Day d, const Round& r) { return d < r.date; });
  golfer.rounds.insert(at, round);
  if (newest) {
    reviseDay(golfer, day);
  } else {
    // An older round can change the pairing, reductions and low index of later days, so they are
    // all revised again.
    reviseFrom(golfer, day);
  }
}

void reviseFrom(Golfer& golfer, Day from) {
  std::stable_sort(golfer.rounds.begin(), golfer.rounds.end(),
                   [](const Round& a, const Round& b) { return a.date < b.date; });
  // Collected first, since reviseDay erases rounds and would upset a loop over them.
  std::vector<Day> days;
  for (const Round& r : golfer.rounds) {
    if (r.date >= from && (days.empty() || days.back() != r.date)) days.push_back(r.date);
  }
  // Needed even when days is empty, as revisions from that date on would otherwise outlive their
  // rounds.
  std::erase_if(golfer.history, [&](const Revision& r) { return r.date >= from; });
  for (const Day day : days) {
    reviseDay(golfer, day);
  }
}

}  // namespace kiosk::world
