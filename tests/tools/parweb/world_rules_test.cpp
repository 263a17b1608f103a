// The board and a golfer's page under today's rules: the Handicap Index,
// the course handicap from each tee, and the differentials with their days,
// the counting ones marked, from the rules module's own standing.
#include <gtest/gtest.h>

#include "tools/parweb/pages.h"

namespace {

using kiosk::world::Round;

// Builds a club of two golfers through the real record encoding, then posts the rounds to card 2
// alone. With eight rounds a week apart the days run from 2026-05-01 to 2026-06-19 (49 days
// later); a daysApart of 0 puts them all on the first day.
parweb::ClubView worldClub(int rounds, int daysApart = 7) {
  kiosk::GolferRecord r;
  r.lastName.set("O'NEIL");
  r.firstName.set("PAT");
  r.password.set("BIRDIE");
  r.cardNumber = 2;
  // A copy of the first golfer under another name and card. The tests rely on this one having no
  // rounds.
  kiosk::GolferRecord other = r;
  other.lastName.set("SMITH");
  other.cardNumber = 3;
  std::string bytes;
  for (const auto& g : {r, other}) {
    const kiosk::RecordBytes e = kiosk::encodeRecord(g);
    bytes.append(e.begin(), e.end());
  }
  parweb::ClubView club = parweb::buildClubView(bytes, "CLUB", "", {});
  kiosk::world::Golfer golfer;
  const kiosk::world::Day first = *kiosk::world::parseDay("2026-05-01");
  for (int i = 0; i < rounds; ++i) {
    Round round;
    round.date = first + i * daysApart;
    // The scores go up and down instead of rising steadily: eight rounds give 85, 90, 86, 91, 87,
    // 92, 88, 93.
    round.score = static_cast<std::int16_t>(85 + (i * 5) % 9);
    // Ratings are held in tenths, so 712 is the 71.2 the page shows.
    round.ratingTenths = 712;
    round.slope = 125;
    round.tee = "WHITE";
    kiosk::world::post(golfer, round);
  }
  // Card 3 is left out of the map, which leaves SMITH without an index for the board test.
  std::unordered_map<std::int16_t, kiosk::world::Golfer> golfers{{2, golfer}};
  // Each tee gives its name, par, rating in tenths and slope. WHITE has the rating and slope of
  // the posted rounds; RED has no rounds, yet gets a course handicap from the same index.
  parweb::applyWorldRules(club, {{"WHITE", 72, 712, 125}, {"RED", 72, 695, 118}}, golfers);
  return club;
}

TEST(WorldRules, BoardShowsTheIndexAndACourseHandicapPerTee) {
  const parweb::ClubView club = worldClub(8);
  // byCard gives a position in golfers, not the golfer; at() throws if the card is missing.
  const parweb::Golfer& pat = club.golfers[static_cast<std::size_t>(club.byCard.at(2))];
  ASSERT_TRUE(pat.indexTenths);
  const std::string index = parweb::tenthsText(*pat.indexTenths);
  // The expected numbers come from the rules module itself, so this test checks that the board
  // shows them, not that the rules work them out correctly. The arguments run slope, rating, par,
  // the reverse of the order in the tee list.
  const int white = kiosk::world::courseHandicap(*pat.indexTenths, 125, 712, 72);
  const int red = kiosk::world::courseHandicap(*pat.indexTenths, 118, 695, 72);
  const parweb::BoardPage page = parweb::boardPage(club, "", 1, 50);
  const std::string html = parweb::boardHtml(club, page, "");
  EXPECT_NE(html.find("<th scope=\"col\" class=\"num\">Index</th><th scope=\"col\">Course handicap</th>"),
            std::string::npos);
  EXPECT_NE(html.find("<td class=\"num\">" + index + "</td><td class=\"tees\"><span class=\"tee\">WHITE <b>" +
                      std::to_string(white) + "</b></span> <span class=\"tee\">RED <b>" + std::to_string(red) +
                      "</b></span> </td>"),
            std::string::npos);
  // No index yet: a dash, and no course handicaps.
  EXPECT_NE(html.find("SMITH, PAT</td><td class=\"num\">\u2013</td><td class=\"tees\">\u2013</td>"), std::string::npos);
  const std::string json = parweb::boardJson(club, page);
  EXPECT_NE(json.find("\"rules\":\"world\""), std::string::npos);
  // The index stands in the JSON as a bare number, without quotes. The text stops after the first
  // tee, so RED is not checked here.
  EXPECT_NE(json.find("\"index\":" + index +
                      ",\"courseHandicaps\":[{\"tee\":\"WHITE\",\"courseHandicap\":" + std::to_string(white) + "}"),
            std::string::npos);
}

TEST(WorldRules, OwnPageShowsDatedDifferentialsWithTheCountingOnesMarked) {
  const parweb::ClubView club = worldClub(8);
  const parweb::Golfer& pat = club.golfers[static_cast<std::size_t>(club.byCard.at(2))];
  const parweb::Standing standing = parweb::standingOf(club, pat);
  // The rules module's standing is worked out separately from the same golfer, to compare the
  // page's standing with it.
  const kiosk::world::Standing rules = kiosk::world::standingOf(*pat.world);
  ASSERT_EQ(standing.lines.size(), rules.differentials.size());
  EXPECT_EQ(standing.indexLabel, "Handicap Index");
  // Newest first, each as the rules module holds it.
  EXPECT_EQ(standing.lines.front().date, "2026-06-19");
  // The rules module keeps the oldest differential first and the page shows the newest first, so
  // the front of one is matched with the back of the other.
  EXPECT_EQ(standing.lines.front().differentialText, parweb::tenthsText(rules.differentials.back().adjusted));
  const auto counting = std::count_if(standing.lines.begin(), standing.lines.end(), [](auto& l) { return l.counting; });
  EXPECT_EQ(counting, kiosk::world::countingDifferentials(8));
  EXPECT_EQ(standing.history.size(), pat.world->history.size());
  const std::string html = parweb::ownPageHtml(club, pat, false);
  EXPECT_NE(html.find("<dt>Handicap Index</dt>"), std::string::npos);
  EXPECT_NE(html.find("<dt>Course handicap, WHITE</dt>"), std::string::npos);
  // The row of the oldest round (i = 0): score 85, rating 712 shown as 71.2, slope 125.
  EXPECT_NE(html.find("<td>2026-05-01</td><td class=\"num\">85</td><td class=\"num\">71.2</td><td class=\"num "
                      "slope-column\">125</td>"),
            std::string::npos);
  EXPECT_NE(html.find("Handicap Index after each of the last " + std::to_string(standing.history.size()) +
                      " days of play"),
            std::string::npos);
  const std::string json = parweb::ownJson(club, pat);
  EXPECT_NE(json.find("\"date\":\"2026-06-19\",\"slope\":125,"), std::string::npos);
}

// Eight rounds on a single day leave one entry in the history, and the chart needs a second day.
TEST(WorldRules, ScoresOfOneDayAreOneRevisionAndNoChartYet) {
  const parweb::ClubView club = worldClub(8, 0);
  const parweb::Golfer& pat = club.golfers[static_cast<std::size_t>(club.byCard.at(2))];
  EXPECT_EQ(parweb::standingOf(club, pat).history.size(), 1u);
  const std::string html = parweb::ownPageHtml(club, pat, false);
  EXPECT_NE(html.find("The chart starts when the scores of a second day have revised the index."), std::string::npos);
  // The text must speak of days, not scores: eight scores are already posted here.
  EXPECT_EQ(html.find("second score"), std::string::npos);
}

}  // namespace
