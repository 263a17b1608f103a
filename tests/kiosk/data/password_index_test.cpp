#include "kiosk/data/password_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "tests/support/kiosk/data/record_files.h"

namespace kiosk {
namespace {

using testing::bytesOf;
using testing::golfer;

class PasswordIndexTest : public ::testing::Test {
 protected:
  // Writes a data file of one golfer per password, record 1 first.
  void writeFile(const std::vector<std::string>& passwords, const std::string& tail = "") {
    std::string bytes;
    for (std::size_t i = 0; i < passwords.size(); ++i) {
      bytes += bytesOf(golfer(passwords[i], "GOLFER" + std::to_string(i + 1)));
    }
    folder.write(kDataFileName, bytes + tail);
  }
  void rebuild() { ASSERT_EQ(index.rebuildIndex().why(), ""); }
  // The golfer a lookup finds, if any; a lookup that cannot read fails the
  // test.
  std::optional<IndexedGolfer> lookUp(std::string_view text) {
    platform::Result<std::optional<IndexedGolfer>> found = index.lookupPassword(text);
    EXPECT_TRUE(found) << found.why();
    return found ? *found : std::nullopt;
  }
  std::vector<int> recordOrder() const {
    std::vector<int> order;
    for (int k = 1; k <= index.recordCount(); ++k) order.push_back(index.entry(k).recordNumber);
    return order;
  }

  testing::ScratchFolder folder;
  testing::ProbedFiles files{folder.path()};
  DataFile data{files};
  PasswordIndex index{data};
};

// Record 1 sorts last, record 2 is shorter and sorts before it, record 3 is
// a single digit and sorts first.
TEST_F(PasswordIndexTest, ThreeRecordsComeOutInPasswordOrder) {
  writeFile({"BIRDIE", "ACE", "7"});
  rebuild();
  ASSERT_EQ(index.recordCount(), 3);
  EXPECT_EQ(data.recordCount(), 3);
  EXPECT_EQ(index.entry(1), (IndexEntry{3, FixedText<8>("7")}));
  EXPECT_EQ(index.entry(2), (IndexEntry{2, FixedText<8>("ACE")}));
  EXPECT_EQ(index.entry(3), (IndexEntry{1, FixedText<8>("BIRDIE")}));
  EXPECT_EQ(index.entry(4).recordNumber, 0);
}

TEST_F(PasswordIndexTest, LookupMatchesOnlyTheWholePasswordAsPassed) {
  writeFile({"BIRDIE", "ACE", "7"});
  rebuild();
  const struct {
    const char* text;
    bool found;
  } cases[] = {
      {"ACE", true},    {"AC", false}, {"A", false}, {"ACE ", false},     {"ace", false}, {"ACES", false},
      {"BIRDIE", true}, {"7", true},   {"", false},  {"BIRDIE  ", false}, {"8", false},   {"ZZZZZZZZZ", false},
  };
  for (const auto& c : cases) {
    const std::optional<IndexedGolfer> found = lookUp(c.text);
    EXPECT_EQ(found.has_value(), c.found) << '"' << c.text << '"';
    if (found) {
      EXPECT_EQ(found->record.password.trimmed(), c.text);
    }
  }
  const std::optional<IndexedGolfer> ace = lookUp("ACE");
  ASSERT_TRUE(ace);
  EXPECT_EQ(ace->position, 2);
  EXPECT_EQ(ace->record, golfer("ACE", "GOLFER2"));
  // As opened, for the save: record 2, its bytes, the file it came from.
  EXPECT_EQ(ace->opened.recordNumber, 2);
  EXPECT_EQ(ace->opened.bytes, encodeRecord(golfer("ACE", "GOLFER2")));
  EXPECT_EQ(ace->opened.file, data.identity());
}

TEST_F(PasswordIndexTest, LookupReadsExactlyTheOneRecordItFinds) {
  std::vector<std::string> passwords;
  passwords.reserve(500);
  for (int i = 0; i < 500; ++i) passwords.push_back("P" + std::to_string(i));
  writeFile(passwords);
  rebuild();
  files.probe = {};
  const std::optional<IndexedGolfer> found = lookUp("P321");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->record.lastName.trimmed(), "GOLFER322");
  EXPECT_EQ(files.probe.reads, 1);
  EXPECT_EQ(files.probe.bytesRead, kRecordSize);
  EXPECT_FALSE(lookUp("P3210"));
  EXPECT_EQ(files.probe.reads, 1);
}

TEST_F(PasswordIndexTest, RebuildReadsTheFileInAFewLargeReads) {
  std::vector<std::string> passwords;
  passwords.reserve(20000);
  for (int i = 0; i < 20000; ++i) passwords.push_back(std::to_string(i));
  writeFile(passwords);
  rebuild();
  EXPECT_EQ(index.recordCount(), 20000);
  EXPECT_LE(files.probe.reads, 4);
  EXPECT_EQ(files.probe.bytesRead, 20000 * kRecordSize);
}

TEST_F(PasswordIndexTest, WalkingThePositionsFindsEveryGolferAtItsPosition) {
  writeFile({"PAR", "EAGLE", "9", "BOGEY", "10", "1", "ALBATROS", "A"});
  rebuild();
  std::vector<std::string> walked;
  for (int k = 1; k <= index.recordCount(); ++k) {
    const std::optional<IndexedGolfer> found = lookUp(index.entry(k).password.trimmed());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->position, k);
    walked.emplace_back(found->record.password.trimmed());
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"1", "10", "9", "A", "ALBATROS", "BOGEY", "EAGLE", "PAR"}));
}

TEST_F(PasswordIndexTest, EmptyFileHasNoEntriesAndNoMatches) {
  writeFile({"ACE"});
  rebuild();
  ASSERT_TRUE(lookUp("ACE"));

  folder.write(kDataFileName, "");
  rebuild();
  EXPECT_EQ(index.recordCount(), 0);
  for (const char* text : {"ACE", "", " "}) {
    EXPECT_FALSE(lookUp(text)) << text;
    EXPECT_FALSE(index.findPassword(text));
  }
}

TEST_F(PasswordIndexTest, MissingFileIsAnEmptyIndex) {
  rebuild();
  EXPECT_EQ(index.recordCount(), 0);
  EXPECT_TRUE(files.exists(kDataFileName));
}

TEST_F(PasswordIndexTest, OneRecordFileProbesPositionOneOnly) {
  writeFile({"SOLO"});
  rebuild();
  ASSERT_EQ(index.recordCount(), 1);
  EXPECT_FALSE(lookUp("ZZZ"));
  const std::optional<IndexedGolfer> solo = lookUp("SOLO");
  ASSERT_TRUE(solo);
  EXPECT_EQ(solo->position, 1);
}

// 400 bytes: two whole records and a partial one, which is not indexed.
TEST_F(PasswordIndexTest, PartialTrailingRecordIsNotIndexed) {
  writeFile({"TWO", "ONE"}, std::string(34, 'Z'));
  rebuild();
  EXPECT_EQ(recordOrder(), (std::vector<int>{2, 1}));

  GolferRecord added = golfer("THREE");
  ASSERT_TRUE(data.writeRecord(index.recordCount() + 1, added));
  ASSERT_TRUE(index.appendEntry(3, added.password));
  index.sortIndex();
  EXPECT_EQ(recordOrder(), (std::vector<int>{2, 3, 1}));
  rebuild();
  EXPECT_EQ(recordOrder(), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(folder.read(kDataFileName).size(), 3 * kRecordSize);
}

// Equal passwords, as another tool may write them, are never exchanged with
// each other, but the gapped passes still reorder them; the result must be
// the one the Shell sort gives, not that of a stable sort.
TEST_F(PasswordIndexTest, DuplicatePasswordsEndInTheShellSortOrder) {
  const struct {
    std::vector<std::string> passwords;
    std::vector<int> order;
  } cases[] = {
      {{"A", "B", "A", "A"}, {1, 4, 3, 2}},
      {{"B", "A", "A", "A", "A"}, {3, 2, 5, 4, 1}},
      {{"C", "A", "B", "A", "C"}, {2, 4, 3, 1, 5}},
  };
  for (const auto& c : cases) {
    writeFile(c.passwords);
    rebuild();
    EXPECT_EQ(recordOrder(), c.order);
  }
}

// Every welcome screen rebuilds the index over a file that other kiosks may
// have changed since: whatever the change, the index must be the one a
// kiosk starting afresh on the file would build.
TEST_F(PasswordIndexTest, RebuildAfterAChangeGivesTheIndexOfTheFileAsItIsNow) {
  const struct {
    std::vector<std::string> before;
    std::vector<std::string> after;
  } cases[] = {
      {{"ACE", "EAGLE", "BIRDIE"}, {"ACE", "EAGLE", "BIRDIE"}},  // unchanged
      {{"ACE", "EAGLE", "BIRDIE"}, {"ACE", "PAR", "BIRDIE"}},    // a password changed in place
      {{"ACE", "EAGLE", "BIRDIE"}, {"EAGLE", "ACE", "BIRDIE"}},  // two records exchanged
      {{"ACE", "EAGLE"}, {"ACE", "EAGLE", "BIRDIE"}},            // a golfer registered
      {{"ACE", "EAGLE", "BIRDIE"}, {"ACE", "BIRDIE"}},           // a purge elsewhere
      {{"A", "B", "A", "A"}, {"A", "B", "A", "A"}},              // equal passwords, unchanged
      {{"A", "B", "C"}, {"A", "B", "A"}},                        // equal passwords appear
  };
  for (const auto& c : cases) {
    writeFile(c.before);
    rebuild();
    writeFile(c.after);
    rebuild();
    DataFile freshData{files};
    PasswordIndex fresh{freshData};
    ASSERT_EQ(fresh.rebuildIndex().why(), "");
    ASSERT_EQ(index.recordCount(), fresh.recordCount());
    for (int k = 1; k <= fresh.recordCount(); ++k) {
      EXPECT_EQ(index.entry(k), fresh.entry(k)) << "position " << k << " of " << c.after.size();
    }
  }
}

TEST_F(PasswordIndexTest, DuplicatePasswordsAreFoundAndEachRecordStaysReachable) {
  writeFile({"TWIN", "OTHER", "TWIN"});
  rebuild();
  const std::optional<IndexedGolfer> twin = lookUp("TWIN");
  ASSERT_TRUE(twin);
  EXPECT_EQ(twin->record.password.trimmed(), "TWIN");

  std::multiset<std::string> names;
  for (int k = 1; k <= index.recordCount(); ++k) {
    const platform::Result<IndexedGolfer> read = index.readIndexedRecord(k);
    ASSERT_EQ(read.why(), "");
    EXPECT_EQ(read->position, k);
    EXPECT_EQ(read->opened.recordNumber, index.entry(k).recordNumber);
    names.emplace(read->record.lastName.trimmed());
  }
  EXPECT_EQ(names, (std::multiset<std::string>{"GOLFER1", "GOLFER2", "GOLFER3"}));
  EXPECT_FALSE(index.readIndexedRecord(4));
  EXPECT_FALSE(index.readIndexedRecord(0));
}

// Passwords of 1 to 8 bytes drawn from alphabet.
std::vector<std::string> randomPasswords(const std::string& alphabet, int count) {
  std::mt19937 random(7);
  std::vector<std::string> passwords;
  for (int i = 0; i < count; ++i) {
    std::string p(1 + random() % 8, ' ');
    for (char& c : p) c = alphabet[random() % alphabet.size()];
    passwords.push_back(p);
  }
  return passwords;
}

// Passwords compare as 8 unsigned bytes: blanks first, so a prefix sorts
// before the longer password, digits before letters, bytes above 127 last.
TEST_F(PasswordIndexTest, SortsAnyBytesByUnsignedValue) {
  const std::vector<std::string> passwords = randomPasswords("AZ09 \x01\x7f\x80\xc7\xff", 3000);
  writeFile(passwords);
  rebuild();
  std::vector<std::string> sorted;
  std::set<int> records;
  for (int k = 1; k <= index.recordCount(); ++k) {
    const IndexEntry entry = index.entry(k);
    sorted.emplace_back(entry.password.view());
    records.insert(entry.recordNumber);
    EXPECT_EQ(FixedText<8>(passwords[static_cast<std::size_t>(entry.recordNumber - 1)]), entry.password);
  }
  auto unsignedLess = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  };
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), unsignedLess));
  EXPECT_EQ(records.size(), passwords.size());
}

// The search compares without trailing blanks and the sort with them; the
// two agree for every byte from the blank up, bytes above 127 included.
TEST_F(PasswordIndexTest, SearchFindsEveryPasswordItsSortPlaced) {
  writeFile(randomPasswords("AZ09 \x7f\x80\xc7\xff", 3000));
  rebuild();
  for (int k = 1; k <= index.recordCount(); ++k) {
    const IndexEntry entry = index.entry(k);
    const std::optional<int> found = index.findPassword(entry.password.trimmed());
    ASSERT_TRUE(found) << k;
    EXPECT_EQ(index.entry(*found).password, entry.password);  // itself or an equal one
  }
}

TEST_F(PasswordIndexTest, FindPasswordReadsNothing) {
  writeFile({"BIRDIE", "ACE", "7"});
  rebuild();
  files.probe = {};
  EXPECT_EQ(index.findPassword("BIRDIE"), 3);
  EXPECT_EQ(index.findPassword("BIRD"), std::nullopt);
  EXPECT_EQ(files.probe.reads, 0);
}

TEST_F(PasswordIndexTest, FailedRebuildLeavesNoIndexAndNoWritableChannel) {
  writeFile({"ONE", "TWO"});
  const std::string before = folder.read(kDataFileName);
  files.probe.failRead = true;
  const platform::Status unread = index.rebuildIndex();
  EXPECT_FALSE(unread);
  EXPECT_NE(unread.why().find("cannot read record 1 of ITEM.001"), std::string::npos) << unread.why();
  EXPECT_EQ(index.recordCount(), 0);
  // A registration on the strength of the empty index would overwrite record 1.
  EXPECT_FALSE(data.writeRecord(index.recordCount() + 1, golfer("NEW")));
  EXPECT_EQ(folder.read(kDataFileName), before);

  files.probe.failRead = false;
  files.probe.failOpen = true;
  const platform::Status unopened = index.rebuildIndex();
  EXPECT_FALSE(unopened);
  EXPECT_NE(unopened.why().find("cannot open ITEM.001"), std::string::npos) << unopened.why();
}

TEST_F(PasswordIndexTest, FailedReadOfTheFoundRecordIsNotANotFound) {
  writeFile({"ONE"});
  rebuild();
  files.probe.failRead = true;
  const platform::Result<std::optional<IndexedGolfer>> lookup = index.lookupPassword("ONE");
  EXPECT_FALSE(lookup);
  EXPECT_NE(lookup.why().find("cannot read record 1"), std::string::npos);
}

}  // namespace
}  // namespace kiosk
