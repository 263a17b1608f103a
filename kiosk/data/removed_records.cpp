/*
 * Writes golfer records as text lines and appends them to the removed-records file all or nothing.
 * The length taken before the write serves twice: as the place to write, and as the length to
 * return to on failure.
 */
#include "kiosk/data/removed_records.h"

#include "platform/numbers.h"

namespace kiosk {

using platform::writtenNumber;
namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string removedRecordLine(const GolferRecord& record) {
  std::string line = quoted(record.password.trimmed());
  line += "," + quoted(record.startDate.trimmed());
  line += "," + quoted(record.lastName.trimmed());
  line += "," + quoted(record.firstName.trimmed());
  line += "," + std::to_string(record.cardNumber);
  line += "," + quoted(record.deleteMark.trimmed());
  line += "," + std::to_string(record.totalScores);
  line += "," + writtenNumber(record.handicap.value());
  // Eight fields precede the loop and 20 slots add two each, 8 + 40 = 48. Unused slots are written
  // too, so the count stays fixed.
  for (int k = 1; k <= kScoreSlots; ++k) {
    line += "," + std::to_string(record.score(k));
    line += "," + writtenNumber(record.rating(k).value());
  }
  return line + "\r\n";
}

platform::Status appendRemovedLines(platform::FileSystem& files, std::string_view lines) {
  auto file = files.openRandom(kRemovedRecordsFileName);
  if (!file) return file.status();
  const platform::Result<std::uint64_t> length = (*file)->size();
  if (!length) return length.status();
  platform::Status added = (*file)->writeAt(*length, lines);
  if (added) added = (*file)->sync();
  if (added) return added;
  platform::Status cut = (*file)->truncate(*length);
  if (cut) cut = (*file)->sync();
  // Either way the caller gets the reason of the append, not that of the cut.
  if (!cut) return platform::Status::failure(added.why() + " (and the file could not be cut back to its old length)");
  return added;
}

}  // namespace kiosk
