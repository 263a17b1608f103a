// A whole kiosk on a headless PC and a fresh club folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kiosk/navigation/kiosk_run.h"
#include "platform/headless/headless.h"

namespace kiosk::testing {

inline std::filesystem::path freshFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const auto folder = std::filesystem::temp_directory_path() / "pardesk-tests" / name;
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
      : folder(freshFolder()), pc(folder.string()), settings(std::move(s)), traps(kAccessScanCode),
        console(pc.machine()), state(console, settings, traps) {
    console.setSpecialKeys(&traps);
  }

  // Runs the kiosk until the key script is used up, the shutdown, or a
  // program start.
  RunEnd run() {
    try {
      return runKiosk(state);
    } catch (const platform::ScriptExhausted&) {
      return RunEnd{};
    } catch (const platform::ProgramStarted&) {
      return RunEnd{};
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

  std::filesystem::path folder;
  platform::HeadlessMachine pc;
  ClubSettings settings;
  TrapTable traps;
  Console console;
  KioskState state;
};

}  // namespace kiosk::testing
