/*
 * Checks the purge, which splits ITEM.001 into the golfers who stay and those marked for deletion.
 * The fixture writes the golfers in a chosen order, keeps their records and the exact bytes for
 * comparison, and collects the progress reports. A finished purge leaves the kept golfers in
 * password order, adds the others to the removed-records file and returns positions from which the
 * index can be rebuilt. A purge that stops has to leave ITEM.001 byte for byte as it was.
 */
#include "kiosk/data/purge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kiosk/data/data_file.h"
#include "kiosk/data/purge_recovery.h"
#include "kiosk/data/removed_records.h"
#include "tests/support/kiosk/data/record_files.h"

namespace kiosk {
namespace {

using testing::bytesOf;
using testing::golfer;

class PurgeTest : public ::testing::Test {
 protected:
  // Golfers stored out of password order; those named in marked are marked.
  void writeGolfers(const std::vector<std::string>& passwords, const std::vector<std::string>& marked) {
    for (const std::string& password : passwords) {
      GolferRecord g = golfer(password, "GOLFER" + password);
      if (std::find(marked.begin(), marked.end(), password) != marked.end()) {
        // The mark is set before the record is turned into bytes, so the data file and the copy in
        // golfers_ both carry it.
        g.deleteMark.set("*");
        removedLines_ += removedRecordLine(g);
      }
      // The bytes add up over calls, so a second call in one test would write the earlier golfers
      // again in front of the new ones.
      stored_ += bytesOf(g);
      golfers_.push_back(g);
    }
    folder.write(kDataFileName, stored_);
  }

  platform::Result<PurgeDone> purge() {
    // The index is passed without being rebuilt first; the password order of the result comes from
    // the purge itself.
    return purgeMarkedGolfers(files, index, [this](const PurgeProgress& p) { told.push_back(p); });
  }

  testing::ScratchFolder folder;
  // Declaration order matters from the folder down to the index: each of these members is
  // constructed from the one before it and destroyed ahead of it.
  testing::ProbedFiles files{folder.path()};
  DataFile data{files};
  PasswordIndex index{data};
  std::vector<PurgeProgress> told;
  std::vector<GolferRecord> golfers_;
  std::string stored_;
  std::string removedLines_;
};

TEST_F(PurgeTest, MovesTheMarkedGolfersAndTellsHowFarItCame) {
  writeGolfers({"C3", "E5", "A1", "D4", "B2"}, {"B2", "D4"});
  const platform::Result<PurgeDone> done = purge();
  ASSERT_TRUE(done) << done.why();

  // The kept golfers in password order; the removed ones in password order
  // too, in the removed-records file.
  EXPECT_EQ(folder.read(kDataFileName), bytesOf(golfers_[2]) + bytesOf(golfers_[0]) + bytesOf(golfers_[1]));
  EXPECT_EQ(folder.read(kRemovedRecordsFileName), removedRecordLine(golfers_[4]) + removedRecordLine(golfers_[3]));
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/" + kNewDataFileName));
  EXPECT_EQ(done->kept(), 3);
  EXPECT_EQ(done->removed, 2);
  // Five golfers do not fill a block, so only the report at the start and the one at the end
  // arrive.
  EXPECT_EQ(told, (std::vector<PurgeProgress>{{0, 0, false}, {5, 2, false}}));
  EXPECT_FALSE(data.isOpen());

  // The kept positions index the new file as a fresh rebuild does.
  ASSERT_TRUE(index.rebuildIndexKeeping(done->keptPositions));
  std::vector<IndexEntry> kept;
  for (int k = 1; k <= index.recordCount(); ++k) kept.push_back(index.entry(k));
  ASSERT_TRUE(index.rebuildIndex());
  std::vector<IndexEntry> rebuilt;
  for (int k = 1; k <= index.recordCount(); ++k) rebuilt.push_back(index.entry(k));
  EXPECT_EQ(kept, rebuilt);
}

TEST_F(PurgeTest, TellsItsProgressOnceABlockAndAtTheEnd) {
  std::vector<std::string> passwords;
  passwords.reserve(4100);
  // Starting at 10000 gives the numbers equal length, so text order is number order and the marked
  // P14099 comes last.
  for (int i = 0; i < 4100; ++i) passwords.push_back("P" + std::to_string(10000 + i));
  writeGolfers(passwords, {"P14099"});
  const platform::Result<PurgeDone> done = purge();
  ASSERT_TRUE(done) << done.why();
  // A block is 2048 golfers: two full ones reach 4096, and the remaining four are told with the
  // final report.
  EXPECT_EQ(told, (std::vector<PurgeProgress>{{0, 0, false}, {2048, 0, false}, {4096, 0, false}, {4100, 1, true}}));
  EXPECT_EQ(done->kept(), 4099);
}

TEST_F(PurgeTest, AStopTellsWhyAndKeepsEveryGolferWhereHeWas) {
  writeGolfers({"C3", "A1", "B2"}, {"B2"});
  // The flush of the new file fails, which is before ITEM.001 has been touched.
  files.probe.failSync = true;
  const platform::Result<PurgeDone> done = purge();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.why(), "cannot write ITEM.002: cannot flush the file to the disk: Input/output error");
  EXPECT_EQ(folder.read(kDataFileName), stored_);
  EXPECT_EQ(folder.read(kRemovedRecordsFileName), "");
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/" + kNewDataFileName));

  // Leftovers of an earlier purge are cleared first; one that cannot be is
  // the reason to stop.
  files.probe.failSync = false;
  std::filesystem::create_directory(folder.path() + "/" + kOldDataFileName);
  // The entry inside keeps the directory from being empty, so it cannot be removed the way a
  // leftover file can.
  std::filesystem::create_directory(folder.path() + "/" + kOldDataFileName + "/x");
  const platform::Result<PurgeDone> blocked = purge();
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.why().find(kOldDataFileName), std::string::npos) << blocked.why();
  EXPECT_EQ(folder.read(kDataFileName), stored_);
}

}  // namespace
}  // namespace kiosk
