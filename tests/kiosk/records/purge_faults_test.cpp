// The purge stopped after each of its file operations in turn, by a crash
// or by a refused operation: a kiosk started afresh on the same folder
// still finds every golfer in the golfer file or the removed-records file,
// and its next purge ends as an uninterrupted one would.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/kiosk/kiosk_fixture.h"
#include "tests/support/kiosk/records/faulty_files.h"
#include "kiosk/data/handicap_file.h"
#include "kiosk/data/removed_records.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using testing::bytesOf;
using testing::FaultyFiles;
using testing::golfer;
using testing::SimulatedCrash;

// A kiosk on a headless PC over a given club folder and file system.
struct FolderKiosk {
  FolderKiosk(const std::filesystem::path& folder, platform::FileSystem& files)
      : pc(folder.string()),
        machine{pc.screen, pc.keyboard, pc.clock, pc.sound, files, pc.printer, pc.programs},
        settings(testing::demoSettings()),
        traps(testing::kAccessScanCode),
        console(machine),
        state(console, settings, traps) {
    console.setSpecialKeys(&traps);
  }

  // Opens the manager's menu and purges; the run ends at the last key wait.
  void purge() {
    pc.press(keys::ctrlAlt('m'));
    pc.type("8");
    pc.enter();
    try {
      static_cast<void>(runKiosk(state));
    } catch (const platform::ScriptExhausted&) {
    }
  }

  platform::HeadlessMachine pc;
  platform::Machine machine;
  ClubSettings settings;
  TrapTable traps;
  Console console;
  KioskState state;
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end + 2 - start));
  }
  return lines;
}

class PurgeFaults : public ::testing::Test {
 protected:
  PurgeFaults() {
    // In password order A1 to E5; B2 and D4 are marked. Every golfer has
    // scores, so that a record mixed up with another would show.
    const char* passwords[] = {"C3", "E5", "A1", "D4", "B2"};
    for (int i = 0; i < 5; ++i) {
      GolferRecord g = golfer(passwords[i], std::string("GOLFER") + passwords[i]);
      g.cardNumber = static_cast<std::int16_t>(i + 2);
      g.totalScores = 2;
      g.scores[0] = static_cast<std::int16_t>(80 + i);
      g.ratings[0] = Float32::of(70.3f);
      g.scores[1] = 91;
      g.ratings[1] = Float32::of(71.5f);
      g.handicap = Float32::of(0.48f * static_cast<float>(i));
      if (g.password.trimmed() == "B2" || g.password.trimmed() == "D4") g.deleteMark.set("*");
      golfers_.push_back(g);
      original_ += bytesOf(g);
    }
    for (int i : {2, 0, 1}) kept_ += bytesOf(golfers_[static_cast<std::size_t>(i)]);
    removed_ = {removedRecordLine(golfers_[4]), removedRecordLine(golfers_[3])};
  }

  // Golfers enough to fill more than two blocks of the purge's writes,
  // stored out of password order, one in twenty marked.
  void useManyGolfers(int count) {
    golfers_.clear();
    original_.clear();
    kept_.clear();
    removed_.clear();
    std::vector<GolferRecord> inPasswordOrder;
    for (int i = 0; i < count; ++i) {
      char password[16];
      std::snprintf(password, sizeof password, "G%05d", i);
      GolferRecord g = golfer(password, "MANY" + std::to_string(i));
      g.cardNumber = static_cast<std::int16_t>(i + 2);
      if (i % 20 == 7) g.deleteMark.set("*");
      inPasswordOrder.push_back(g);
      if (g.marked()) {
        removed_.push_back(removedRecordLine(g));
      } else {
        kept_ += bytesOf(g);
      }
    }
    for (int i = 0; i < count; ++i) {
      golfers_.push_back(inPasswordOrder[static_cast<std::size_t>(i * 7 % count)]);
      original_ += bytesOf(golfers_.back());
    }
  }

  std::filesystem::path freshClub(const std::string& name) const {
    std::filesystem::path folder = root_ / name;
    std::filesystem::create_directories(folder);
    writeFile(folder / "ITEM.001", original_);
    writeFile(folder / "ITEM.099", kEarlierPurge);
    return folder;
  }

  // Whatever happened: ITEM.001 is whole and is the old file or the new one,
  // and every golfer is in it or has its line in ITEM.099 after the lines
  // of earlier purges.
  void expectNoGolferLost(const std::filesystem::path& folder) const {
    const std::string data = readFile(folder / "ITEM.001");
    EXPECT_TRUE(data == original_ || data == kept_)
        << "ITEM.001 is neither the old nor the new file, " << data.size() << " bytes";
    const std::string removedFile = readFile(folder / "ITEM.099");
    EXPECT_EQ(removedFile.rfind(kEarlierPurge, 0), 0u) << "the lines of earlier purges are gone";
    const std::vector<std::string> lines = linesOf(removedFile);
    const std::set<std::string> removedLines(lines.begin(), lines.end());
    std::set<std::string> records;
    for (std::size_t at = 0; at + kRecordSize <= data.size(); at += kRecordSize) {
      records.insert(data.substr(at, kRecordSize));
    }
    for (const GolferRecord& g : golfers_) {
      const bool inData = records.count(bytesOf(g)) != 0;
      const bool inRemoved = removedLines.count(removedRecordLine(g)) != 0;
      EXPECT_TRUE(inData || inRemoved) << g.password.trimmed() << " was lost";
      if (!g.marked()) {
        EXPECT_TRUE(inData) << g.password.trimmed() << " is kept yet missing";
      }
    }
  }

  // A kiosk started afresh on the folder purges to the end: the result is
  // that of a purge never interrupted, bar a removed line written twice.
  void expectRestartFinishes(const std::filesystem::path& folder) const {
    platform::PosixFileSystem files(folder.string());
    FolderKiosk restart(folder, files);
    restart.purge();
    EXPECT_EQ(readFile(folder / "ITEM.001"), kept_);
    EXPECT_FALSE(std::filesystem::exists(folder / "ITEM.002"));
    EXPECT_FALSE(std::filesystem::exists(folder / "ITEM.050"));
    const std::vector<std::string> lines = linesOf(readFile(folder / "ITEM.099"));
    const std::set<std::string> distinct(lines.begin(), lines.end());
    for (const std::string& line : removed_) EXPECT_EQ(distinct.count(line), 1u) << line;
    EXPECT_EQ(restart.state.index.recordCount(), static_cast<int>(kept_.size() / kRecordSize));
  }

  // The file operations of an uninterrupted run: the welcome screen's and
  // the purge's.
  int countOperations() const {
    const auto folder = freshClub("count");
    FaultyFiles files(folder.string());
    FolderKiosk k(folder, files);
    k.purge();
    EXPECT_EQ(readFile(folder / "ITEM.001"), kept_);
    EXPECT_TRUE(files.renamedUnflushed.empty()) << files.renamedUnflushed.front();
    return files.operations;
  }

  static constexpr const char* kEarlierPurge = "\"OLD\",\"01-01-1990\",\"GONE\",\"SAM\",9,\"*\",0,0\r\n";
  const std::filesystem::path root_ = testing::freshFolder();
  std::vector<GolferRecord> golfers_;
  std::string original_;
  std::string kept_;
  std::vector<std::string> removed_;
};

TEST_F(PurgeFaults, ACrashAfterAnyFileOperationLosesNoGolfer) {
  const int total = countOperations();
  ASSERT_GE(total, 8);
  for (int n = 1; n <= total; ++n) {
    const auto folder = freshClub("crash" + std::to_string(n));
    FaultyFiles files(folder.string());
    files.failAt = n;
    files.fault = FaultyFiles::Fault::crash;
    bool crashed = false;
    {
      FolderKiosk k(folder, files);
      try {
        k.purge();
      } catch (const SimulatedCrash&) {
        crashed = true;
      }
    }
    SCOPED_TRACE("crash at " + files.log.back());
    EXPECT_TRUE(crashed);
    expectNoGolferLost(folder);
    expectRestartFinishes(folder);
  }
}

TEST_F(PurgeFaults, ARefusedFileOperationStopsThePurgeAndIsTold) {
  const int total = countOperations();
  for (int n = 1; n <= total; ++n) {
    const auto folder = freshClub("refuse" + std::to_string(n));
    FaultyFiles files(folder.string());
    files.failAt = n;
    files.fault = FaultyFiles::Fault::refuse;
    FolderKiosk k(folder, files);
    k.purge();
    const std::string operation = files.log[static_cast<std::size_t>(n - 1)];
    SCOPED_TRACE("refused: " + operation);
    expectNoGolferLost(folder);
    const std::string data = readFile(folder / "ITEM.001");
    bool told = false;
    for (int r = 21; r <= 22; ++r) {
      if (k.pc.row(r).find("The purge was stopped and no golfer was removed") != std::string::npos ||
          k.pc.row(r).find("The purge is done, but ITEM.001 cannot be read") != std::string::npos) {
        told = true;
      }
    }
    if (n == 1) {
      // The welcome screen's open, before the purge: the purge itself then
      // runs to its end.
      EXPECT_EQ(data, kept_);
    } else {
      EXPECT_TRUE(told) << "no message for a refused " << operation;
      if (data == original_) {
        EXPECT_FALSE(k.pc.row(12).find("now contains") != std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder / "ITEM.002"));
      }
    }
    expectRestartFinishes(folder);
  }
}

// The disk fills while the removed golfers' lines go to ITEM.099: what got
// there is cut off again, as a failed append to ITEM.001 is, and no golfer
// is removed.
TEST_F(PurgeFaults, ADiskThatFillsDuringTheRemovedLinesLeavesNoTornLine) {
  int append = 0;
  {
    const auto folder = freshClub("count");
    FaultyFiles files(folder.string());
    FolderKiosk k(folder, files);
    k.purge();
    for (std::size_t i = 0; i < files.log.size(); ++i) {
      if (files.log[i] == "write ITEM.099") append = static_cast<int>(i + 1);
    }
  }
  ASSERT_GT(append, 0);
  const auto folder = freshClub("fill");
  FaultyFiles files(folder.string());
  files.failAt = append;
  files.fault = FaultyFiles::Fault::fill;
  FolderKiosk k(folder, files);
  k.purge();
  EXPECT_NE((k.pc.row(21) + k.pc.row(22)).find("The purge was stopped and no golfer was removed"), std::string::npos);
  EXPECT_EQ(readFile(folder / "ITEM.099"), kEarlierPurge);
  EXPECT_EQ(readFile(folder / "ITEM.001"), original_);
  expectRestartFinishes(folder);
  EXPECT_EQ(linesOf(readFile(folder / "ITEM.099")).size(), 1 + removed_.size());
}

// The kept golfers go to ITEM.002 a block at a time: a crash at any of
// those writes, with half of its block on the disk, or a refused one loses
// nobody, and the next purge ends as an uninterrupted one would.
TEST_F(PurgeFaults, AStopAtAnyBlockWriteLosesNoGolfer) {
  useManyGolfers(4600);
  std::vector<int> writes;
  {
    const auto folder = freshClub("count");
    FaultyFiles files(folder.string());
    FolderKiosk k(folder, files);
    k.purge();
    ASSERT_EQ(readFile(folder / "ITEM.001"), kept_);
    for (std::size_t i = 0; i < files.log.size(); ++i) {
      if (files.log[i] == "write ITEM.002") writes.push_back(static_cast<int>(i + 1));
    }
  }
  ASSERT_GE(writes.size(), 3u) << "the kept golfers fill fewer than three blocks";
  for (const auto fault : {FaultyFiles::Fault::crash, FaultyFiles::Fault::refuse}) {
    for (std::size_t w = 0; w < writes.size(); ++w) {
      const bool crash = fault == FaultyFiles::Fault::crash;
      SCOPED_TRACE(std::string(crash ? "crash" : "refusal") + " at block write " + std::to_string(w + 1));
      const auto folder = freshClub(std::string(crash ? "crash" : "refuse") + std::to_string(w + 1));
      FaultyFiles files(folder.string());
      files.failAt = writes[w];
      files.fault = fault;
      {
        FolderKiosk k(folder, files);
        try {
          k.purge();
          EXPECT_FALSE(crash);
          EXPECT_NE((k.pc.row(21) + k.pc.row(22)).find("The purge was stopped and no golfer was removed"),
                    std::string::npos);
        } catch (const SimulatedCrash&) {
          EXPECT_TRUE(crash);
        }
      }
      EXPECT_EQ(readFile(folder / "ITEM.001"), original_);
      expectNoGolferLost(folder);
      expectRestartFinishes(folder);
    }
  }
}

// With today's rules the golfers' HANDICAP.001 goes through the purge
// beside ITEM.001: whatever the stop, each kept golfer's stored state still
// counts beside its record, and a removed golfer's entry counts for nobody,
// not even for a golfer registered later with its password and card.
TEST_F(PurgeFaults, TheHandicapFileStaysWithItsGolfersAtAnyStop) {
  HandicapEntries entries;
  std::map<std::string, world::Golfer> states;
  for (const GolferRecord& g : golfers_) {
    world::Golfer state;
    world::Round r;
    r.date = *world::parseDay("2026-06-01");
    r.score = g.score(1);
    r.ratingTenths = 703;
    r.slope = static_cast<std::int16_t>(120 + g.cardNumber);
    r.tee = "WHITE";
    world::post(state, r);
    putGolfer(entries, nullptr, g, state);
    states[g.password.trimmed()] = state;
  }
  const std::string handicapFile = encodeHandicapFile(entries);
  const auto expectStatesKept = [&](const std::filesystem::path& folder) {
    platform::PosixFileSystem files(folder.string());
    const auto loaded = loadHandicapFile(files);
    ASSERT_TRUE(loaded) << loaded.why();
    const std::string data = readFile(folder / "ITEM.001");
    for (std::size_t at = 0; at + kRecordSize <= data.size(); at += kRecordSize) {
      const GolferRecord g = decodeRecord(std::span<const char, kRecordSize>(data.data() + at, kRecordSize));
      const world::Golfer* stored = storedGolfer(*loaded, g);
      ASSERT_NE(stored, nullptr) << g.password.trimmed();
      EXPECT_EQ(*stored, states[g.password.trimmed()]);
    }
    // A golfer registered after the purge with a removed one's password and
    // card number starts with nothing.
    GolferRecord newcomer = golfer("B2", "NEWCOMER");
    newcomer.cardNumber = golfers_[4].cardNumber;
    EXPECT_EQ(storedGolfer(*loaded, newcomer), nullptr);
  };
  const int total = [&] {
    const auto folder = freshClub("count");
    writeFile(folder / "HANDICAP.001", handicapFile);
    FaultyFiles files(folder.string());
    FolderKiosk k(folder, files);
    k.purge();
    EXPECT_EQ(readFile(folder / "ITEM.001"), kept_);
    platform::PosixFileSystem posix(folder.string());
    const auto after = loadHandicapFile(posix);
    EXPECT_TRUE(after && after->size() == 3u) << "the removed golfers' entries are gone";
    return files.operations;
  }();
  for (const auto fault : {FaultyFiles::Fault::crash, FaultyFiles::Fault::refuse}) {
    for (int n = 1; n <= total; ++n) {
      const auto folder =
          freshClub(std::string(fault == FaultyFiles::Fault::crash ? "hcrash" : "hrefuse") + std::to_string(n));
      writeFile(folder / "HANDICAP.001", handicapFile);
      FaultyFiles files(folder.string());
      files.failAt = n;
      files.fault = fault;
      {
        FolderKiosk k(folder, files);
        try {
          k.purge();
        } catch (const SimulatedCrash&) {
        }
      }
      SCOPED_TRACE("stopped at " + files.log[static_cast<std::size_t>(n - 1)]);
      expectNoGolferLost(folder);
      expectStatesKept(folder);
      expectRestartFinishes(folder);
      expectStatesKept(folder);
    }
  }
}

}  // namespace
}  // namespace kiosk
