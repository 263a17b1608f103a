// Any bytes as golfer records, 183 bytes each: every record decodes, encodes
// to the same bytes (stored floats kept to the bit, NaNs included), goes
// through the score table unchanged, and gives a handicap within its range
// and a removed-records line without a sanitizer report.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "kiosk/data/golfer_record.h"
#include "kiosk/data/handicap.h"
#include "kiosk/data/removed_records.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at + kiosk::kRecordSize <= size; at += kiosk::kRecordSize) {
    const std::span<const char, kiosk::kRecordSize> bytes(reinterpret_cast<const char*>(data + at), kiosk::kRecordSize);
    const kiosk::GolferRecord record = kiosk::decodeRecord(bytes);
    const kiosk::RecordBytes encoded = kiosk::encodeRecord(record);
    check(std::memcmp(encoded.data(), bytes.data(), kiosk::kRecordSize) == 0);
    check(kiosk::decodeRecord(encoded) == record);

    kiosk::ScoreTable table;
    kiosk::loadScoreTable(record, table);
    kiosk::GolferRecord copy = record;
    kiosk::storeScoreTable(table, copy);
    check(copy == record);

    const float handicap = kiosk::computeHandicap(table, record.totalScores);
    check(!std::isnan(handicap) && handicap <= 40.0f);
    (void)kiosk::removedRecordLine(record);
  }
  return 0;
}
