// The print-outs of a club that keeps today's handicap rules: the list's
// HDCP column holds the index, the card shows "Handicap Index" and a course
// handicap for each tee, the record lists the differentials with the
// counting ones marked.
#include <gtest/gtest.h>

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/handicap_club.h"
#include "platform/posix/posix_files.h"
#include "tests/support/kiosk/printing/print_fixture.h"

namespace kiosk {
namespace {

using testing::KioskFixture;

// The club's three golfers with their classic scores taken under today's
// rules at the WHITE tee (slope 113). ZED9's differentials are 14.7, 18.5
// and 18.2: the lowest less 2.0 is an index of 12.7, and WHITE's course
// handicap 12.7 + (71.0 - 72) = 11.7 gives 12, RED's 12.7 x 130 / 113 +
// (69.5 - 70) = 14.1 gives 14.
void openWorldClub(KioskFixture& k) {
  k.writeGolfers(testing::clubGolfers());
  platform::PosixFileSystem files(k.folder.string());
  ClubHandicap club;
  club.tees.push_back(Tee{"WHITE", 72, 710, 113, std::nullopt, std::nullopt});
  club.tees.push_back(Tee{"RED", 70, 695, 130, std::nullopt, std::nullopt});
  ASSERT_TRUE(saveClubHandicap(files, club));
  ASSERT_TRUE(switchRules(files, HandicapRules::world, false, *world::parseDay("1999-12-31")));
  ASSERT_EQ(refreshIndex(k.state).why(), "");
}

TEST(WorldPrintOuts, TheListsHdcpColumnHoldsTheIndex) {
  KioskFixture k;
  openWorldClub(k);
  k.pc.type("3");
  ASSERT_TRUE(testing::runScreen(k, printGolferList));
  const std::string text = testing::visible(k.pc.printer.bytes);
  EXPECT_NE(text.find("O'BRIEN"), std::string::npos);
  // ZED9's line: the index in the "##.##" column at 68.
  const std::size_t line = k.pc.printer.bytes.find("O'BRIEN");
  const std::string zed = k.pc.printer.bytes.substr(line, k.pc.printer.bytes.find("\r\n", line) - line);
  EXPECT_EQ(zed.substr(67, 5), "12.70") << zed;
}

TEST(WorldPrintOuts, TheCardShowsTheIndexAndTheCourseHandicaps) {
  KioskFixture k;
  openWorldClub(k);
  k.pc.enter();
  ASSERT_TRUE(testing::runScreen(k, printHandicapCards));
  const std::string& bytes = k.pc.printer.bytes;
  EXPECT_NE(bytes.find("\x1bGWORLD  HANDICAP  SYSTEM\x1bH"), std::string::npos);
  EXPECT_NE(bytes.find("\x1bW1Handicap Index: \x1bW012.7\r\n"), std::string::npos) << testing::visible(bytes);
  EXPECT_NE(bytes.find("   Course Handicap:  WHITE 12  RED 14\r\n"), std::string::npos) << testing::visible(bytes);
  EXPECT_EQ(bytes.find("U.S.G.A."), std::string::npos);
  // ACE has no scores: no index yet, and no course handicaps.
  EXPECT_NE(bytes.find("\x1bW1Handicap Index: \x1bW0none\r\n"), std::string::npos);
}

TEST(WorldPrintOuts, TheRecordListsTheDifferentialsWithTheCountingOnesMarked) {
  KioskFixture k;
  openWorldClub(k);
  const GolferRecord zed = testing::storedGolfer(k, "ZED9");
  k.pc.type("1");
  ASSERT_TRUE(testing::runScreen(k, [&](KioskState& state) { printGolferRecord(state, zed); }));
  const std::string& bytes = k.pc.printer.bytes;
  EXPECT_NE(bytes.find(" Handicap Index  : 12.7"), std::string::npos) << testing::visible(bytes);
  // Newest first: 85 on 70.3 is 14.7, the one that counts; scores taken
  // from the classic record name no tee.
  EXPECT_NE(bytes.find("  1 1999-12-31  14.7* "), std::string::npos) << testing::visible(bytes);
  EXPECT_NE(bytes.find("  2 1999-12-31  18.5  "), std::string::npos);
  EXPECT_NE(bytes.find("  3 1999-12-31  18.2  "), std::string::npos);
  EXPECT_NE(bytes.find("* counts for the Handicap Index"), std::string::npos);
  EXPECT_NE(bytes.find("Course Handicap:  WHITE 12  RED 14"), std::string::npos);
}

}  // namespace
}  // namespace kiosk
