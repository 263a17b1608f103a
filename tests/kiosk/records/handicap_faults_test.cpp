// An import of scores under today's rules stopped at each of its file
// operations, by a crash or a refusal: ITEM.001 and HANDICAP.001 are read
// back as one state, the old one or the new one, for every golfer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/handicap_club.h"
#include "kiosk/data/handicap_file.h"
#include "platform/posix/posix_files.h"
#include "tests/support/kiosk/kiosk_fixture.h"
#include "tests/support/kiosk/records/faulty_files.h"

namespace kiosk {
namespace {

using testing::FaultyFiles;
using testing::SimulatedCrash;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kFirst =
    "password,last_name,first_name,date,holes,score,course_rating,slope_rating\n"
    "A1,ONE,ANN,2026-01-01,18,90,71.0,125\nA1,ONE,ANN,2026-01-02,18,85,71.0,125\n"
    "A1,ONE,ANN,2026-01-03,18,88,71.0,125\nB2,TWO,BEN,2026-01-01,9,44,35.5,120\n";
// A1 and B2 gain a round each and C3 is new, so the import has to change golfers already there as
// well as add one.
const char* const kSecond =
    "password,last_name,first_name,date,holes,score,course_rating,slope_rating,pcc\n"
    "A1,ONE,ANN,2026-02-01,18,80,71.0,125,1\nB2,TWO,BEN,2026-02-01,9,41,35.5,120,0\n"
    "C3,THREE,CY,2026-02-02,18,99,70.0,113,0\n";

// Each golfer of the folder with the rounds that count beside its record.
std::map<std::string, world::Golfer> golfersOf(const std::filesystem::path& folder) {
  platform::PosixFileSystem files(folder.string());
  std::map<std::string, world::Golfer> out;
  const auto club = loadClubHandicap(files);
  const auto records = readGolfers(files);
  const auto entries = loadHandicapFile(files);
  EXPECT_TRUE(club && records && entries);
  // EXPECT_TRUE does not end the function, so this return keeps a failed load from being
  // dereferenced below.
  if (!club || !records || !entries) return out;
  for (const GolferRecord& r : *records) out[r.password.trimmed()] = golferOf(*entries, r, *club);
  return out;
}

class ImportFaults : public ::testing::Test {
 protected:
  std::filesystem::path club(const std::string& name) {
    auto folder = root_ / name;
    std::filesystem::create_directories(folder);
    platform::PosixFileSystem files(folder.string());
    ClubHandicap c;
    c.rules = HandicapRules::world;
    EXPECT_TRUE(saveClubHandicap(files, c));
    const auto first = importScoreFile(files, kFirst, "first.csv", false, "01-01-2026");
    EXPECT_TRUE(first) << first.why();
    return folder;
  }

  const std::filesystem::path root_ = testing::freshFolder();
};

TEST_F(ImportFaults, EveryGolferIsReadAsTheOldStateOrTheNew) {
  const auto before = club("before");
  const auto oldState = golfersOf(before);
  const std::string oldData = readFile(before / "ITEM.001");
  int total = 0;
  std::map<std::string, world::Golfer> newState;
  std::string newData;
  {
    const auto folder = club("count");
    FaultyFiles files(folder.string());
    ASSERT_TRUE(importScoreFile(files, kSecond, "second.csv", false, "02-02-2026"));
    total = files.operations;
    newState = golfersOf(folder);
    newData = readFile(folder / "ITEM.001");
  }
  ASSERT_GE(total, 2);
  // Were the two states equal, the last check of the loop would pass whichever one was read.
  ASSERT_NE(oldState, newState);
  for (const auto fault : {FaultyFiles::Fault::crash, FaultyFiles::Fault::refuse}) {
    for (int n = 1; n <= total; ++n) {
      const auto folder = club((fault == FaultyFiles::Fault::crash ? "crash" : "refuse") + std::to_string(n));
      FaultyFiles files(folder.string());
      files.failAt = n;
      files.fault = fault;
      bool done = false;
      try {
        // A crash leaves by the exception before the assignment, and a refusal returns a result
        // that is not ok, so done stays false either way.
        done = importScoreFile(files, kSecond, "second.csv", false, "02-02-2026").ok();
      } catch (const SimulatedCrash&) {
      }
      // Operations count from 1 and the log from 0: for n = 3 the trace names log[2].
      SCOPED_TRACE("stopped at " + files.log[static_cast<std::size_t>(n - 1)]);
      EXPECT_FALSE(done);
      const std::string data = readFile(folder / "ITEM.001");
      // This has to be fatal: the next line takes anything but the old bytes for the new ones, so
      // a torn file would be compared with the wrong state.
      ASSERT_TRUE(data == oldData || data == newData);
      EXPECT_EQ(golfersOf(folder), data == oldData ? oldState : newState);
    }
  }
}

}  // namespace
}  // namespace kiosk
