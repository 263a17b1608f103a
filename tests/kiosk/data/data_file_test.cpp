/*
 * Tests reading, rewriting and appending fixed-size golfer records in ITEM.001 through DataFile.
 * Each test prepares the raw file with ScratchFolder, opens it with DataFile, and then compares
 * the bytes in the folder with what DataFile reports. ProbedFiles sits between the two, counting
 * writes and flushes and making chosen operations fail on request. A failed call must leave the
 * record count and the caller's record unchanged.
 */
#include "kiosk/data/data_file.h"

#include <gtest/gtest.h>

#include "tests/support/kiosk/data/record_files.h"

namespace kiosk {
namespace {

using testing::bytesOf;
using testing::golfer;

class DataFileTest : public ::testing::Test {
 protected:
  std::string fileBytes() const { return folder.read(kDataFileName); }

  // The order of these three members matters: files is built from the folder's path and data from
  // files, and members are initialised in the order they are declared.
  testing::ScratchFolder folder;
  testing::ProbedFiles files{folder.path()};
  DataFile data{files};
};

TEST_F(DataFileTest, MissingFileIsCreatedEmpty) {
  ASSERT_EQ(data.open().why(), "");
  EXPECT_EQ(data.recordCount(), 0);
  EXPECT_TRUE(files.exists(kDataFileName));
  GolferRecord record;
  EXPECT_FALSE(data.readRecord(1, record));
}

TEST_F(DataFileTest, CountsWholeRecordsOfTheLength) {
  const struct {
    // Records are 183 bytes long and a remainder does not count: 365 bytes are one short of two
    // records, and 400 are two records plus 34 bytes.
    std::size_t length;
    int records;
  } cases[] = {{0, 0}, {182, 0}, {183, 1}, {365, 1}, {366, 2}, {400, 2}};
  for (const auto& c : cases) {
    folder.write(kDataFileName, std::string(c.length, 'x'));
    // The same DataFile is opened again for each length, so open must also work on an open file
    // and take a new count.
    ASSERT_TRUE(data.open());
    EXPECT_EQ(data.recordCount(), c.records) << c.length << " bytes";
  }
}

TEST_F(DataFileTest, RecordNumbersCountFromOne) {
  folder.write(kDataFileName, bytesOf(golfer("FIRST")) + bytesOf(golfer("SECOND")));
  ASSERT_TRUE(data.open());
  GolferRecord record;
  ASSERT_TRUE(data.readRecord(1, record));
  EXPECT_EQ(record.password.trimmed(), "FIRST");
  ASSERT_TRUE(data.readRecord(2, record));
  EXPECT_EQ(record.password.trimmed(), "SECOND");

  ASSERT_TRUE(data.writeRecord(1, golfer("NEW")));
  // Record 1 starts at byte 0 and record 2 at byte 183, so rewriting the first must leave the
  // second as it was.
  EXPECT_EQ(fileBytes(), bytesOf(golfer("NEW")) + bytesOf(golfer("SECOND")));
  EXPECT_EQ(data.recordCount(), 2);
}

// 400 bytes: two records and 34 bytes of a third that was never finished.
TEST_F(DataFileTest, TrailingPartialRecordIsIgnoredAndOverwrittenByTheNextAppend) {
  const std::string two = bytesOf(golfer("ONE")) + bytesOf(golfer("TWO"));
  folder.write(kDataFileName, two + std::string(34, '\x7f'));
  ASSERT_TRUE(data.open());
  ASSERT_EQ(data.recordCount(), 2);
  // Filled in beforehand so that a failed read which touched the caller's record would be noticed.
  GolferRecord record = golfer("UNTOUCHED");
  EXPECT_FALSE(data.readRecord(3, record));
  EXPECT_EQ(record, golfer("UNTOUCHED"));

  // Writing at one past the count appends. The new 183 bytes cover the 34 stray ones completely,
  // so the file ends at byte 549.
  ASSERT_EQ(data.writeRecord(3, golfer("THREE")).why(), "");
  EXPECT_EQ(data.recordCount(), 3);
  EXPECT_EQ(fileBytes(), two + bytesOf(golfer("THREE")));  // written at byte 366
}

TEST_F(DataFileTest, RefusesRecordNumbersOutsideTheFile) {
  folder.write(kDataFileName, bytesOf(golfer("ONE")));
  ASSERT_TRUE(data.open());
  GolferRecord record;
  for (int n : {0, -1, 2}) {
    const platform::Status read = data.readRecord(n, record);
    EXPECT_FALSE(read) << n;
    EXPECT_FALSE(read.why().empty());
  }
  // With one record in the file, 2 is missing from this list because it would be a valid append.
  // Number 3 would leave a gap.
  for (int n : {0, -1, 3}) EXPECT_FALSE(data.writeRecord(n, golfer("GAP"))) << n;
  EXPECT_EQ(fileBytes(), bytesOf(golfer("ONE")));
}

TEST_F(DataFileTest, WritesARecordInOneWriteAndFlushesIt) {
  ASSERT_TRUE(data.open());
  ASSERT_TRUE(data.writeRecord(1, golfer("ONE")));
  // The whole record goes out in a single write followed by one flush; creating the empty file in
  // open adds nothing to these counts.
  EXPECT_EQ(files.probe.writes, 1);
  EXPECT_EQ(files.probe.bytesWritten, kRecordSize);
  EXPECT_EQ(files.probe.syncs, 1);
}

TEST_F(DataFileTest, FailedWriteLeavesTheFileAndCountAsTheyWere) {
  const std::string before = bytesOf(golfer("ONE"));
  folder.write(kDataFileName, before);
  ASSERT_TRUE(data.open());
  files.probe.failWrite = true;
  const platform::Status written = data.writeRecord(1, golfer("CHANGED"));
  EXPECT_FALSE(written);
  EXPECT_NE(written.why().find("cannot write record 1 of ITEM.001"), std::string::npos) << written.why();
  EXPECT_NE(written.why().find("Read-only"), std::string::npos) << written.why();
  // The append has to fail just like the rewrite, without raising the count.
  EXPECT_FALSE(data.writeRecord(2, golfer("NEW")));
  EXPECT_EQ(data.recordCount(), 1);
  EXPECT_EQ(fileBytes(), before);
}

TEST_F(DataFileTest, FailedFlushIsReportedAsAFailure) {
  ASSERT_TRUE(data.open());
  files.probe.failSync = true;
  const platform::Status written = data.writeRecord(1, golfer("ONE"));
  EXPECT_FALSE(written);
  EXPECT_NE(written.why().find("cannot write record 1"), std::string::npos);
  // The count may rise only after the flush has succeeded, even though the write before it went
  // through.
  EXPECT_EQ(data.recordCount(), 0);
}

TEST_F(DataFileTest, OpenAndReadFailuresAreReported) {
  files.probe.failOpen = true;
  const platform::Status opened = data.open();
  EXPECT_FALSE(opened);
  EXPECT_NE(opened.why().find("cannot open ITEM.001"), std::string::npos) << opened.why();
  EXPECT_FALSE(data.isOpen());
  EXPECT_FALSE(data.writeRecord(1, golfer("ONE")));
  EXPECT_FALSE(files.exists(kDataFileName));

  // A failed open does not use up the object; the same DataFile can be opened once the cause is
  // gone.
  files.probe.failOpen = false;
  folder.write(kDataFileName, bytesOf(golfer("ONE")));
  ASSERT_TRUE(data.open());
  files.probe.failRead = true;
  GolferRecord record = golfer("KEPT");
  const platform::Status read = data.readRecord(1, record);
  EXPECT_FALSE(read);
  EXPECT_EQ(record, golfer("KEPT"));
  EXPECT_NE(read.why().find("cannot read record 1 of ITEM.001"), std::string::npos);
}

// The count is 16 bits: records past 32,767 are out of reach and must not be
// overwritten by an append at 32,768.
TEST_F(DataFileTest, FileOfMoreThan32767RecordsCountsAs32767AndIsFull) {
  // This makes 32,768 records, or 5,996,544 bytes, one record more than the count can express.
  std::string bytes(static_cast<std::size_t>(DataFile::kMaxRecords + 1) * kRecordSize, ' ');
  folder.write(kDataFileName, bytes);
  ASSERT_TRUE(data.open());
  EXPECT_EQ(data.recordCount(), DataFile::kMaxRecords);
  // Record 32,768 would start at byte 5,996,361, where the file already holds data, so the append
  // must be refused.
  const platform::Status appended = data.writeRecord(DataFile::kMaxRecords + 1, golfer("NEW"));
  EXPECT_FALSE(appended);
  EXPECT_NE(appended.why().find("full"), std::string::npos) << appended.why();
  EXPECT_EQ(fileBytes(), bytes);
  // A full file refuses only appends; its last countable record can still be rewritten and read
  // back.
  ASSERT_TRUE(data.writeRecord(DataFile::kMaxRecords, golfer("LAST")));
  GolferRecord record;
  ASSERT_TRUE(data.readRecord(DataFile::kMaxRecords, record));
  EXPECT_EQ(record, golfer("LAST"));
}

}  // namespace
}  // namespace kiosk
