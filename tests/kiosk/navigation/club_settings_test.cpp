/*
 * Exercises decodeSettings and encodeSettings on byte strings in memory, with no kiosk and no
 * file. The helpers build the stored form by hand, so the decoding tests do not depend on the
 * encoder; the last test then runs the two back to back. Each result carries either a value or an
 * error text, and the refusals are told apart by a fragment of that text.
 */
#include "kiosk/navigation/club_settings.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

// A field stored with the settings offset.
std::string stored(std::string_view plain) {
  std::string out;
  for (char c : plain) out.push_back(static_cast<char>(static_cast<unsigned char>(c) + settingsOffset));
  // Adding to the unsigned code keeps characters from 128 up from counting as negative; the sum is
  // then cut to one byte.
  return out;
}

// With the offset taken off, true is -1 and false is 0.
const std::string kTrue(1, static_cast<char>(settingsOffset - 1));
const std::string kFalse(1, static_cast<char>(settingsOffset));

// The two next-program flags go in as given, already in stored form, while the other fields pass
// through stored().
std::string group(std::string_view name = "Elm Park", std::string_view printer = "Y", const std::string& next1 = kFalse,
                  const std::string& next2 = kFalse, std::string_view holes = "18") {
  return stored(name) + "," + stored("Since 1921") + "," + stored("70.5") + "," + stored(printer) + "," + next1 + "," +
         next2 + "," + stored(holes) + "\r\n";
}

TEST(ClubSettings, DecodesTheLastGroup) {
  const SettingsResult one = decodeSettings(group());
  ASSERT_TRUE(one.settings) << one.error;
  EXPECT_EQ(one.settings->clubName, "Elm Park");
  EXPECT_EQ(one.settings->clubLine2, "Since 1921");
  EXPECT_EQ(one.settings->defaultRating, "70.5");
  EXPECT_EQ(one.settings->printerAttached, 'Y');
  EXPECT_FALSE(one.settings->runNext1);
  EXPECT_EQ(one.settings->nineHoleCourse, "18");

  // Name, printer flag, both next flags and holes differ between the groups, so a value left over
  // from the first would show.
  const SettingsResult two = decodeSettings(group() + group("Oak Hill", "No", kTrue, kTrue, "9"));
  ASSERT_TRUE(two.settings) << two.error;
  EXPECT_EQ(two.settings->clubName, "Oak Hill");
  EXPECT_EQ(two.settings->printerAttached, 'N');  // the first character decides
  EXPECT_TRUE(two.settings->runNext1);
  EXPECT_TRUE(two.settings->runNext2);
  EXPECT_EQ(two.settings->nineHoleCourse, "9");
}

TEST(ClubSettings, ReadsTheTextConvention) {
  // Blanks before a field, quotes, line ends as separators, no final line end.
  const std::string text = "  \"" + stored("Elm, Park") + "\"\r\n" + stored("Line") + ", " + stored("70") + "," +
                           stored("n") + "," + kTrue + "\n" + kFalse + "," + stored("09");
  // The name's own comma was shifted with the rest of its field; only the quotes and the
  // separators are plain bytes.
  const SettingsResult r = decodeSettings(text);
  ASSERT_TRUE(r.settings) << r.error;
  EXPECT_EQ(r.settings->clubName, "Elm, Park");
  EXPECT_EQ(r.settings->printerAttached, 'n');
  EXPECT_TRUE(r.settings->runNext1);
  EXPECT_EQ(r.settings->nineHoleCourse, "09");
}

TEST(ClubSettings, RefusesDamagedFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  // Cutting this good group at its last comma leaves six of the seven fields.
  const std::string g = group();
  const Case cases[] = {
      {"empty", "", "empty"},
      {"only line ends", "\r\n\r\n", "empty"},
      {"six fields", g.substr(0, g.rfind(',')) + "\r\n", "middle of a group"},
      {"a group and a half", g + stored("Extra") + "," + stored("x") + "\r\n", "middle of a group"},
      {"empty printer flag", stored("A") + ",,," + "," + kFalse + "," + kFalse + "," + stored("18"), "printer flag"},
      {"empty next flag", stored("A") + ",,," + stored("Y") + ",," + kFalse + "," + stored("18"), "next-program"},
      {"plain text", "Elm Park,Line,70,Y,d,d,18\r\n", "damaged"},
      {"plain printer flag", stored("A") + ",,," + "Y" + "," + kFalse + "," + kFalse + "," + stored("18"),
       "printer flag"},
  };
  for (const Case& c : cases) {
    const SettingsResult r = decodeSettings(c.bytes);
    EXPECT_FALSE(r.settings) << c.name;
    // Matching the message catches a file refused for the wrong reason.
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
  }
}

TEST(ClubSettings, EncodingRoundTripsAndRefusesWhatCannotBeStored) {
  ClubSettings s;
  s.clubName = "St. Andrew's \"Old\" Course, Fife";
  s.clubLine2 = std::string("Caf\x82 open", 10);  // code page 437 e-acute
  s.defaultRating = "72.1";
  s.printerAttached = 'N';
  s.runNext1 = false;
  s.runNext2 = true;
  s.nineHoleCourse = "9";
  const EncodedSettings e = encodeSettings(s);
  ASSERT_TRUE(e.bytes) << e.error;
  const SettingsResult back = decodeSettings(*e.bytes);
  ASSERT_TRUE(back.settings) << back.error;
  EXPECT_EQ(*back.settings, s);
  EXPECT_EQ(e.bytes->substr(e.bytes->size() - 2), "\r\n");

  // 0xCD is 205, so the whole encoding is refused and the error names the field.
  s.clubName = "Box \xCD";  // a code above 155 cannot be stored
  const EncodedSettings refused = encodeSettings(s);
  EXPECT_FALSE(refused.bytes);
  EXPECT_NE(refused.error.find("club name"), std::string::npos);
}

}  // namespace
}  // namespace kiosk
