// Score histories in and out as CSV (RFC 4180: fields separated by commas,
// records by CR LF or LF, a field in double quotes may hold commas, line
// ends and doubled quotes), in both handicap rules.
//
// Import: a header row names the columns, in any order:
//   password,last_name,first_name,date,holes,score,course_rating,slope_rating
// and optionally pcc (0 when left out or empty); other columns are
// ignored. Any bad row refuses the whole file, with "FILE:N: column:
// reason", N the line the row starts on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/handicap_file.h"
#include "kiosk/data/world_handicap.h"
#include "platform/result.h"

namespace kiosk {

struct CsvRow {
  int line = 0;  // the line the row starts on, from 1
  std::vector<std::string> fields;
};
// Calls each with every row of a CSV text in turn (the row's fields are
// valid for that call only), stopping at the first failure it returns; a
// quote left open or a stray quote is refused with its line.
platform::Status forEachCsvRow(std::string_view text, std::string_view fileName,
                               const std::function<platform::Status(const CsvRow&)>& each);
// All the rows at once.
platform::Result<std::vector<CsvRow>> parseCsv(std::string_view text, std::string_view fileName);
// A field as written: in quotes when it holds a comma, quote or line end.
std::string csvField(std::string_view text);

// A golfer of an import file, as its first row names it.
struct ScoreGolfer {
  std::string password;
  std::string lastName;
  std::string firstName;
  int line = 0;
};

struct ScoreRow {
  int line = 0;
  int golfer = 0;  // into ScoreRows::golfers
  world::Day date = 0;
  std::int16_t score = 0;
  std::int16_t ratingTenths = 0;
  std::int16_t slope = world::kNeutralSlope;
  std::int8_t holes = 18;
  std::int8_t pcc = 0;
};

struct ScoreRows {
  std::vector<ScoreGolfer> golfers;
  std::vector<ScoreRow> rows;
};

// The rows of an import file, each checked, and a golfer's names the same
// on all its rows; in classic rules the slope is not read and a row's holes
// must be the course's (nine on a nine-hole course).
platform::Result<ScoreRows> readScoreRows(std::string_view text, std::string_view fileName, bool worldRules,
                                          bool nineHoleCourse);

struct ImportCount {
  int registered = 0;
  int golfers = 0;
  int scores = 0;
};

// Posts the rows to the golfers of records (registering those not yet
// there, with the card numbers the kiosk gives and registrationDate as
// their date) and, in today's rules, to their entries. One golfer's rows
// are taken in date order, rows of one date in the file's order. A row
// whose names differ from its password's golfer, or a club too full to
// register, refuses the whole import with the row's line.
platform::Result<ImportCount> importScores(std::vector<GolferRecord>& records, HandicapEntries& entries,
                                           const ClubHandicap& club, const ScoreRows& rows,
                                           std::string_view registrationDate, std::string_view fileName);

// Takes the text written so far (and empties it); false stops the export.
using CsvSink = std::function<bool(std::string& text)>;

// The golfers, one row each:
// password,last_name,first_name,card,handicap_index,low_index,scores.
std::string exportGolfers(const std::vector<GolferRecord>& records, const HandicapEntries& entries,
                          const ClubHandicap& club);
// The same handed to sink a block at a time; false when it stopped.
bool exportGolfers(const std::vector<GolferRecord>& records, const HandicapEntries& entries, const ClubHandicap& club,
                   const CsvSink& sink);
// One row per 18-hole differential held, the newest 20 per golfer:
// password,last_name,first_name,date,holes,score,course_rating,
// slope_rating,pcc,differential,counting,reduction,tee.
std::string exportScores(const std::vector<GolferRecord>& records, const HandicapEntries& entries,
                         const ClubHandicap& club, bool nineHoleCourse);
bool exportScores(const std::vector<GolferRecord>& records, const HandicapEntries& entries, const ClubHandicap& club,
                  bool nineHoleCourse, const CsvSink& sink);

}  // namespace kiosk
