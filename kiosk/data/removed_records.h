// The removed-records file ITEM.099: one text line per purged golfer record,
// only ever appended to.
#pragma once

#include <string>
#include <string_view>

#include "kiosk/data/golfer_record.h"
#include "platform/files.h"

namespace kiosk {

inline constexpr const char* kRemovedRecordsFileName = "ITEM.099";

// The record as one line of 48 comma-separated fields ended by CR LF: the
// password, start date, last name and first name in double quotes without
// their trailing blanks, the card number, the mark in quotes, the score
// count, the handicap, then score and course rating of slots 1 to 20.
// Integers are plain digits with "-" when negative; floats have up to 7
// significant digits, no trailing zeros and no 0 before the point (".48",
// "-1.92", "70.3", "0").
std::string removedRecordLine(const GolferRecord& record);

// Appends lines at the end of ITEM.099 and flushes them to the disk. An
// append that fails, in the write or the flush (a disk that fills), leaves
// the file as it was: cut back to its old length and flushed, so no torn
// line is left at its end.
platform::Status appendRemovedLines(platform::FileSystem& files, std::string_view lines);

}  // namespace kiosk
