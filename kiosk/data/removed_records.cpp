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
  for (int k = 1; k <= kScoreSlots; ++k) {
    line += "," + std::to_string(record.score(k));
    line += "," + writtenNumber(record.rating(k).value());
  }
  return line + "\r\n";
}

}  // namespace kiosk
