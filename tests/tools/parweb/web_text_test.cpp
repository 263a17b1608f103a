// The readers of outside bytes: percent-decoding, forms, cookies, Host and
// the request path.
#include "tools/parweb/web_text.h"

#include <gtest/gtest.h>

namespace {

using parweb::cleanPath;
using parweb::cookieValue;
using parweb::hostAllowed;
using parweb::parseForm;
using parweb::percentDecode;

// The second argument decides whether a plus becomes a space, as in form data; without it the plus
// stays.
TEST(PercentDecode, DecodesAndRefusesMalformedEscapes) {
  EXPECT_EQ(percentDecode("O%27NEIL+PAT", true), "O'NEIL PAT");
  EXPECT_EQ(percentDecode("a+b", false), "a+b");
  EXPECT_EQ(percentDecode("%e2%82%ac", false), "\xe2\x82\xac");
  // Escapes cut short or without hex digits give no value at all rather than a partial text. "%00"
  // is well formed but would decode to a NUL byte, so it is refused too.
  for (const char* bad : {"%", "%4", "%zz", "abc%", "%00", "a%0"}) EXPECT_FALSE(percentDecode(bad, true)) << bad;
}

TEST(ParseForm, FieldsInOrderBoundedAndStrict) {
  // The empty piece between the two ampersands adds no field, while "x=" counts as one with an
  // empty value, which makes three.
  const auto form = parseForm("card=2&password=BIRDIE&&x=");
  ASSERT_TRUE(form);
  ASSERT_EQ(form->size(), 3U);
  EXPECT_EQ(parweb::formValue(*form, "card"), "2");
  EXPECT_EQ(parweb::formValue(*form, "password"), "BIRDIE");
  EXPECT_EQ(parweb::formValue(*form, "x"), "");
  // A field that was not sent gives nothing, unlike x above, which was sent empty.
  EXPECT_FALSE(parweb::formValue(*form, "y"));
  EXPECT_FALSE(parseForm("a=%zz"));
  std::string many;
  // Each pass adds four characters, one field and its separator. Seventeen fields are one too
  // many, and substr(4) drops the first to leave 16. Repeated names count separately.
  for (int i = 0; i < 17; ++i) many += "f=1&";
  EXPECT_FALSE(parseForm(many));
  EXPECT_TRUE(parseForm(many.substr(4)));  // 16 fields
}

TEST(CookieValue, FindsTheNamedCookieAmongOthers) {
  EXPECT_EQ(cookieValue("a=1; parweb_session=abc; b=2", "parweb_session"), "abc");
  EXPECT_EQ(cookieValue("parweb_session=\"q\"", "parweb_session"), "q");
  // The name must match whole: x_parweb_session ends in it and is passed over. Spaces around the
  // value are trimmed.
  EXPECT_EQ(cookieValue(" x_parweb_session=1;parweb_session= z ", "parweb_session"), "z");
  EXPECT_FALSE(cookieValue("parweb_sessionx=1; junk", "parweb_session"));
  EXPECT_FALSE(cookieValue("", "parweb_session"));
}

TEST(HostAllowed, AddressesLocalhostAndGivenNamesOnly) {
  const std::vector<std::string> names = {"golf.example"};
  // The port may be left out, and letter case does not matter.
  for (const char* good : {"127.0.0.1:8080", "127.0.0.1", "[::1]:8080", "[::1]", "localhost:8080", "LOCALHOST",
                           "golf.example", "Golf.Example:443", "192.168.1.20:8080"}) {
    EXPECT_TRUE(hostAllowed(good, names)) << good;
  }
  // A given name must match to its end, so golf.example.evil fails, and a port must be a whole
  // number from 1 to 65535.
  for (const char* bad : {"", "evil.example", "evil.example:8080", "golf.example.evil:80", "127.0.0.1:0",
                          "127.0.0.1:99999", "[::1", "[zz]:80", "localhost:", "127.0.0.1:80x", "a b"}) {
    EXPECT_FALSE(hostAllowed(bad, names)) << bad;
  }
}

TEST(CleanPath, RefusesTraversalInEveryEncoding) {
  EXPECT_EQ(cleanPath("/"), "/");
  EXPECT_EQ(cleanPath("/api/board"), "/api/board");
  EXPECT_EQ(cleanPath("/me%2Fx"), "/me/x");
  // "/%252e%252e/x" decodes once to "/%2e%2e/x", which a second decoding would turn into a climb,
  // so it is refused as well.
  for (const char* bad : {"", "me", "/..", "/../ITEM.001", "/a/../b", "/%2e%2e/ITEM.001", "/%2E%2e%2fx", "/.", "/a/./b",
                          "/%252e%252e/x", "/a\\..\\b", "/a%5c..", "/%00", "/a%0d%0aSet-Cookie:x", "/%"}) {
    EXPECT_FALSE(cleanPath(bad)) << bad;
  }
  EXPECT_FALSE(cleanPath("/" + std::string(2000, 'a')));
}

TEST(Escapes, HtmlAndJsonCarryNoMarkup) {
  EXPECT_EQ(parweb::htmlEscape("<a href=\"x\">O'N & co</a>"), "&lt;a href=&quot;x&quot;&gt;O&#39;N &amp; co&lt;/a&gt;");
  EXPECT_EQ(parweb::jsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
  // The backslash is escaped too, so that a typed "\x0D" cannot pass for an escaped carriage
  // return.
  EXPECT_EQ(parweb::forLog("ok\r\nx\\"), "ok\\x0D\\x0Ax\\x5C");
}

}  // namespace
