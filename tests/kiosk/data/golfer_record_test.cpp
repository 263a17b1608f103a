/*
 * Pins down the 183-byte layout of a GolferRecord and checks that no byte is lost between the file
 * form, the record and the ScoreTable. One fully set record is compared with a byte string written
 * out by hand, which fixes every offset and the byte order. Random bytes and unusual float
 * patterns then go through decodeRecord, loadScoreTable, storeScoreTable and encodeRecord and must
 * come back the same. The remaining tests cover the padding of FixedText and the delete mark.
 */
#include "kiosk/data/golfer_record.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kiosk {
namespace {

using namespace std::string_literals;

// Turns the fixed array into a string so that it can be compared directly with the expected
// strings.
std::string toString(const RecordBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

GolferRecord decodeString(const std::string& bytes) {
  // The span has a fixed length that is not checked against the string, so callers must pass at
  // least kRecordSize bytes.
  return decodeRecord(std::span<const char, kRecordSize>(bytes.data(), kRecordSize));
}

// Every field set to a value whose bytes show a misplaced or byte-swapped
// field: score 2 and score 20 have both bytes in use, ratings k are k + 60.25.
GolferRecord fullySetRecord() {
  GolferRecord r;
  r.password.set("ABC123");
  r.startDate.set("07-04-1990");
  r.lastName.set("O'NEIL");
  r.firstName.set("JOHNNY");
  r.cardNumber = 4660;
  r.deleteMark.set("*");
  r.totalScores = -2;
  r.handicap = Float32::of(-3.25f);
  r.newScore = 85;
  r.newRating = Float32::of(70.5f);
  // Slots count from 1 and the arrays from 0, so slot k is kept at index k - 1.
  for (int k = 1; k <= kScoreSlots; ++k) {
    r.scores[k - 1] = static_cast<std::int16_t>(60 + k);
    r.ratings[k - 1] = Float32::of(60.25f + static_cast<float>(k));
  }
  // 258 is 0x0102 and is stored as 02 01; with the bytes swapped it would read as 513. Likewise
  // -134 is 0xFF7A and is stored as 7a ff.
  r.scores[1] = 258;
  r.scores[19] = -134;
  return r;
}

// The s suffix applies to the whole joined literal and keeps its zero bytes; as a plain C string
// it would end at byte 53. The slots take 6 bytes each from byte 63 on, so slot k starts at 63 + 6
// * (k - 1), which puts slot 20 at 177.
const std::string kFullySetBytes =
    "ABC123  "s                 // 0 password
    "07-04-1990"                // 8 start date
    "O'NEIL            "        // 18 last name
    "JOHNNY      "              // 36 first name
    "\x34\x12"                  // 48 card number 4660
    "*"                         // 50 delete mark
    "\xfe\xff"                  // 51 total scores -2
    "\x00\x00\x50\xc0"          // 53 handicap -3.25
    "\x55\x00"                  // 57 new score 85
    "\x00\x00\x8d\x42"          // 59 new rating 70.5
    "\x3d\x00\x00\x00\x75\x42"  // 63 slot 1: 61, 61.25
    "\x02\x01\x00\x00\x79\x42"  // slot 2: 258, 62.25
    "\x3f\x00\x00\x00\x7d\x42"
    "\x40\x00\x00\x80\x80\x42"
    "\x41\x00\x00\x80\x82\x42"
    "\x42\x00\x00\x80\x84\x42"
    "\x43\x00\x00\x80\x86\x42"
    "\x44\x00\x00\x80\x88\x42"
    "\x45\x00\x00\x80\x8a\x42"
    "\x46\x00\x00\x80\x8c\x42"  // slot 10: 70, 70.25
    "\x47\x00\x00\x80\x8e\x42"
    "\x48\x00\x00\x80\x90\x42"
    "\x49\x00\x00\x80\x92\x42"
    "\x4a\x00\x00\x80\x94\x42"
    "\x4b\x00\x00\x80\x96\x42"
    "\x4c\x00\x00\x80\x98\x42"
    "\x4d\x00\x00\x80\x9a\x42"
    "\x4e\x00\x00\x80\x9c\x42"
    "\x4f\x00\x00\x80\x9e\x42"
    "\x7a\xff\x00\x80\xa0\x42"s;  // 177 slot 20: -134, 80.25

TEST(GolferRecordCodec, EncodesEveryFieldAtItsOffsetLittleEndian) {
  // Has to hold before decodeString runs, which would otherwise read past the end of a string that
  // is too short.
  ASSERT_EQ(kFullySetBytes.size(), kRecordSize);
  EXPECT_EQ(toString(encodeRecord(fullySetRecord())), kFullySetBytes);
  EXPECT_EQ(decodeString(kFullySetBytes), fullySetRecord());
}

TEST(GolferRecordCodec, NewRecordIsBlanksAndZeros) {
  // The four text fields fill 48 bytes with blanks, the card number is two zero bytes, the delete
  // mark is a blank, and the other 132 bytes are zero.
  const std::string expected = std::string(48, ' ') + "\0\0"s + " " + std::string(kRecordSize - 51, '\0');
  EXPECT_EQ(toString(encodeRecord(GolferRecord{})), expected);
  EXPECT_FALSE(GolferRecord{}.marked());
}

// Any 183 bytes, whatever they hold in text and float fields, come back
// unchanged through decoding, the score table and encoding.
TEST(GolferRecordCodec, AnyBytesSurviveDecodeScoreTableAndEncode) {
  // The fixed seed makes a failing round come up again with the same bytes.
  std::mt19937 random(1990);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(kRecordSize, '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    GolferRecord record = decodeString(bytes);
    ScoreTable table;
    loadScoreTable(record, table);
    storeScoreTable(table, record);
    ASSERT_EQ(toString(encodeRecord(record)), bytes) << "round " << round;
  }
}

TEST(GolferRecordCodec, OddFloatBitPatternsAreKept) {
  // Handling such values as ordinary floats can change them, for example by turning a signalling
  // NaN into a quiet one. They survive only if the bits are copied as an integer.
  const std::uint32_t patterns[] = {
      0x7F800001,  // signalling NaN
      0x7FC00000,  // quiet NaN
      0xFFC00001,  // negative NaN with payload
      0x7FBFFFFF,  // signalling NaN, largest payload
      0xFFFFFFFF,  //
      0x80000000,  // minus zero
      0x00000001,  // smallest subnormal
      0x807FFFFF,  // largest negative subnormal
      0x7F800000,  // infinity
      0xFF800000,  // minus infinity
  };
  GolferRecord record = fullySetRecord();
  for (std::size_t i = 0; i < std::size(patterns); ++i) {
    record.handicap = Float32{patterns[i]};
    // The modulo wraps the index round, so each of the ten patterns passes through every float
    // field; the twenty slots hold each pattern twice per round.
    record.newRating = Float32{patterns[(i + 1) % std::size(patterns)]};
    for (std::size_t k = 0; k < kScoreSlots; ++k) record.ratings[k] = Float32{patterns[(i + k) % std::size(patterns)]};
    const RecordBytes bytes = encodeRecord(record);
    // The handicap takes bytes 53 to 56 with the lowest byte first: 0x7F800001 has to give 01 at
    // byte 53 and 7F at byte 56.
    EXPECT_EQ(bytes[53], static_cast<char>(patterns[i] & 0xFF));
    EXPECT_EQ(bytes[56], static_cast<char>(patterns[i] >> 24));

    GolferRecord copy = decodeRecord(bytes);
    ScoreTable table;
    loadScoreTable(copy, table);
    storeScoreTable(table, copy);
    // Bytes are compared because a NaN is never equal to itself as a float, which would hide
    // whether its bits were kept.
    EXPECT_EQ(toString(encodeRecord(copy)), toString(bytes)) << std::hex << patterns[i];
  }
}

TEST(ScoreTableCopy, MovesOnlyTheTwentySlots) {
  const GolferRecord source = fullySetRecord();
  ScoreTable table;
  loadScoreTable(source, table);
  EXPECT_EQ(table.score(1), 61);
  EXPECT_EQ(table.score(20), -134);
  EXPECT_EQ(table.rating(20).value(), 80.25f);

  // The target gets its own values outside the slots, so a copy that reached beyond the scores and
  // ratings would overwrite them.
  GolferRecord target;
  target.password.set("OTHER");
  target.totalScores = 7;
  target.handicap = Float32::of(12.5f);
  target.newScore = 90;
  storeScoreTable(table, target);
  EXPECT_EQ(target.scores, source.scores);
  EXPECT_EQ(target.ratings, source.ratings);
  EXPECT_EQ(target.password.view(), "OTHER   ");
  EXPECT_EQ(target.totalScores, 7);
  EXPECT_EQ(target.handicap.value(), 12.5f);
  EXPECT_EQ(target.newScore, 90);
}

TEST(FixedText, PadsTruncatesAndKeepsEveryByte) {
  FixedText<8> text;
  EXPECT_EQ(text.view(), "        ");
  text.set("ABC");
  EXPECT_EQ(text.view(), "ABC     ");
  EXPECT_EQ(text.trimmed(), "ABC");
  text.set("ABCDEFGHIJ");
  EXPECT_EQ(text.view(), "ABCDEFGH");
  // Zero, control and high bytes count as text. Only trailing blanks are trimmed, so a blank given
  // at the end cannot be told from padding.
  text.set("A\0\x1b\t\xff "s);
  EXPECT_EQ(text.view(), "A\0\x1b\t\xff   "s);
  EXPECT_EQ(text.trimmed(), "A\0\x1b\t\xff"s);
  text.set("");
  EXPECT_EQ(text.trimmed(), "");
}

TEST(GolferRecord, OnlyAStarMarksARecord) {
  GolferRecord record;
  for (const char* mark : {"*", " ", "X", "\x00"}) {
    // The length is given explicitly because a zero byte would otherwise be taken as the end of
    // the string and leave an empty mark.
    record.deleteMark.set(std::string_view(mark, 1));
    EXPECT_EQ(record.marked(), mark[0] == '*') << static_cast<int>(mark[0]);
  }
}

}  // namespace
}  // namespace kiosk
