// What every benchmark program needs: a stop for a run that cannot go on,
// milliseconds from a moment, the median of a set of timings, and a full
// golfer file of the kind the screens' benchmarks measure.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// Ends the run with the program's name and what went wrong.
[[noreturn]] inline void die(std::string_view program, const std::string& what) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), what.c_str());
  std::exit(1);
}

inline double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The middle value (the upper one of an even count).
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The bytes of a full golfer file: 32,767 golfers with passwords of up to
// 8 characters, names and a handicap each, in the file in another order
// than the passwords'; with markEvery > 0, every markEvery-th golfer from
// the first is marked for deletion.
inline std::string fullGolferFile(int markEvery = 0) {
  constexpr int golfers = kiosk::DataFile::kMaxRecords;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(golfers) * kiosk::kRecordSize);
  for (int i = 0; i < golfers; ++i) {
    kiosk::GolferRecord record;
    record.password.set("P" + std::to_string(i * 7919 % 1000003));
    record.startDate.set("07-04-1990");
    record.lastName.set("GOLFER" + std::to_string(i % 977));
    record.firstName.set("NUMBER" + std::to_string(i + 1));
    record.cardNumber = static_cast<std::int16_t>(i + 2);
    record.handicap = kiosk::Float32::of(static_cast<float>(i % 360) / 10.0f);
    if (markEvery > 0 && i % markEvery == 0) record.deleteMark.set("*");
    const kiosk::RecordBytes r = kiosk::encodeRecord(record);
    bytes.append(r.begin(), r.end());
  }
  return bytes;
}

}  // namespace bench
