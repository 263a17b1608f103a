// The golfers' file of today's handicap rules, HANDICAP.001 of the club
// folder: what the 183-byte record of ITEM.001 cannot hold (the slope,
// date, holes and tee of each score, its PCC, a waiting nine-hole score,
// the reductions, the index history the low index needs).
//
// Each golfer's entry is keyed by the password and the card number of the
// record it goes with, and carries the stamp of that record's score bytes
// (offsets 51 to 182: scores to date, handicap, the last score typed and
// the twenty slots). It counts only while the record in ITEM.001 has those
// bytes. So a golfer registered after a purge with a removed golfer's
// password and card number (no scores, so other bytes) inherits nothing,
// and a change of the record by a program that knows only ITEM.001 is
// seen. Every write of both files writes this file first, keeping beside
// the new state the one that goes with the record as it was: a crash
// before ITEM.001 is written leaves the old state counting, after it the
// new one.
//
// The file is text, replaced whole:
//   PARDESK-HANDICAP 1
//   G <password> <card>
//   K <classic handicap field, 8 hex digits>   (kept from the switch)
//   S <stamp, 16 hex digits>                   (the state; a second S the earlier one)
//   R <date> <holes e|f|b|n> <score> <rating> <slope> <pcc> <reduction> <tee or *>
//   I <date> <index>
// Texts are kept to letters, digits, "-" and "'"; any other byte is %XX.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/world_handicap.h"
#include "platform/files.h"
#include "platform/result.h"

namespace kiosk {

inline constexpr const char* kHandicapFileName = "HANDICAP.001";

struct HandicapKey {
  std::string password;  // without its filling blanks
  std::int16_t card = 0;
  auto operator<=>(const HandicapKey&) const = default;
};
HandicapKey handicapKey(const GolferRecord& record);
// The stamp of the record's score bytes.
std::uint64_t scoreStamp(const GolferRecord& record);

struct HandicapState {
  std::uint64_t stamp = 0;
  world::Golfer golfer;
  bool operator==(const HandicapState&) const = default;
};

struct HandicapEntry {
  HandicapState current;
  std::optional<HandicapState> previous;
  // The classic handicap field as it was when the club switched to today's
  // rules; switching back puts it back if the record is unchanged since.
  std::optional<std::uint32_t> classicHandicap;
  bool operator==(const HandicapEntry&) const = default;
};

using HandicapEntries = std::map<HandicapKey, HandicapEntry>;

std::string encodeHandicapFile(const HandicapEntries& entries);
// The same, letting go of each entry as it is written.
std::string encodeHandicapFile(HandicapEntries&& entries);
platform::Result<HandicapEntries> decodeHandicapFile(std::string_view text);
// The file, or no entries when there is none.
platform::Result<HandicapEntries> loadHandicapFile(platform::FileSystem& files);
// Replaces the file whole, in one step.
platform::Status saveHandicapFile(platform::FileSystem& files, const HandicapEntries& entries);

// The state that goes with the record as stored, if any.
const world::Golfer* storedGolfer(const HandicapEntries& entries, const GolferRecord& record);
// Puts the golfer's new state for the record as it will be written (after),
// keeping the state that goes with the record as it is stored now (before)
// as the earlier one. A changed password or card moves the entry. The
// classic handicap kept from the switch is dropped: the record has changed.
void putGolfer(HandicapEntries& entries, const GolferRecord* before, const GolferRecord& after,
               const world::Golfer& golfer);
// Keeps only the entries of records in the list whose bytes they go with
// (after a purge, or to tidy after a crash), each with its current state.
void keepMatching(HandicapEntries& entries, const std::vector<GolferRecord>& records);

// A record's classic scores as rounds of today's rules: oldest first, 18
// holes (nine on a nine-hole course), the club's switch slope, dated day.
world::Golfer classicRounds(const GolferRecord& record, const ClubHandicap& club, world::Day day);
// The golfer's rounds: the stored state that goes with the record, or its
// classic scores dated the day of the club's switch.
world::Golfer golferOf(const HandicapEntries& entries, const GolferRecord& record, const ClubHandicap& club);
// The index as the classic handicap field holds it in today's rules: the
// index in units, 0 without one.
Float32 indexField(const std::optional<int>& indexTenths);

// The course handicap of an index for each of the club's tees, in the
// club's order; nine-hole ones where the tee has the nine rated.
struct CourseHandicap {
  std::string tee;
  world::Holes holes = world::Holes::eighteen;
  int strokes = 0;
};
std::vector<CourseHandicap> courseHandicaps(const ClubHandicap& club, int indexTenths);

// One golfer under today's rules, for any reader (the record sheet, the
// print-outs, a web page): the rounds, their standing (index, low index,
// differentials with the counting ones and the next to drop marked, the
// caps and reductions), the index in effect today, and the course handicaps.
struct WorldView {
  world::Golfer golfer;
  world::Standing standing;
  std::optional<int> indexToday;  // in effect today; standing.index from tomorrow
  std::vector<CourseHandicap> courseHandicaps;
  bool fromClassic = false;  // no stored state: the classic scores taken
};
WorldView worldView(const HandicapEntries& entries, const GolferRecord& record, const ClubHandicap& club,
                    world::Day today);
// The same read from the club folder's files.
platform::Result<WorldView> loadWorldView(platform::FileSystem& files, const GolferRecord& record, world::Day today);

// The golfers' entries of a club folder, read again only when the file has
// been replaced since (every write replaces it, so a new file is a new
// identity).
class HandicapReader {
 public:
  explicit HandicapReader(platform::FileSystem& files) : files_(files) {}
  platform::Result<const HandicapEntries*> entries();
  // The club's rules, tees and PCC, read afresh (a few lines).
  platform::Result<ClubHandicap> club() { return loadClubHandicap(files_); }

 private:
  platform::FileSystem& files_;
  std::optional<platform::FileIdentity> identity_;
  HandicapEntries entries_;
};

// Today by the system clock.
world::Day today();

}  // namespace kiosk
