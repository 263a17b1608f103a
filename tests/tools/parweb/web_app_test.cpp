// The web server's answers without a socket: the board, signing in, the
// limits and sessions, and the refusals, over a club view built from
// golfer records as the kiosk stores them.
#include "tools/parweb/web_app.h"

#include <gtest/gtest.h>

#include "kiosk/data/handicap.h"
#include "tools/parweb/pages.h"

namespace {

using parweb::Request;
using parweb::Response;

// Test golfers are made here as kiosk records, club() encodes them to the bytes of a golfer file
// and builds a view from these, and the fixture hands that view to a WebApp. Requests then go
// straight into handle() with a clock, a peer address and session tokens that the test controls,
// so locks and time limits are tried without waiting. The last test leaves the app out and checks
// the figures worked out from a view.
kiosk::GolferRecord golfer(const char* last, const char* first, const char* password, int card, int scores) {
  kiosk::GolferRecord r;
  r.lastName.set(last);
  r.firstName.set(first);
  r.password.set(password);
  r.cardNumber = static_cast<std::int16_t>(card);
  r.startDate.set("07-04-1990");
  kiosk::ScoreTable table;
  // The k-th newest score is 80 + k, so slot 1 holds 81. At most 20 are filled however many the
  // golfer has; a golfer with 25 scores has 20 in the table and 25 as the total.
  for (int k = 1; k <= std::min(scores, 20); ++k) {
    table.score(k) = static_cast<std::int16_t>(80 + k);
    table.rating(k) = kiosk::Float32::of(70.5F);
  }
  kiosk::storeScoreTable(table, r);
  r.totalScores = static_cast<std::int16_t>(scores);
  // A golfer without scores gets 0 and computeHandicap is not called.
  r.handicap = kiosk::Float32::of(scores > 0 ? kiosk::computeHandicap(table, r.totalScores) : 0.0F);
  return r;
}

// Goes through the encoded form and not straight from the records, so the view is built from bytes
// as it would be from the file. The brackets in the club's name are there to show whether pages
// escape it.
std::shared_ptr<const parweb::ClubView> club(const std::vector<kiosk::GolferRecord>& golfers,
                                             const kiosk::UnlistedCards& unlisted = {}) {
  std::string bytes;
  for (const auto& g : golfers) {
    const kiosk::RecordBytes r = kiosk::encodeRecord(g);
    bytes.append(r.begin(), r.end());
  }
  return std::make_shared<parweb::ClubView>(parweb::buildClubView(bytes, "HERON <CREEK>", "LAKESIDE", unlisted));
}

// Gives the first header of exactly this name. A missing header and an empty one both come back as
// "".
std::string headerOf(const Response& r, const std::string& name) {
  for (const auto& [key, value] : r.headers) {
    if (key == name) return value;
  }
  return "";
}

class WebAppTest : public ::testing::Test {
 protected:
  void SetUp() override { useClub(club(standard())); }

  // Tests rely on these places and cards: O'NEIL is at index 1 with card 3, the marked golfer has
  // card 4, the one with markup as a name has card 5 and no scores, and HIDDEN has card 6, which
  // is unlisted only where a test says so.
  static std::vector<kiosk::GolferRecord> standard() {
    auto marked = golfer("GONE", "GUS", "GONE1", 4, 3);
    marked.deleteMark.set("*");
    return {golfer("SMITH", "ANN", "ACE", 2, 12), golfer("O'NEIL", "PAT", "BIRDIE", 3, 25), marked,
            golfer("<SCRIPT>", "X", "XSS", 5, 0), golfer("HIDDEN", "HAL", "HID", 6, 2)};
  }
  // Starts a new WebApp, so a test that calls it again goes on without the earlier app. The view
  // is fetched through view_ at each call, so assigning view_ alone changes the club under an app
  // that is running. The token count goes on across apps.
  void useClub(std::shared_ptr<const parweb::ClubView> view, const parweb::WebOptions& options = {}) {
    view_ = std::move(view);
    app_ = std::make_unique<parweb::WebApp>(
        options, [this] { return view_; }, [this] { return "token" + std::to_string(++tokens_); });
  }
  Response get(const std::string& target, const std::string& cookie = "") {
    Request r;
    r.method = "GET";
    // "/?page=9" becomes the path "/" and the query "page=9". Without a question mark the whole
    // target is the path.
    const std::size_t q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos) r.query = target.substr(q + 1);
    r.host = "127.0.0.1:8080";
    r.cookie = cookie;
    r.peer = peer_;
    return app_->handle(r, now_);
  }
  Response signIn(const std::string& body) {
    Request r;
    r.method = "POST";
    r.path = "/signin";
    r.host = "127.0.0.1:8080";
    r.contentType = "application/x-www-form-urlencoded";
    r.body = body;
    r.peer = peer_;
    return app_->handle(r, now_);
  }
  // The cookie a successful sign-in sets, as a Cookie header.
  std::string signedInCookie(const std::string& body) {
    const Response r = signIn(body);
    EXPECT_EQ(r.status, 303);
    const std::string set = headerOf(r, "Set-Cookie");
    // Keeps the part before the first semicolon, such as parweb_session=token1, since a browser
    // sends back the name and value without the attributes.
    return set.substr(0, set.find(';'));
  }

  std::shared_ptr<const parweb::ClubView> view_;
  std::unique_ptr<parweb::WebApp> app_;
  int tokens_ = 0;
  // Time in seconds, moved only by the tests, which is how minutes of idling pass at once.
  std::int64_t now_ = 1'000'000;
  std::string peer_ = "192.0.2.7";
};

TEST_F(WebAppTest, BoardListsGolfersByLastNameWithoutTheMarkedOrUnlisted) {
  useClub(club(standard(), {6}));
  const Response r = get("/");
  ASSERT_EQ(r.status, 200);
  // O'NEIL is stored after SMITH, so this order can come only from sorting. Should O'NEIL be
  // missing, find gives npos, the largest value, and the check fails too.
  EXPECT_LT(r.body.find("O&#39;NEIL, PAT"), r.body.find("SMITH, ANN"));
  EXPECT_NE(r.body.find("&lt;SCRIPT&gt;"), std::string::npos);
  EXPECT_EQ(r.body.find("<SCRIPT>"), std::string::npos);
  EXPECT_NE(r.body.find("HERON &lt;CREEK&gt;"), std::string::npos);
  EXPECT_EQ(r.body.find("GONE"), std::string::npos);
  EXPECT_EQ(r.body.find("HIDDEN"), std::string::npos);
  // Five golfers less the marked one and the unlisted one.
  EXPECT_NE(r.body.find("3 golfers"), std::string::npos);
  for (const char* password : {"ACE", "BIRDIE", "XSS"}) EXPECT_EQ(r.body.find(password), std::string::npos);
  const Response json = get("/api/board");
  EXPECT_EQ(json.contentType, "application/json");
  // In JSON the apostrophe stands as it is; only the HTML page writes it as an entity.
  EXPECT_NE(json.body.find("\"lastName\":\"O'NEIL\",\"firstName\":\"PAT\",\"handicap\":"), std::string::npos);
  EXPECT_EQ(json.body.find("HIDDEN"), std::string::npos);
}

TEST_F(WebAppTest, SearchAndPages) {
  std::vector<kiosk::GolferRecord> many;
  many.reserve(120);
  // The numbers all have four digits, so sorting by name gives the order of the numbers and
  // NAME1119 is the last of all.
  for (int i = 0; i < 120; ++i) many.push_back(golfer(("NAME" + std::to_string(1000 + i)).c_str(), "A", "P", i + 2, 1));
  useClub(club(many));
  EXPECT_NE(get("/").body.find("120 golfers \u00b7 page 1 of 3"), std::string::npos);
  const Response last = get("/?page=9");  // past the end: the last page
  EXPECT_NE(last.body.find("page 3 of 3"), std::string::npos);
  EXPECT_NE(last.body.find("NAME1119"), std::string::npos);
  // Matches NAME1050 to NAME1059, ten golfers, and shows that case does not matter.
  const Response found = get("/?q=name105");
  EXPECT_NE(found.body.find("10 golfers found"), std::string::npos);
  EXPECT_NE(found.body.find("value=\"name105\""), std::string::npos);
  // The search text decodes to a quote and a bracket that would close the value attribute and open
  // a script tag if the page wrote them back unescaped.
  EXPECT_NE(get("/?q=%22%3E%3Cscript%3E").body.find("value=\"&quot;&gt;&lt;script&gt;\""), std::string::npos);
  EXPECT_NE(get("/?page=-4").body.find("page 1 of 3"), std::string::npos);
  const Response screen = get("/screen?page=7");  // 18 rows a page: 7 pages, the last one turns to the first
  EXPECT_NE(screen.body.find("url=/screen?page=1\""), std::string::npos);
}

TEST_F(WebAppTest, SignInGivesAStrictCookieAndTheOwnPage) {
  // The password is stored as BIRDIE, so small letters are accepted.
  const Response r = signIn("card=3&password=birdie");
  ASSERT_EQ(r.status, 303);
  EXPECT_EQ(headerOf(r, "Location"), "/me");
  EXPECT_EQ(headerOf(r, "Set-Cookie"), "parweb_session=token1; Path=/; HttpOnly; SameSite=Strict");
  const Response own = get("/me", "parweb_session=token1");
  ASSERT_EQ(own.status, 200);
  EXPECT_NE(own.body.find("O&#39;NEIL, PAT"), std::string::npos);
  EXPECT_NE(own.body.find("<svg class=\"chart\""), std::string::npos);
  EXPECT_EQ(own.body.find("BIRDIE"), std::string::npos);
  EXPECT_EQ(headerOf(own, "Cache-Control"), "no-store");
  const Response json = get("/api/me", "parweb_session=token1");
  EXPECT_NE(json.body.find("\"card\":3,"), std::string::npos);
  EXPECT_NE(json.body.find("\"totalScores\":25"), std::string::npos);
  EXPECT_EQ(json.body.find("BIRDIE"), std::string::npos);
  // Under TLS the cookie is Secure.
  parweb::WebOptions tls;
  tls.tls = true;
  useClub(club(standard()), tls);
  EXPECT_NE(headerOf(signIn("card=3&password=BIRDIE"), "Set-Cookie").find("; Secure"), std::string::npos);
}

// The three bodies must be equal to the byte, otherwise the answer would tell which cards exist.
TEST_F(WebAppTest, UnknownCardAndWrongPasswordGetTheSameAnswer) {
  const Response wrong = signIn("card=3&password=PAR");
  const Response unknown = signIn("card=999&password=PAR");
  const Response nonsense = signIn("card=x1&password=");
  EXPECT_EQ(wrong.status, 200);
  EXPECT_EQ(wrong.body, unknown.body);
  EXPECT_EQ(wrong.body, nonsense.body);
  EXPECT_EQ(headerOf(wrong, "Set-Cookie"), "");
  EXPECT_NE(wrong.body.find("do not match"), std::string::npos);
  // A null first argument must match nothing, not even an empty or blank password that could pass
  // for an unset one.
  EXPECT_FALSE(parweb::passwordMatches(nullptr, ""));
  EXPECT_FALSE(parweb::passwordMatches(nullptr, "        "));
}

TEST_F(WebAppTest, LockOutPerCardDoublesAndASuccessClearsIt) {
  // The third wrong password sets the lock, yet is itself still answered with 200; the refusal
  // starts with the next try.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(signIn("card=2&password=NO").status, 200);
  Response locked = signIn("card=2&password=ACE");  // the right one, refused while locked
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(headerOf(locked, "Retry-After"), "60");
  EXPECT_EQ(signIn("card=3&password=BIRDIE").status, 303);  // another card is not locked
  now_ += 61;
  // After the first lock has run out, one wrong password is enough to lock again, now for 120
  // seconds instead of 60.
  EXPECT_EQ(signIn("card=2&password=NO").status, 200);
  EXPECT_EQ(headerOf(signIn("card=2&password=ACE"), "Retry-After"), "120");
  now_ += 121;
  EXPECT_EQ(signIn("card=2&password=ACE").status, 303);
  // Without the clearing, this single wrong password would lock the card and the right one after
  // it would get 429. The five wrong tries of this test stay below the ten that lock an address.
  EXPECT_EQ(signIn("card=2&password=NO").status, 200);  // counting starts again
  EXPECT_EQ(signIn("card=2&password=ACE").status, 303);
}

TEST_F(WebAppTest, LockOutPerAddressAcrossCards) {
  // Ten cards with one wrong try each: no card comes near its own limit of three, so only the
  // address can be what is locked.
  for (int card = 100; card < 110; ++card) signIn("card=" + std::to_string(card) + "&password=X");
  EXPECT_EQ(signIn("card=3&password=BIRDIE").status, 429);
  peer_ = "192.0.2.8";
  EXPECT_EQ(signIn("card=3&password=BIRDIE").status, 303);
  // One IPv6 network counts as one address.
  EXPECT_EQ(parweb::addressKey("2001:db8:1:2:aaaa::1"), parweb::addressKey("2001:db8:1:2:bbbb::9"));
  // Only the fourth group differs here, so the first four groups are what marks a network. An IPv4
  // address in its IPv6 form is reduced to the plain one, so both forms count together.
  EXPECT_NE(parweb::addressKey("2001:db8:1:2::1"), parweb::addressKey("2001:db8:1:3::1"));
  EXPECT_EQ(parweb::addressKey("::ffff:192.0.2.7"), "192.0.2.7");
}

TEST_F(WebAppTest, SessionEndsAfterFifteenIdleMinutesOrAtSignOut) {
  const std::string cookie = signedInCookie("card=3&password=BIRDIE");
  // Twice 14 minutes is 28, past the limit of 15, so the second request succeeds only if the first
  // one renewed the session.
  now_ += std::int64_t{14} * 60;
  EXPECT_EQ(get("/me", cookie).status, 200);  // renews it
  now_ += std::int64_t{14} * 60;
  EXPECT_EQ(get("/me", cookie).status, 200);
  now_ += std::int64_t{15} * 60 + 1;
  EXPECT_EQ(get("/me", cookie).status, 303);
  // The page sends the visitor elsewhere with 303, while the API answers 401, which a program can
  // act on.
  EXPECT_EQ(get("/api/me", cookie).status, 401);
  const std::string again = signedInCookie("card=3&password=BIRDIE");
  Request out;
  out.method = "POST";
  out.path = "/signout";
  out.host = "localhost:8080";
  out.cookie = again;
  const Response r = app_->handle(out, now_);
  EXPECT_EQ(r.status, 303);
  EXPECT_NE(headerOf(r, "Set-Cookie").find("Max-Age=0"), std::string::npos);
  // The old cookie is sent again after signing out, so the session must have ended on the server
  // and not just in the browser.
  EXPECT_EQ(get("/me", again).status, 303);
  EXPECT_EQ(get("/me", "parweb_session=forged").status, 303);
}

TEST_F(WebAppTest, APasswordChangedAtTheKioskEndsTheSession) {
  const std::string cookie = signedInCookie("card=3&password=BIRDIE");
  auto changed = standard();
  changed[1].password.set("EAGLE");
  // Assigned directly and not through useClub(), which would start a new app and lose the session
  // for another reason than the password.
  view_ = club(changed);
  EXPECT_EQ(get("/me", cookie).status, 303);
}

TEST_F(WebAppTest, Refusals) {
  struct Case {
    const char* method;
    const char* path;
    const char* host;
    // Each row has one thing wrong. Dots that climb out of the path get 400 whether plain, encoded
    // once or encoded twice; a known path with the wrong method gets 405, an unknown path 404.
    int status;
  } cases[] = {
      {"GET", "/../ITEM.001", "127.0.0.1", 400},
      {"GET", "/%2e%2e/ITEM.001", "127.0.0.1", 400},
      {"GET", "/%252e%252e/x", "127.0.0.1", 400},
      {"GET", "/", "evil.example", 400},
      {"GET", "/", "", 400},
      {"DELETE", "/", "127.0.0.1", 405},
      {"POST", "/", "127.0.0.1", 405},
      {"POST", "/me", "127.0.0.1", 405},
      {"GET", "/ITEM.001", "127.0.0.1", 404},
      {"GET", "/nothing", "127.0.0.1", 404},
  };
  for (const Case& c : cases) {
    Request r;
    r.method = c.method;
    r.path = c.path;
    r.host = c.host;
    const Response answer = app_->handle(r, now_);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path << " " << c.host;
    // The protective headers have to be on refusals as well, not only on pages that succeed.
    EXPECT_EQ(headerOf(answer, "X-Frame-Options"), "DENY");
    EXPECT_EQ(headerOf(answer, "X-Content-Type-Options"), "nosniff");
    EXPECT_NE(headerOf(answer, "Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
  }
  Request big;
  big.method = "POST";
  big.path = "/signin";
  big.host = "127.0.0.1";
  big.bodyTooLarge = true;
  EXPECT_EQ(app_->handle(big, now_).status, 413);
  // Each request is copied from the last with its fault mended, so one new fault remains: first
  // the size, then the content type, then the origin.
  Request json = big;
  json.bodyTooLarge = false;
  json.contentType = "application/json";
  json.body = "{}";
  EXPECT_EQ(app_->handle(json, now_).status, 415);
  Request foreign = json;
  foreign.contentType = "application/x-www-form-urlencoded";
  foreign.origin = "http://evil.example";
  EXPECT_EQ(app_->handle(foreign, now_).status, 403);
  EXPECT_EQ(get("/?q=%zz").status, 400);
}

TEST_F(WebAppTest, NoBoardLeavesOnlyTheOwnPages) {
  parweb::WebOptions options;
  options.board = false;
  useClub(club(standard()), options);
  // With the board off, the start page leads elsewhere while the board's other paths do not exist
  // at all.
  EXPECT_EQ(get("/").status, 303);
  EXPECT_EQ(get("/api/board").status, 404);
  EXPECT_EQ(get("/screen").status, 404);
  EXPECT_EQ(get("/signin").status, 200);
  EXPECT_EQ(get("/signin").body.find("href=\"/\""), std::string::npos);
  EXPECT_EQ(get("/me", signedInCookie("card=2&password=ACE")).status, 200);
}

TEST(Standing, DifferentialsCountingOnesAndHistory) {
  // Twelve scores: 85 - 70.5 = 14.5 rounds to 14, and so on; the lowest ten count.
  kiosk::GolferRecord r;
  kiosk::ScoreTable table;
  // Newest first: 95 is the latest score and 91 at the end is the first one played.
  const int scores[12] = {95, 85, 90, 88, 84, 99, 86, 87, 89, 83, 92, 91};
  for (int k = 1; k <= 12; ++k) {
    // The ratings end in .5, which a float holds exactly, so each differential is a true half and
    // the rounding is really put to the test.
    table.score(k) = static_cast<std::int16_t>(scores[k - 1]);
    table.rating(k) = kiosk::Float32::of(70.5F);
  }
  kiosk::storeScoreTable(table, r);
  r.totalScores = 12;
  std::string bytes;
  const kiosk::RecordBytes encoded = kiosk::encodeRecord(r);
  bytes.assign(encoded.begin(), encoded.end());
  const parweb::ClubView view = parweb::buildClubView(bytes, "", "", {});
  const parweb::Standing s = parweb::standingOf(view, view.golfers[0]);
  ASSERT_EQ(s.lines.size(), 12U);
  EXPECT_EQ(s.lines[1].differential, 14);  // 14.5, halves to even
  EXPECT_EQ(s.lines[0].differential, 24);  // 24.5
  EXPECT_FALSE(s.lines[0].counting);       // 95 and 99: the two highest
  EXPECT_FALSE(s.lines[5].counting);
  EXPECT_EQ(std::count_if(s.lines.begin(), s.lines.end(), [](const auto& l) { return l.counting; }), 10);
  // One handicap for each score played, oldest first, so the front is the golfer after one round
  // and the back is the handicap of today.
  ASSERT_EQ(s.history.size(), 12U);
  // The first score alone: 91 - 70.5 = 20.5 gives 20, times 0.96.
  EXPECT_FLOAT_EQ(s.history.front(), 20 * 0.96F);
  EXPECT_FLOAT_EQ(s.history.back(), kiosk::computeHandicap(table, 12));
}

}  // namespace
