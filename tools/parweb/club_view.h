// What parweb shows of a club folder: the golfers as read in one state of
// the golfer file, in board order, with the club's name; and the board's
// pages, its search, and one golfer's scores and handicap history.
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kiosk/data/golfer_record.h"
#include "kiosk/data/unlisted_golfers.h"
#include "kiosk/data/world_handicap.h"

namespace parweb {

struct Golfer {
  std::int16_t card = 0;
  std::string lastName;   // UTF-8, trailing blanks removed
  std::string firstName;  // the same
  std::string startDate;  // the same
  float handicap = 0;
  std::int16_t totalScores = 0;
  bool marked = false;    // marked for removal
  bool unlisted = false;  // left off the board at the golfer's wish
  kiosk::FixedText<8> password;
  std::array<std::int16_t, kiosk::kScoreSlots> scores{};
  std::array<kiosk::Float32, kiosk::kScoreSlots> ratings{};
  std::string searchKey;  // "LAST FIRST" in capitals, for the search
  // Under today's rules: the golfer's rounds and index revisions, and the
  // Handicap Index (none before the third differential).
  std::shared_ptr<const kiosk::world::Golfer> world;
  std::optional<int> indexTenths;
};

// One of the club's tees, for the course handicaps under today's rules.
struct TeeView {
  std::string name;
  int par = 72;
  int ratingTenths = 0;
  int slope = kiosk::world::kNeutralSlope;
};

struct ClubView {
  std::string clubName;  // UTF-8
  std::string clubLine2;
  // Golfers by their names in capitals, the last name first.
  std::vector<Golfer> golfers;
  // Positions in golfers of those on the board, in board order.
  std::vector<int> board;
  // The golfer of each card number (the first in the file when two share one).
  std::unordered_map<std::int16_t, int> byCard;
  // Why the folder could not be read, when it could not; the view is then
  // empty.
  std::string problem;
  // Today's rules (the World Handicap System) instead of the classic ones.
  bool worldRules = false;
  std::vector<TeeView> tees;
};

// The view of the golfer file's records (whole 183-byte records), the club's
// texts (code page 437) and the unlisted cards.
ClubView buildClubView(std::span<const char> records, std::string_view clubName, std::string_view clubLine2,
                       const kiosk::UnlistedCards& unlisted);

// Puts the club under today's rules: its tees, and each golfer's rounds
// and revisions by card number (a golfer without any has no index yet);
// the index shown is the one after every posted score, as the kiosk's
// record holds it.
void applyWorldRules(ClubView& club, std::vector<TeeView> tees,
                     const std::unordered_map<std::int16_t, kiosk::world::Golfer>& golfers);

// A page of the board, after the search: the golfers whose name ("LAST
// FIRST") starts with it, in any case.
struct BoardPage {
  std::vector<const Golfer*> golfers;
  int matches = 0;
  int page = 1;  // counted from 1, within 1 to pages
  int pages = 1;
};
inline constexpr std::size_t kLongestSearch = 40;
BoardPage boardPage(const ClubView& club, std::string_view search, int page, int perPage);

// One score of a golfer's record and what it counts for.
struct ScoreLine {
  int slot = 0;  // 1 is the most recent
  std::int16_t score = 0;
  float rating = 0;
  int differential = 0;   // classic: score minus rating, rounded halves to even
  bool counting = false;  // among the lowest that make the handicap
  // As shown: the day played (today's rules only), the rating and slope,
  // the differential.
  std::string date;
  std::string ratingText;
  int slope = 0;  // 0 under the classic rules, which have none
  std::string differentialText;
  bool dropsNext = false;  // today's rules: the oldest of 20, out with the next score
};

// What the handicap rules make of a golfer's scores: the stored scores
// with their differentials, and the handicap after each of them, oldest
// first, as the scores still stored give it.
struct Standing {
  std::vector<ScoreLine> lines;  // the most recent first
  std::vector<float> history;
  // Today's rules revise the index once a day of play, so the history has
  // a value a day, not a score.
  bool historyByDay = false;
  std::string indexLabel;  // "Handicap" or "Handicap Index"
  std::string indexText;   // a dash while there is none
  // Today's rules: the course handicap from each of the club's tees.
  std::vector<std::pair<std::string, int>> courseHandicaps;
};
Standing standingOf(const ClubView& club, const Golfer& golfer);
// The course handicap from each tee, when the golfer has an index.
std::vector<std::pair<std::string, int>> courseHandicapsOf(const ClubView& club, const Golfer& golfer);

// A handicap as the kiosk writes it, two decimals; a dash before any score.
// Under today's rules the Handicap Index, one decimal.
std::string handicapText(const ClubView& club, const Golfer& golfer);
// The same as a JSON number, or null.
std::string handicapJson(const ClubView& club, const Golfer& golfer);
// Tenths with one decimal: "12.3", "-1.2".
std::string tenthsText(int tenths);
std::string ratingText(float rating);

}  // namespace parweb
