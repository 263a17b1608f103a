// A whole kiosk on a headless PC and a fresh club folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>
#include <string>

#include "kiosk/navigation/kiosk_run.h"
#include "tests/support/kiosk/data/record_files.h"
#include "platform/headless/headless.h"

namespace kiosk::testing {

// The folder of this test process's club folders: made afresh for each
// run, so that suites can run at the same time, and removed at the end.
inline const std::filesystem::path& testRoot() {
  struct Root {
    Root() {
      std::string pattern = (std::filesystem::temp_directory_path() / "pardesk-tests-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create the test folder " << pattern;
      path = pattern;
    }
    ~Root() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
  };
  static const Root root;
  return root.path;
}

// An empty club folder named after the test running.
inline std::filesystem::path freshFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  auto folder = testRoot() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

inline ClubSettings demoSettings() {
  ClubSettings s;
  s.clubName = "Green Valley Golf Club";
  s.clubLine2 = "Members and guests welcome";
  s.defaultRating = "70.5";
  s.printerAttached = 'Y';
  s.nineHoleCourse = "18";
  return s;
}

inline constexpr std::uint8_t kAccessScanCode = 50;  // M

struct KioskFixture {
  explicit KioskFixture(ClubSettings s = demoSettings())
      : folder(freshFolder()),
        pc(folder.string()),
        files(folder.string()),
        machine{pc.screen, pc.keyboard, pc.clock, pc.sound, files, pc.printer, pc.programs},
        settings(std::move(s)),
        traps(kAccessScanCode),
        console(machine),
        state(console, settings, traps) {
    console.setSpecialKeys(&traps);
  }

  // Runs the kiosk until the key script is used up, the shutdown, or a
  // program start.
  // How the run ended (the shutdown, or the failure of a hand-over), or
  // nothing when the script ran out or a program was started.
  std::optional<platform::Status> run() {
    try {
      return runKiosk(state);
    } catch (const platform::ScriptExhausted&) {
      return std::nullopt;
    } catch (const platform::ProgramStarted&) {
      return std::nullopt;
    }
  }

  std::string row(int r) const { return pc.row(r); }
  // The text of a row from a column on, trailing blanks dropped.
  std::string text(int r, int column = 1) const {
    std::string t = pc.row(r).substr(static_cast<std::size_t>(column - 1));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  int columnOf(int r, const std::string& needle) const {
    const auto at = pc.row(r).find(needle);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  }

  // Raw access to the club folder's files.
  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string readFile(const std::string& name) const {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A data file of these golfers, in this order.
  void writeGolfers(const std::vector<GolferRecord>& golfers) const {
    std::string bytes;
    for (const GolferRecord& g : golfers) bytes += bytesOf(g);
    writeFile("ITEM.001", bytes);
  }
  GolferRecord storedRecord(int n) const {
    const std::string bytes = readFile("ITEM.001");
    const auto offset = static_cast<std::size_t>(n - 1) * kRecordSize;
    EXPECT_GE(bytes.size(), offset + kRecordSize);
    RecordBytes raw{};
    if (bytes.size() >= offset + kRecordSize)
      std::copy_n(bytes.begin() + static_cast<long>(offset), kRecordSize, raw.begin());
    return decodeRecord(raw);
  }
  bool screenShows(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      if (pc.row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::filesystem::path folder;
  platform::HeadlessMachine pc;
  ProbedFiles files;
  platform::Machine machine;
  ClubSettings settings;
  TrapTable traps;
  Console console;
  KioskState state;
};

}  // namespace kiosk::testing
