/*
 * Checks how club settings are decoded from bytes, encoded to bytes, and loaded from and saved to
 * ITEM.003. The decoding and encoding tests work on strings in memory, built by stored and group,
 * and compare whole ClubSettings values or parts of error messages. The SettingsFolder tests run
 * the same decoding and encoding through a real file system in a temporary folder of their own.
 * Failures are expected as messages from why(), which is empty on success, and a failed save must
 * leave the old file as it was.
 */
#include "kiosk/data/club_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/posix/posix_files.h"

namespace kiosk {
namespace {

// Plain text as it is stored: every code raised by the offset.
std::string stored(std::string_view plain) {
  std::string out;
  // The cast to unsigned char keeps codes above 127 from turning negative before the offset is
  // added. With the offset of 100, 'A' (65) is stored as 165, or 0xA5.
  for (char c : plain) out += static_cast<char>(static_cast<unsigned char>(c) + settingsOffset);
  return out;
}

// Flags are stored as numbers plus the offset: -1 for true gives byte 99, the letter c, and 0 for
// false gives byte 100, the letter d. Both strings must stay above kSampleFile, which is built
// from them at start-up in order of definition.
const std::string kTrue(1, static_cast<char>(settingsOffset - 1));
const std::string kFalse(1, static_cast<char>(settingsOffset));

// The fields are joined exactly as given, with no encoding or quoting, so callers pass text
// through stored first and can also pass damaged fields on purpose.
std::string group(const std::string& name, const std::string& line2, const std::string& rating,
                  const std::string& printer, const std::string& next1, const std::string& next2,
                  const std::string& holes, const std::string& end = "\r\n") {
  return name + "," + line2 + "," + rating + "," + printer + "," + next1 + "," + next2 + "," + holes + end;
}

// These values must stay in step with kSampleFile, which is the same record in stored form. The
// two flags differ, so a decoder that swaps them is caught.
ClubSettings sample() {
  ClubSettings s;
  s.clubName = "PINE VALLEY";
  s.clubLine2 = "Est. 1921";
  s.defaultRating = "71.5";
  s.printerAttached = 'Y';
  s.runNext1 = false;
  s.runNext2 = true;
  s.nineHoleCourse = "18";
  return s;
}

const std::string kSampleFile =
    group(stored("PINE VALLEY"), stored("Est. 1921"), stored("71.5"), stored("Y"), kFalse, kTrue, stored("18"));

struct GoodCase {
  const char* what;
  std::string bytes;
  ClubSettings expected;
};

// Takes a plain function pointer, which a lambda converts to only while it captures nothing. The
// change is made to a fresh copy of the sample, so cases do not affect each other.
ClubSettings with(void (*change)(ClubSettings&)) {
  ClubSettings s = sample();
  change(s);
  return s;
}

TEST(DecodeSettings, ReadsGoodFiles) {
  const std::string s = stored("PINE VALLEY"), l = stored("Est. 1921"), r = stored("71.5"), y = stored("Y"),
                    h = stored("18");
  // Line ends may stand in for commas between fields, and only the last group supplies values.
  // Flags need byte 99 first to be true: \x62 is 98, which decodes to -2, and so counts as false,
  // as do \x05 and \xff.
  const GoodCase cases[] = {
      {"one group", kSampleFile, sample()},
      {"no line end after the group", group(s, l, r, y, kFalse, kTrue, h, ""), sample()},
      {"blank lines after the group", kSampleFile + "\r\n  \r\n\n", sample()},
      {"quoted fields and leading blanks",
       "  \"" + s + "\",\"" + l + "\"  ,   " + r + ",\"" + y + "\"," + kFalse + ",  \"" + kTrue + "\"," + h + "\r\n",
       sample()},
      {"fields split over lines, LF and CR alone as line ends",
       s + "\n" + l + "\r" + r + "\r\n" + y + "," + kFalse + "\n" + kTrue + "," + h + "\n", sample()},
      {"the last of two groups is used",
       group(stored("OTHER"), "", "", stored("N"), kTrue, kFalse, stored("9")) + kSampleFile, sample()},
      {"values of an earlier group are not decoded", group("\x01", "", "", "", "", "", "") + kSampleFile, sample()},
      {"empty texts", group("", "", "", y, kFalse, kTrue, ""),
       with([](ClubSettings& c) { c.clubName = c.clubLine2 = c.defaultRating = c.nineHoleCourse = ""; })},
      {"printer judged by its first character; the rest is not decoded",
       group(s, l, r, stored("No") + "\x01", kFalse, kTrue, h), with([](ClubSettings& c) { c.printerAttached = 'N'; })},
      {"lower-case n", group(s, l, r, stored("n"), kFalse, kTrue, h),
       with([](ClubSettings& c) { c.printerAttached = 'n'; })},
      {"flags by their first character alone; only -1 is true", group(s, l, r, y, kTrue + "\x01zz", "\x62", h),
       with([](ClubSettings& c) {
         // Only the first byte of each flag counts, so the trailing \x01zz does not spoil field 5.
         // Both flags end up opposite to the sample, which shows that each was really read.
         c.runNext1 = true;
         c.runNext2 = false;
       })},
      {"a flag stored below the offset is false", group(s, l, r, y, "\x05", "\xff", h),
       with([](ClubSettings& c) { c.runNext2 = false; })},
      {"groups may run on across line ends",
       s + "," + l + "," + r + "," + y + "," + kFalse + "," + kTrue + "," + h + "," + s + "," + l + "," + r + "," + y +
           "," + kFalse + "," + kTrue + "," + h,
       sample()},
  };
  for (const auto& c : cases) {
    const SettingsResult result = decodeSettings(c.bytes);
    // Stops the test before the result is dereferenced, since a failed result holds no settings.
    ASSERT_TRUE(result) << c.what << ": " << result.why();
    EXPECT_EQ(*result, c.expected) << c.what;
  }
}

TEST(DecodeSettings, RefusesBadFilesWithAPlainMessage) {
  const std::string s = stored("PINE VALLEY"), l = stored("Est. 1921"), r = stored("71.5"), y = stored("Y"),
                    h = stored("18");
  struct BadCase {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Each message is matched by a part that names the field and the group, so a wrong count shows
  // up. Stored codes are the raw byte values: the plain X in field 1 is 88, below the offset of
  // 100, and stands fifth after the four letters of PINE.
  const BadCase cases[] = {
      {"empty file", "", "the file is empty"},
      {"only blanks and line ends", "  \r\n\r\n ", "only blanks and line ends"},
      {"six fields", s + "," + l + "," + r + "," + y + "," + kFalse + "," + kTrue + "\r\n",
       "ends in the middle of group 1, which has only 6 of its seven fields"},
      {"a trailing comma without a seventh field", s + "," + l + "," + r + "," + y + "," + kFalse + "," + kTrue + ",",
       "only 6 of its seven fields"},
      {"a second group cut short", kSampleFile + s + "," + l, "middle of group 2, which has only 2"},
      {"field 4 empty", group(s, l, r, "", kFalse, kTrue, h), "field 4 (printer attached) of group 1 is empty"},
      {"field 4 quoted empty", group(s, l, r, "\"\"", kFalse, kTrue, h),
       "field 4 (printer attached) of group 1 is empty"},
      {"field 5 empty", group(s, l, r, y, "", kTrue, h), "field 5 (run PARNEXT1 flag) of group 1 is empty"},
      {"field 6 blanks only", group(s, l, r, y, kFalse, "   ", h), "field 6 (run PARNEXT2 flag) of group 1 is empty"},
      {"field 1 holds a plain letter", group(stored("PINE") + "X", l, r, y, kFalse, kTrue, h),
       "field 1 (club name) of group 1 holds a character that cannot be decoded (stored code 88 at character 5"},
      {"field 2 with a blank inside", group(s, stored("Est.") + " " + stored("1921"), r, y, kFalse, kTrue, h),
       "field 2 (second club line) of group 1 holds a character that cannot be decoded (stored code 32"},
      {"field 3 with a blank after it", group(s, l, r + "  ", y, kFalse, kTrue, h),
       "field 3 (default course rating) of group 1 holds a character that cannot be decoded"},
      {"field 3 quoted, holding a raw comma", group(s, l, "\"7,1\"", y, kFalse, kTrue, h),
       "field 3 (default course rating) of group 1 holds a character that cannot be decoded (stored code 55"},
      {"field 4 first character below the offset", group(s, l, r, "Y", kFalse, kTrue, h),
       "field 4 (printer attached) of group 1 holds a character that cannot be decoded (stored code 89"},
      {"field 7 of the last group", kSampleFile + group(s, l, r, y, kFalse, kTrue, "18"),
       "field 7 (nine-hole course) of group 2 holds a character that cannot be decoded"},
      {"a quote never closed", s + ",\"" + l + "," + r, "field 2 (second club line) of group 1 opens a double quote"},
      {"text after a closing quote", "\"" + s + "\"" + l + "," + l, "field 1 (club name) of group 1 has text after"},
  };
  for (const auto& c : cases) {
    const SettingsResult result = decodeSettings(c.bytes);
    EXPECT_FALSE(result) << c.what;
    // Searches for the expected part anywhere in the message, since the wording around it is not
    // fixed here.
    EXPECT_NE(result.why().find(c.message), std::string::npos) << c.what << ": " << result.why();
    // rfind with position 0 can only match at the start, which makes this a prefix test: every
    // decoding error has to name the file first.
    EXPECT_EQ(result.why().rfind("club settings file ITEM.003: ", 0), 0u) << c.what << ": " << result.why();
  }
}

TEST(DecodeSettings, AnyBytesGiveSettingsOrAMessage) {
  // Bytes drawn mostly from the characters the reader acts on.
  const std::string alphabet = std::string(",\"\r\n ") + kTrue + kFalse + stored("N9") + "\x01\xff";
  // The fixed seed makes each run number produce the same bytes every time, so a reported failure
  // can be repeated.
  std::mt19937 random(20240607);
  for (int run = 0; run < 3000; ++run) {
    // Lengths run from 0 to 59, which covers the empty file and leaves room for a full group of
    // seven fields.
    const std::size_t length = random() % 60;
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
      // About one byte in eight is drawn from all 256 values and the rest from the alphabet, since
      // purely random bytes would seldom form separators and quotes.
      bytes += random() % 8 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    const SettingsResult result = decodeSettings(bytes);
    // Exactly one of the two must hold: success with an empty message, or failure with some
    // message.
    EXPECT_NE(result.ok(), !result.why().empty()) << run;
  }
}

TEST(DecodeSettings, ReadsAFileOfManyGroupsToItsLastGroup) {
  std::string bytes;
  // Each sample group is 37 bytes long, so the decoder has to get through about 3.7 million bytes
  // before the group that counts.
  for (int i = 0; i < 100000; ++i) bytes += kSampleFile;
  bytes += group(stored("LAST"), "", "", stored("N"), kTrue, kTrue, stored("9"));
  const SettingsResult result = decodeSettings(bytes);
  ASSERT_TRUE(result) << result.why();
  EXPECT_EQ(result->clubName, "LAST");
  EXPECT_TRUE(result->runNext1);
  EXPECT_TRUE(result->nineHoles());
  EXPECT_TRUE(result->noPrinter());
}

TEST(EncodeSettings, WritesOneGroupByteForByte) {
  ClubSettings s;
  s.clubName = "AB";
  s.clubLine2 = "";
  s.defaultRating = "7";
  s.printerAttached = 'N';
  s.runNext1 = true;
  s.runNext2 = false;
  s.nineHoleCourse = "9";
  const EncodedSettings encoded = encodeSettings(s);
  ASSERT_TRUE(encoded) << encoded.why();
  // With the offset of 100, A and B become \xA5 and \xA6, 7 (55) becomes \x9B, N (78) becomes \xB2
  // and 9 (57) becomes \x9D. The empty second line leaves two commas side by side, and the flags
  // are c for true and d for false.
  EXPECT_EQ(*encoded, "\xA5\xA6,,\x9B,\xB2,c,d,\x9D\r\n");
}

TEST(EncodeSettings, RoundTripsEveryStorableValue) {
  std::string everyCode;
  // The loop runs from 0 to 155, the highest code that still fits in a byte once 100 is added.
  for (int code = 0; code <= 255 - settingsOffset; ++code) everyCode += static_cast<char>(code);
  ClubSettings awkward;
  // Quotes, commas and blanks need no quoting in the file. Stored text uses only bytes from 100 to
  // 255, so it can never contain a raw separator, quote, blank or line end.
  awkward.clubName = "  \"Quotes\", commas, and blanks  ";
  awkward.clubLine2 = everyCode;
  awkward.defaultRating = ",";
  awkward.printerAttached = '"';
  awkward.runNext1 = true;
  awkward.runNext2 = true;
  awkward.nineHoleCourse = " 9 ";
  ClubSettings empty;
  // Field 4 may not be empty when read back, so even a record with no texts needs some printer
  // character.
  empty.printerAttached = ' ';
  for (const ClubSettings& s : {sample(), awkward, empty}) {
    const EncodedSettings encoded = encodeSettings(s);
    ASSERT_TRUE(encoded) << encoded.why();
    const SettingsResult decoded = decodeSettings(*encoded);
    ASSERT_TRUE(decoded) << decoded.why();
    EXPECT_EQ(*decoded, s);
  }
}

TEST(EncodeSettings, RefusesValuesItCannotStore) {
  // 156 is the first code that does not fit, because 156 + 100 is 256. Code 155 is still accepted
  // by the round-trip test.
  const char tooHigh = static_cast<char>(256 - settingsOffset);
  // Each change puts one bad character into one field of an otherwise valid record, so the message
  // must name that field. The printer case ignores the character passed in and uses 255 instead.
  struct Case {
    void (*change)(ClubSettings&, char);
    const char* message;
  };
  const Case cases[] = {
      {[](ClubSettings& s, char c) { s.clubName = std::string("ab") + c; },
       "the club name cannot be stored: its character 3 has code 156"},
      {[](ClubSettings& s, char c) { s.clubLine2 = c; }, "the second club line cannot be stored"},
      {[](ClubSettings& s, char c) { s.defaultRating = c; }, "the default course rating cannot be stored"},
      {[](ClubSettings& s, char) { s.printerAttached = '\xff'; }, "the printer attached cannot be stored"},
      {[](ClubSettings& s, char c) { s.nineHoleCourse = c; }, "the nine-hole course cannot be stored"},
  };
  for (const auto& c : cases) {
    ClubSettings s = sample();
    c.change(s, tooHigh);
    const EncodedSettings encoded = encodeSettings(s);
    EXPECT_FALSE(encoded) << c.message;
    EXPECT_NE(encoded.why().find(c.message), std::string::npos) << encoded.why();
  }
}

// Gives each test an empty folder of its own and removes it afterwards with whatever is left in
// it, so tests cannot see each other's ITEM.003.
class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place with a unique ending, so the name must be a
    // writable string and is only final after the call.
    std::string name = (std::filesystem::temp_directory_path() / "club_settings_XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    folder_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void put(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that is closed at the end of this statement, so the bytes are in
    // the file before the code under test opens it. An existing file is replaced.
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string content(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    // Reads byte for byte up to the end of the file. A file that cannot be opened gives an empty
    // string rather than an error.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path folder_;
};

TEST_F(SettingsFolder, LoadReadsTheClubFile) {
  put("ITEM.003", kSampleFile);
  platform::PosixFileSystem files(folder_.string());
  const SettingsResult result = loadSettings(files);
  ASSERT_TRUE(result) << result.why();
  EXPECT_EQ(*result, sample());
}

TEST_F(SettingsFolder, LoadTellsAMissingOrUnreadableFile) {
  platform::PosixFileSystem files(folder_.string());
  SettingsResult result = loadSettings(files);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.why(), "the club settings file ITEM.003 is missing from the club folder (create it with parsetup)");

  // A folder under the file's name exists but cannot be read as a file, which must give a
  // different message from a missing one.
  std::filesystem::create_directory(folder_ / "ITEM.003");
  result = loadSettings(files);
  EXPECT_FALSE(result);
  EXPECT_NE(result.why().find("ITEM.003: cannot be read"), std::string::npos) << result.why();

  // The folder has to go first, or put could not create a file under the same name.
  std::filesystem::remove(folder_ / "ITEM.003");
  // Ten bytes end inside the eleven-character club name, so the error from decoding has to come
  // through loadSettings.
  put("ITEM.003", kSampleFile.substr(0, 10));
  result = loadSettings(files);
  EXPECT_NE(result.why().find("ends in the middle of group 1"), std::string::npos) << result.why();
}

TEST_F(SettingsFolder, SaveReplacesTheFileWhole) {
  put("ITEM.003", "old");
  // Left by a crash during an earlier save, longer than the new file.
  put("ITEM.003.new", std::string(500, 'x'));
  platform::PosixFileSystem files(folder_.string());
  ASSERT_EQ(saveSettings(files, sample()).why(), "");
  // The whole content is compared, so bytes left over from the 500-byte file would show up behind
  // the 37 bytes of the new one.
  EXPECT_EQ(content("ITEM.003"), *encodeSettings(sample()));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ITEM.003.new"));
}

// Files may grow to a few bytes only while it lives, as on a full disk: a
// write gets part of its bytes on the disk and then fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error instead, so it must be set before the limit is lowered.
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without special rights.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // The signal handling comes back only after the limit has been lifted, so no write in between
    // can end the process.
    std::signal(SIGXFSZ, savedSignal_);
  }
  // A copy would restore the saved limit when it is destroyed, while the first object is still
  // meant to hold the limit down.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = SIG_DFL;
};

TEST_F(SettingsFolder, SaveThatFailsLeavesTheOldFile) {
  put("ITEM.003", kSampleFile);
  platform::PosixFileSystem files(folder_.string());
  ClubSettings changed = sample();
  changed.clubName = "NEW NAME";
  std::string error;
  {
    // The limit applies to the whole process, so the inner scope keeps it to this one save. Three
    // bytes are far too few for the encoded group, and the message is copied out before the limit
    // ends.
    const FileSizeLimit full(3);
    error = saveSettings(files, changed).why();
  }
  EXPECT_EQ(error.rfind("cannot write ITEM.003: cannot write ITEM.003.new: ", 0), 0u) << error;
  EXPECT_EQ(content("ITEM.003"), kSampleFile);
  // The partly written new file must be removed as well, not just left unused.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ITEM.003.new"));

  // Code 240 plus 100 does not fit in a byte, so this save is refused by the encoding and ITEM.003
  // keeps its bytes.
  changed.clubName = std::string(1, '\xf0');
  EXPECT_NE(saveSettings(files, changed).why().find("the club name cannot be stored"), std::string::npos);
  EXPECT_EQ(content("ITEM.003"), kSampleFile);
}

}  // namespace
}  // namespace kiosk
