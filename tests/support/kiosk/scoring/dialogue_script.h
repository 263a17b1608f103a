// Key scripts and golfers for the tests of the record-change, score-entry
// and correction dialogues.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/kiosk/kiosk_fixture.h"

namespace kiosk::testing {

inline const platform::KeyEvent kManagerKeys = platform::keys::ctrlAlt('m');
inline const platform::KeyEvent kBackToWelcomeKeys =
    platform::keys::navigation(platform::keys::Nav::Del, platform::keys::kCtrl | platform::keys::kAlt, false);

// A typed line ended by Enter.
inline void line(KioskFixture& k, std::string_view text) {
  k.pc.type(text);
  k.pc.enter();
}

// A golfer's score slots from the most recent on, with the count of scores.
inline GolferRecord withScores(GolferRecord record, const std::vector<std::pair<std::int16_t, float>>& games) {
  int slot = 1;
  for (const auto& [score, rating] : games) {
    record.scores[static_cast<std::size_t>(slot - 1)] = score;
    record.ratings[static_cast<std::size_t>(slot - 1)] = Float32::of(rating);
    ++slot;
  }
  record.totalScores = static_cast<std::int16_t>(games.size());
  return record;
}

// From the welcome screen through the player's menu to the login of the
// record-change dialogue, and the login itself.
inline void playerChangesRecord(KioskFixture& k, std::string_view password) {
  k.pc.type("2");
  k.pc.type("2");
  line(k, password);
}

// What a dialogue holds in memory once a key script has run: the script
// run on a fresh kiosk, then the keys that save the record there, and
// record n of the data file read back.
template <typename Script, typename Save>
GolferRecord savedAfter(const Script& script, const Save& save, int n, ClubSettings settings = demoSettings()) {
  KioskFixture k(std::move(settings));
  script(k);
  save(k);
  k.run();
  return k.storedRecord(n);
}

// At the record-change dialogue's field menu: no field, then "S" at the
// save prompt.
inline void saveAtFieldMenu(KioskFixture& k) {
  k.pc.enter();
  k.pc.type("S");
}

// The bytes the data file holds for these golfers.
inline std::string fileOf(const std::vector<GolferRecord>& golfers) {
  std::string bytes;
  for (const GolferRecord& g : golfers) bytes += bytesOf(g);
  return bytes;
}

}  // namespace kiosk::testing
