// Today's handicap rules (the World Handicap System: the Rules of
// Handicapping of 2020 with the public changes of 2024), pure: rounds in,
// differentials, the Handicap Index, the low index, the caps, the
// exceptional score reductions and course handicaps out.
//
// Every value with one decimal (ratings, differentials, indexes, PCC in
// the differential) is held as a whole number of tenths, so no rounding
// depends on binary fractions. A differential is first an exact fraction
// of tenths and is rounded once, at the end, as the rules say: to the
// nearest tenth, .5 upward (-1.55 gives -1.5).
//
// Where the rules leave a point open, these are the choices
// (docs/handicap-rules.md tells them too):
//   - the low index is the lowest index revised on the days P - 364 to P,
//     P the day of the most recent score held before the day being
//     revised: P's own revision counts, and the window is 365 days;
//   - every score of a day is judged for a reduction against the index in
//     effect before that day, and the reductions of one day add up;
//   - a day with only a waiting nine-hole score revises nothing;
//   - the caps work on the calculated index, and the 54.0 limit comes last.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiosk::world {

// A day, counted from 1970-01-01.
using Day = std::int32_t;

// "YYYY-MM-DD" of a real date (years 1900 to 2999), or nothing.
std::optional<Day> parseDay(std::string_view text);
std::string formatDay(Day day);

inline constexpr int kMaxIndexTenths = 540;
inline constexpr int kNeutralSlope = 113;
inline constexpr int kHeldDifferentials = 20;
// The fewest differentials that give an index.
inline constexpr int kFewestDifferentials = 3;

enum class Holes : std::uint8_t { eighteen, front, back, nine };
inline bool nineHoles(Holes h) { return h != Holes::eighteen; }

// The ranges a tee's or a round's ratings are held to.
inline constexpr int kLowestPar = 27, kHighestPar = 80;
inline constexpr int kLowestRating18 = 500, kHighestRating18 = 900;  // tenths
inline constexpr int kLowestRating9 = 250, kHighestRating9 = 450;
inline constexpr int kLowestSlope = 55, kHighestSlope = 155;
inline constexpr int kLowestPcc = -1, kHighestPcc = 3;

// An exact value in tenths: num / den, den > 0.
struct Exact {
  std::int64_t num = 0;
  std::int64_t den = 1;
};

// Rounded to whole tenths, .5 upward (toward plus infinity).
int roundTenths(Exact value);
// value >= tenths, exactly.
bool atLeast(Exact value, std::int64_t tenths);

// (113 / slope) x (score - rating - pcc) of an 18-hole round, unrounded.
Exact differential18(int score, int ratingTenths, int slope, int pcc);
// The same for nine holes with the nine-hole rating and slope and half the
// PCC.
Exact differential9(int score, int ratingTenths, int slope, int pcc);
// Two nine-hole differentials as one 18-hole differential.
Exact combineNines(Exact first, Exact second);

// The calculated index (in tenths, before caps and the 54.0 limit) from the
// newest differentials held (at most 20, adjusted for reductions): the
// lowest 1 to 8 averaged, rounded to the tenth, and adjusted while fewer
// than 20 are held; nothing below 3.
std::optional<int> calculatedIndex(std::span<const int> differentials);
// How many of that many differentials count.
int countingDifferentials(int held);

// The soft cap halves a rise of more than 3.0 above the low index beyond
// 3.0; the hard cap holds the rise to 5.0.
struct Capped {
  int index = 0;
  bool soft = false;
  bool hard = false;
};
Capped applyCaps(int calculated, std::optional<int> low);

// The reduction (in tenths: 0, 10 or 20) an unrounded differential earns
// against the index in effect before its round.
int exceptionalReduction(Exact differential, std::optional<int> indexBefore);

// index x slope / 113 + (rating - par), rounded to the whole number, .5
// upward as the differential is.
int courseHandicap(int indexTenths, int slope, int ratingTenths, int par);

// The name of the tee a round was played from, held in the round itself (a
// full club holds hundreds of thousands of rounds): at most 16 characters,
// the longest a club's tee may have; a longer text keeps its first 16.
class TeeName {
 public:
  static constexpr std::size_t kLongest = 16;
  TeeName() = default;
  TeeName(std::string_view text) { assign(text); }  // NOLINT: a text converts
  TeeName& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  bool empty() const { return size_ == 0; }
  void clear() { assign({}); }
  std::string_view view() const { return {bytes_.data(), size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: reads as a text
  const char* c_str() const { return bytes_.data(); }
  bool operator==(const TeeName&) const = default;

 private:
  void assign(std::string_view text) {
    size_ = static_cast<std::uint8_t>(std::min(text.size(), kLongest));
    bytes_.fill('\0');
    std::copy_n(text.begin(), size_, bytes_.begin());
  }
  std::array<char, kLongest + 1> bytes_{};
  std::uint8_t size_ = 0;
};

// One round as posted.
struct Round {
  Day date = 0;
  std::int16_t score = 0;
  std::int16_t ratingTenths = 0;  // the rating of the holes played
  std::int16_t slope = kNeutralSlope;
  std::int16_t reduction = 0;  // the reduction this round's differential earned (tenths)
  std::int8_t pcc = 0;
  Holes holes = Holes::eighteen;
  TeeName tee;  // the club's tee, or empty for another course
  bool operator==(const Round&) const = default;
};

// One index revision: the index in effect from the day after date.
struct Revision {
  Day date = 0;
  int index = 0;
  bool operator==(const Revision&) const = default;
};

// What the rules need to know of one golfer: the rounds of the newest 20
// differentials and a nine-hole round waiting for its partner, oldest
// first; the revisions of the last year and the one in effect before them.
struct Golfer {
  std::vector<Round> rounds;
  std::vector<Revision> history;
  bool operator==(const Golfer&) const = default;
};

// One 18-hole differential held: one round or two nines.
struct Differential {
  Day date = 0;
  int firstRound = 0;    // index into Golfer::rounds
  int secondRound = -1;  // the later nine of a pair
  Exact exact;
  int rounded = 0;         // tenths
  int reduction = 0;       // reductions taken off it, tenths
  int adjusted = 0;        // rounded - reduction: the value that counts
  bool counting = false;   // one of those that make the index
  bool dropsNext = false;  // the oldest of 20: it drops out with the next score
};

// The golfer's standing now, as the record sheet and the exports show it.
struct Standing {
  std::vector<Differential> differentials;  // oldest first, at most 20
  std::optional<int> waitingNine;           // index into Golfer::rounds
  std::optional<int> index;                 // after every posted score has counted
  std::optional<int> calculated;            // the last revision before caps
  std::optional<int> low;                   // the low index of the last revision
  bool softCap = false;
  bool hardCap = false;
  bool limited = false;  // held to 54.0
};

// The differentials and the waiting nine of the rounds, oldest first.
Standing differentialsOf(const Golfer& golfer);
// The full standing: differentials marked, the index of the last revision.
Standing standingOf(const Golfer& golfer);
// The index in effect on day (after the revisions of the days before it).
std::optional<int> indexInEffect(const Golfer& golfer, Day day);

// Posts a round and revises the index for its day with all the day's rounds
// together. A round dated before the newest round held revises every day
// from its own on again.
void post(Golfer& golfer, Round round);
// Revises every day from the day from on again, with the rounds held (after
// a correction of a round's values or date).
void reviseFrom(Golfer& golfer, Day from);

}  // namespace kiosk::world
