// Today's handicap rules on a full club: writes the score history of
// 32,765 golfers x 20 scores as an import file, and recomputes every
// golfer's index from the club folder's files beside the floor of reading
// those files.
//
// Usage: bench_world_handicap csv FILE        write the import file
//        bench_world_handicap recompute DIR   time the recomputation in DIR

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "kiosk/data/club_handicap.h"
#include "kiosk/data/handicap_club.h"
#include "kiosk/data/handicap_file.h"
#include "kiosk/data/world_handicap.h"
#include "platform/posix/posix_files.h"

namespace {
namespace world = kiosk::world;

using bench::Clock;
using bench::median;
using bench::millisecondsSince;

constexpr const char* kProgram = "bench_world_handicap";
// The most golfers registration gives card numbers to.
constexpr int kGolfers = 32765;
constexpr int kScores = 20;
constexpr int kRuns = 5;

int writeCsv(const char* path) {
  std::string text = "password,last_name,first_name,date,holes,score,course_rating,slope_rating,pcc\n";
  text.reserve(static_cast<std::size_t>(kGolfers) * kScores * 56);
  const world::Day first = *world::parseDay("2025-01-01");
  for (int g = 0; g < kGolfers; ++g) {
    const std::string who = "P" + std::to_string(g * 7919 % 1000003) + ",GOLFER" +
                            std::string(1, static_cast<char>('A' + g % 26)) + ",NUMBER" +
                            std::string(1, static_cast<char>('A' + g / 26 % 26)) + ",";
    for (int s = 0; s < kScores; ++s) {
      const int score = 72 + (g * 31 + s * 17) % 40;
      const int slope = 100 + (g + s * 3) % 50;
      text += who + world::formatDay(first + (g % 50) + s * 9) + ",18," + std::to_string(score) + ",7" +
              std::to_string(g % 3) + "." + std::to_string(s % 10) + "," + std::to_string(slope) + "," +
              (s % 7 == 0 ? "1" : "0") + "\n";
    }
  }
  std::FILE* out = std::fopen(path, "wb");
  if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    bench::die(kProgram, std::string("cannot write ") + path);
  }
  std::printf("wrote %s: %d golfers x %d scores, %.1f MB\n", path, kGolfers, kScores, text.size() / 1e6);
  return 0;
}

int recompute(const char* folder) {
  platform::PosixFileSystem files(folder);
  std::vector<double> readRaw, parse, all;
  long checksum = 0;
  std::size_t golfers = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Floor: the bytes of both files read.
    auto start = Clock::now();
    const auto golferBytes = files.readAll(kiosk::kDataFileName);
    const auto handicapBytes = files.readAll(kiosk::kHandicapFileName);
    if (!golferBytes || !handicapBytes) bench::die(kProgram, "the club folder has no golfers of today's rules");
    readRaw.push_back(millisecondsSince(start));
    // The files read and decoded: records and entries in memory.
    start = Clock::now();
    const auto club = kiosk::loadClubHandicap(files);
    const auto records = kiosk::readGolfers(files);
    const auto entries = kiosk::loadHandicapFile(files);
    if (!club || !records || !entries) bench::die(kProgram, "cannot read the club folder");
    parse.push_back(millisecondsSince(start));
    // And every index recomputed from the rounds: differentials, the
    // counting ones, the caps of the last revision, course handicaps.
    start = Clock::now();
    const auto again = kiosk::loadHandicapFile(files);
    const auto recordsAgain = kiosk::readGolfers(files);
    checksum = 0;
    for (const kiosk::GolferRecord& r : *recordsAgain) {
      const kiosk::WorldView view = kiosk::worldView(*again, r, *club, kiosk::today());
      checksum += view.standing.index.value_or(0) + static_cast<long>(view.courseHandicaps.size());
    }
    all.push_back(millisecondsSince(start));
    golfers = recordsAgain->size();
  }
  // What a kiosk's save of one golfer costs on this club: HANDICAP.001 read,
  // the golfer's entry put, the file replaced whole (beside the floor of
  // writing the same bytes once).
  std::vector<double> save, writeOnly;
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    auto entries = kiosk::loadHandicapFile(files);
    const auto records = kiosk::readGolfers(files);
    if (!entries || !records || records->empty()) bench::die(kProgram, "cannot read the club folder");
    const kiosk::GolferRecord& before = records->front();
    kiosk::GolferRecord after = before;
    after.totalScores = static_cast<std::int16_t>(after.totalScores + 1);
    world::Golfer golfer = *kiosk::storedGolfer(*entries, before);
    kiosk::putGolfer(*entries, &before, after, golfer);
    if (!kiosk::saveHandicapFile(files, *entries)) bench::die(kProgram, "cannot write HANDICAP.001");
    save.push_back(millisecondsSince(start));
    // Back as it was, so that the next run finds the record's state.
    kiosk::putGolfer(*entries, &after, before, golfer);
    const std::string text = kiosk::encodeHandicapFile(*entries);
    start = Clock::now();
    if (!files.replace("BENCH.TMP", text, platform::FileAccess::ownerAndGroup)) bench::die(kProgram, "cannot write");
    writeOnly.push_back(millisecondsSince(start));
    if (!kiosk::saveHandicapFile(files, *entries)) bench::die(kProgram, "cannot write HANDICAP.001");
  }
  static_cast<void>(files.remove("BENCH.TMP"));
  std::printf("%zu golfers; ITEM.001 and HANDICAP.001 read (floor): %.1f ms\n", golfers, median(readRaw));
  std::printf("  read and decoded (records and rounds in memory): %.1f ms\n", median(parse));
  std::printf("  read, decoded and every index recomputed:        %.1f ms  (checksum %ld)\n", median(all), checksum);
  std::printf("one golfer's rounds saved (HANDICAP.001 read, changed, replaced): %.1f ms\n", median(save));
  std::printf("  floor: the same bytes written to a new file and flushed:   %.1f ms\n", median(writeOnly));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "csv") == 0) return writeCsv(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "recompute") == 0) return recompute(argv[2]);
  std::fprintf(stderr, "usage: %s csv FILE | recompute DIR\n", kProgram);
  return 2;
}
