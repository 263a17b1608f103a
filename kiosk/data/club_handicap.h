// The club's handicap rules, its tees and the playing conditions of its
// days: the file HANDICAP.CLB of the club folder, beside ITEM.003 (whose
// bytes and meaning stay those of the classic kiosk). Without the file the
// club keeps the classic rules and has no tees.
//
// The file is text, one item a line, replaced whole:
//   rules world
//   switched 2026-12-26
//   tee 72 712 125 356 120 356 130 WHITE
//   pcc 2026-05-01 1
// A tee line holds par, the 18-hole rating in tenths and the slope, then
// the front nine's and the back nine's rating and slope (0 0 where not
// rated), then the name, the rest of the line. "switched" is the day the
// club last switched to today's rules.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiosk/data/world_handicap.h"
#include "platform/files.h"
#include "platform/result.h"

namespace kiosk {

inline constexpr const char* kClubHandicapFileName = "HANDICAP.CLB";
inline constexpr std::size_t kLongestTeeName = 16;

enum class HandicapRules { classic, world };

struct NineRating {
  int ratingTenths = 0;
  int slope = 0;
  bool operator==(const NineRating&) const = default;
};

struct Tee {
  std::string name;
  int par = 72;
  int ratingTenths = 0;
  int slope = 0;
  std::optional<NineRating> front;
  std::optional<NineRating> back;
  bool operator==(const Tee&) const = default;
};

struct ClubHandicap {
  HandicapRules rules = HandicapRules::classic;
  std::optional<world::Day> switched;
  std::vector<Tee> tees;
  std::map<world::Day, int> pcc;

  bool world() const { return rules == HandicapRules::world; }
  const Tee* tee(std::string_view name) const;
  int pccOn(world::Day day) const;
  // The slope classic scores take at the switch: the first tee's, or 113.
  int switchSlope() const { return tees.empty() ? world::kNeutralSlope : tees.front().slope; }
  bool operator==(const ClubHandicap&) const = default;
};

// A tee name as stored: upper-cased; 1 to 16 of A to Z, 0 to 9, blank,
// "-" and "'", no blank at either end. Empty when it cannot be one.
std::optional<std::string> teeName(std::string_view typed);
// Whether the tee's values are within their ranges; the failure names the
// range a value is outside.
platform::Status checkTee(const Tee& tee);
// "72.3" from 723 tenths, "-1.2" from -12.
std::string tenthsText(int tenths);
// A rating or index typed with at most one decimal, as tenths.
std::optional<int> parseTenths(std::string_view text);

std::string encodeClubHandicap(const ClubHandicap& club);
platform::Result<ClubHandicap> decodeClubHandicap(std::string_view text);
// The club's file, or the classic rules without tees when there is none.
platform::Result<ClubHandicap> loadClubHandicap(platform::FileSystem& files);
// Replaces the file whole, in one step.
platform::Status saveClubHandicap(platform::FileSystem& files, const ClubHandicap& club);

}  // namespace kiosk
