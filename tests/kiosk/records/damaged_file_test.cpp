// A golfer file written by another tool or damaged on disk: any bytes in
// any field, floats of any bit pattern, a partial record at the end. Every
// screen that walks the golfers shows and uses them as stored, without a
// crash, a hang or undefined behaviour, and the purge loses no one.
#include <gtest/gtest.h>

#include <random>

#include "tests/support/kiosk/kiosk_fixture.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using testing::KioskFixture;

constexpr int kGolfers = 12;

std::string damagedFile() {
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes;
  for (int i = 0; i < kGolfers; ++i) {
    std::string record(kRecordSize, '\0');
    for (char& c : record) c = static_cast<char>(byte(random));
    // Unique passwords, so that each golfer is one entry of its own, and
    // every other golfer marked.
    record[0] = static_cast<char>('A' + i);
    if (i % 2) {
      record[50] = '*';
    } else if (record[50] == '*') {
      record[50] = '+';
    }
    bytes += record;
  }
  return bytes + std::string(100, '\x1b');  // and a partial record
}

TEST(DamagedGolferFile, EveryWalkOverTheGolfersCopes) {
  const std::string file = damagedFile();
  {
    SCOPED_TRACE("browse");
    KioskFixture k;
    k.writeFile("ITEM.001", file);
    k.pc.press(keys::ctrlAlt('m'));
    k.pc.type("2");
    for (int i = 0; i <= kGolfers; ++i) k.pc.press(keys::navigation(keys::Nav::PgDn));
    k.run();
    EXPECT_EQ(k.columnOf(4, " Record Number:  2 of  12 "), 28);
  }
  for (const char* choice : {"51", "54", "6\r"}) {
    SCOPED_TRACE(choice);
    KioskFixture k;
    k.writeFile("ITEM.001", file);
    k.pc.press(keys::ctrlAlt('m'));
    k.pc.type(choice);
    k.run();
    EXPECT_FALSE(k.pc.printer.bytes.empty());
    EXPECT_EQ(k.readFile("ITEM.001"), file);
  }
}

TEST(DamagedGolferFile, ThePurgeKeepsOrRemovesEveryGolfer) {
  KioskFixture k;
  const std::string file = damagedFile();
  k.writeFile("ITEM.001", file);
  k.pc.press(keys::ctrlAlt('m'));
  k.pc.type("8");
  k.pc.enter();
  k.run();
  const std::string kept = k.readFile("ITEM.001");
  ASSERT_EQ(kept.size() % kRecordSize, 0u);
  EXPECT_EQ(kept.size() / kRecordSize, static_cast<std::size_t>(kGolfers / 2));
  const std::string removed = k.readFile("ITEM.099");
  std::size_t lines = 0;
  for (std::size_t at = removed.find("\r\n"); at != std::string::npos; at = removed.find("\r\n", at + 2)) ++lines;
  // A removed line holds the stored bytes as they are, so a stored CR LF
  // could add a line end; the golfers are counted by their mark instead.
  EXPECT_GE(lines, static_cast<std::size_t>(kGolfers / 2));
  for (int i = 0; i < kGolfers / 2; ++i) EXPECT_FALSE(k.storedRecord(i + 1).marked());
}

}  // namespace
}  // namespace kiosk
