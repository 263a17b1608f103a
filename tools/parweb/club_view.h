// What parweb shows of a club folder: the golfers as read in one state of
// the golfer file, in board order, with the club's name; and the board's
// pages, its search, and one golfer's scores and handicap history.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kiosk/data/golfer_record.h"
#include "kiosk/data/unlisted_golfers.h"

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
};

struct ClubView {
  std::string clubName;  // UTF-8
  std::string clubLine2;
  // Golfers by last name, then first name.
  std::vector<Golfer> golfers;
  // Positions in golfers of those on the board, in board order.
  std::vector<int> board;
  // The golfer of each card number (the first in the file when two share one).
  std::unordered_map<std::int16_t, int> byCard;
  // Why the folder could not be read, when it could not; the view is then
  // empty.
  std::string problem;
};

// The view of the golfer file's records (whole 183-byte records), the club's
// texts (code page 437) and the unlisted cards.
ClubView buildClubView(std::span<const char> records, std::string_view clubName, std::string_view clubLine2,
                       const kiosk::UnlistedCards& unlisted);

// A page of the board, after the search (a part of the name, any case).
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
  int differential = 0;   // score minus rating, rounded halves to even
  bool counting = false;  // among the lowest that make the handicap
};

// What the handicap rules make of a golfer's scores: the stored scores
// with their differentials, and the handicap after each of them, oldest
// first, as the scores still stored give it.
struct Standing {
  std::vector<ScoreLine> lines;
  std::vector<float> history;
};
Standing standingOf(const Golfer& golfer);

// A handicap as the kiosk writes it, two decimals; a dash before any score.
std::string handicapText(const Golfer& golfer);
std::string ratingText(float rating);

}  // namespace parweb
