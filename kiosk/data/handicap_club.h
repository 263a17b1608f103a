// The whole club under the handicap rules: every golfer read, written,
// switched between the rules, and imported, each under the exclusive
// records lock of the club folder (club_locks.h), so that kiosks running on
// the folder see the files before or after, never between.
//
// A whole-club write writes HANDICAP.001 first and then puts a new
// ITEM.001 in the old one's place, both replaced in one step; a kiosk that
// still has the old ITEM.001 open sees it replaced (as after a purge) and
// saves nothing over it. A crash between the two leaves the entries of the
// new HANDICAP.001 stamped for records ITEM.001 does not hold yet: they do
// not count, and each golfer keeps the state that goes with the record as
// stored (see handicap_file.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/club_locks.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/handicap_file.h"
#include "kiosk/data/score_csv.h"
#include "platform/files.h"
#include "platform/result.h"

namespace kiosk {

// Every record of ITEM.001, in file order (none when there is no file).
platform::Result<std::vector<GolferRecord>> readGolfers(platform::FileSystem& files);
// HANDICAP.001 and then ITEM.001, each replaced whole; the entries are let
// go as they are written.
platform::Status writeGolfers(platform::FileSystem& files, const std::vector<GolferRecord>& records,
                              HandicapEntries&& entries);

// Holds the exclusive records lock while work runs; refuses while an
// interrupted purge has left its files. wait as for ClubLocks::take.
platform::Status withRecordsLock(platform::FileSystem& files, const std::function<bool(int)>& wait,
                                 const std::function<platform::Status()>& work);

struct RulesSwitch {
  bool changed = false;
  int golfers = 0;   // golfers whose classic scores were taken
  int slope = 0;     // the slope they were given
  int restored = 0;  // golfers whose classic handicap was put back
};

// Sets the club's rules. To today's rules: every golfer's classic scores
// become 18-hole rounds (nine-hole ones on a nine-hole course) at the first
// tee's slope (113 without tees) in their order, dated today; the index
// goes into the handicap field and the classic value is kept beside it.
// Back to classic: every record unchanged since the switch gets its
// classic handicap back, byte for byte; the others keep the index, which
// the next score replaces.
platform::Result<RulesSwitch> switchRules(platform::FileSystem& files, HandicapRules rules, bool nineHoleCourse,
                                          world::Day day);

// Keeps in HANDICAP.001 only the entries that go with a record of ITEM.001
// as it is now (after a purge has removed golfers); nothing to do without
// the file.
platform::Status tidyHandicapFile(platform::FileSystem& files);

// Imports a score file's text; nothing is written unless every row is good.
// The text is let go once its rows are read.
platform::Result<ImportCount> importScoreFile(platform::FileSystem& files, std::string text, std::string_view fileName,
                                              bool nineHoleCourse, std::string_view registrationDate);

}  // namespace kiosk
