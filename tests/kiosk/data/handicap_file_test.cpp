/*
 * Checks the text form of HANDICAP.001, the matching of its entries to golfer records, the CSV
 * reader beside it, and the order of writes when a record is saved. Entries are built with
 * putGolfer, which takes the record as it was and as it becomes, and are read back with
 * storedGolfer under the record in hand. The file tests go through a scratch folder and the real
 * file system. The save tests let two data files share one ITEM.001 and pass the writing of the
 * rounds in as a callback, which has to succeed before the record may change.
 */
#include "kiosk/data/handicap_file.h"

#include <gtest/gtest.h>

#include <string>

#include "kiosk/data/password_index.h"
#include "kiosk/data/score_csv.h"
#include "kiosk/data/shared_writes.h"
#include "tests/support/kiosk/data/record_files.h"

namespace kiosk {
namespace {

// The date must be a real day, because the parsed result is dereferenced unchecked. The rating is
// in tenths, so 712 means 71.2.
world::Round round(const char* date, int score, const char* tee = "") {
  world::Round r;
  r.date = *world::parseDay(date);
  r.score = score;
  r.ratingTenths = 712;
  r.slope = 125;
  r.tee = tee;
  return r;
}

// The count also goes into the first score, so records made with different counts differ in two
// fields: 2 gives a total of 2 and a first score of 82. Password and card number stay comparable
// between them.
GolferRecord withScores(const char* password, int scores) {
  GolferRecord g = testing::golfer(password);
  g.cardNumber = 7;
  g.totalScores = static_cast<std::int16_t>(scores);
  g.scores[0] = static_cast<std::int16_t>(80 + scores);
  return g;
}

TEST(HandicapFile, EncodedAndDecodedBothWays) {
  HandicapEntries entries;
  world::Golfer a;
  world::post(a, round("2026-01-01", 90, "WHITE"));
  world::post(a, round("2026-01-02", 85, "BLUE O'NEIL-2"));
  world::Round nine = round("2026-01-03", 44);
  nine.holes = world::Holes::back;
  nine.ratingTenths = 356;
  world::post(a, nine);
  const GolferRecord before = withScores("AB 1%", 2);
  // No earlier record exists yet, hence the null pointer. The second call names this record as the
  // earlier one, so the entry then holds two states and the round trip covers both.
  putGolfer(entries, nullptr, before, world::Golfer{});
  GolferRecord after = before;
  after.totalScores = 3;
  putGolfer(entries, &before, after, a);
  // Set by hand so that the round trip also carries a nonzero value in this field.
  entries[handicapKey(after)].classicHandicap = 0x41480000u;
  const std::string text = encodeHandicapFile(entries);
  const auto decoded = decodeHandicapFile(text);
  ASSERT_TRUE(decoded) << decoded.why();
  EXPECT_EQ(*decoded, entries);
  // A blank inside a tee name is written as %20, since blanks separate the fields of a line; the
  // apostrophe and the hyphen stay as they are.
  EXPECT_NE(text.find("R 2026-01-02 e 85 712 125 0 0 BLUE%20O'NEIL-2\n"), std::string::npos) << text;
  // The percent sign is the escape character, so it has to be escaped itself: "AB 1%" becomes
  // AB%201%25, followed by card number 7.
  EXPECT_NE(text.find("G AB%201%25 7\n"), std::string::npos) << text;
  // Each damaged line is refused with its number.
  for (const auto& [bad, line] : std::initializer_list<std::pair<std::string, int>>{
           {"PARDESK-HANDICAP 2\n", 1},
           {"PARDESK-HANDICAP 1\nR 2026-01-01 e 85 712 125 0 0 *\n", 2},
           {"PARDESK-HANDICAP 1\nG A 1\nS 00000000000000FF\nR 2026-02-30 e 85 712 125 0 0 *\n", 4},
           {"PARDESK-HANDICAP 1\nG A 1\nS 00000000000000FF\nR 2026-01-01 x 85 712 125 0 0 *\n", 4},
           {"PARDESK-HANDICAP 1\nG A 1\nS 00000000000000FF\nR 2026-01-01 e 85 712 200 0 0 *\n", 4},
           {"PARDESK-HANDICAP 1\nG A 1\nS 00000000000000FF\nR 2026-01-02 e 85 712 125 0 0 *\n"
            "R 2026-01-01 e 85 712 125 0 0 *\n",
            5},
           {"PARDESK-HANDICAP 1\nG A 1\nG A 1\n", 3},
       }) {
    const auto refused = decodeHandicapFile(bad);
    EXPECT_FALSE(refused) << bad;
    EXPECT_EQ(refused.why(), "HANDICAP.001 is damaged in line " + std::to_string(line)) << bad;
  }
}

// An entry counts only beside the record it was stamped for: the earlier
// state beside the record as it was, nothing beside another record with
// the same password and card.
TEST(HandicapFile, AnEntryCountsOnlyBesideItsRecord) {
  HandicapEntries entries;
  world::Golfer one;
  world::post(one, round("2026-01-01", 90));
  // A copy of the first state plus one round, so the two states can be told apart when they are
  // read back.
  world::Golfer two = one;
  world::post(two, round("2026-01-02", 88));
  const GolferRecord first = withScores("PAT", 1);
  const GolferRecord second = withScores("PAT", 2);
  putGolfer(entries, nullptr, first, one);
  // Naming the first record keeps its state in the entry as the previous one. Without it a crash
  // between the two file writes would leave ITEM.001 with a record that no state matches.
  putGolfer(entries, &first, second, two);
  ASSERT_NE(storedGolfer(entries, second), nullptr);
  EXPECT_EQ(*storedGolfer(entries, second), two);
  ASSERT_NE(storedGolfer(entries, first), nullptr) << "a crash before ITEM.001 was written";
  EXPECT_EQ(*storedGolfer(entries, first), one);
  // Password and card agree with the entry, but a total of 0 and a first score of 80 match neither
  // stamped record.
  EXPECT_EQ(storedGolfer(entries, withScores("PAT", 0)), nullptr) << "a newcomer with the password inherits nothing";
  GolferRecord otherCard = second;
  otherCard.cardNumber = 8;
  EXPECT_EQ(storedGolfer(entries, otherCard), nullptr);
  // A changed password moves the entry.
  GolferRecord renamed = second;
  renamed.password.set("PAM");
  putGolfer(entries, &second, renamed, two);
  EXPECT_EQ(storedGolfer(entries, second), nullptr);
  ASSERT_NE(storedGolfer(entries, renamed), nullptr);
  // After a purge only the records' own entries stay, each with one state.
  keepMatching(entries, {renamed});
  ASSERT_EQ(entries.size(), 1u);
  // The record on file matches the current state, so the previous one has served its purpose and
  // is dropped.
  EXPECT_FALSE(entries.begin()->second.previous);
}

TEST(HandicapFile, ReadFromTheFolderInBlocksWhateverTheLineCuts) {
  const testing::ScratchFolder folder;
  platform::PosixFileSystem files(folder.path());
  HandicapEntries entries;
  // Over 1 MiB of lines, so that blocks cut lines.
  for (int g = 0; g < 3000; ++g) {
    world::Golfer golfer;
    // All twenty rounds share one date, which has to load: only a date earlier than the line
    // before is refused.
    for (int s = 0; s < 20; ++s) world::post(golfer, round("2026-01-01", 80 + (g + s) % 30, "WHITE"));
    // The card number is 7 throughout, so the password alone keeps the 3000 entries apart.
    putGolfer(entries, nullptr, withScores(("G" + std::to_string(g)).c_str(), 20), golfer);
  }
  ASSERT_TRUE(saveHandicapFile(files, entries));
  // 60000 round lines of at least 36 bytes come to 2160000 bytes, just above the 2097152 asked for
  // here.
  ASSERT_GT(encodeHandicapFile(entries).size(), 2u << 20);
  const auto loaded = loadHandicapFile(files);
  ASSERT_TRUE(loaded) << loaded.why();
  EXPECT_EQ(*loaded, entries);
}

TEST(ScoreCsv, QuotedFieldsAndLineEndsOfRfc4180) {
  // The byte order mark stands in a literal of its own because a hex escape takes in every hex
  // digit after it, and the "a" that follows is one.
  const auto rows = parseCsv(
      "\xEF\xBB\xBF"
      "a,\"b,c\",\"say \"\"hi\"\"\"\r\n\r\n\"two\nlines\",,x\nlast",
      "f.csv");
  ASSERT_TRUE(rows) << rows.why();
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].fields, (std::vector<std::string>{"a", "b,c", "say \"hi\""}));
  EXPECT_EQ((*rows)[1].line, 3);
  EXPECT_EQ((*rows)[1].fields, (std::vector<std::string>{"two\nlines", "", "x"}));
  EXPECT_EQ((*rows)[2].line, 5);
  EXPECT_EQ((*rows)[2].fields, (std::vector<std::string>{"last"}));
  EXPECT_EQ(csvField("O'NEIL"), "O'NEIL");
  EXPECT_EQ(csvField("a,\"b\""), "\"a,\"\"b\"\"\"");
  EXPECT_EQ(parseCsv("a,b\"c\n", "f.csv").why(), "f.csv:1: a quote inside an unquoted field");
  EXPECT_EQ(parseCsv("a\n\"b\"c\n", "f.csv").why(), "f.csv:2: text after a closing quote");
}

}  // namespace
}  // namespace kiosk

namespace kiosk {
namespace {

// Two kiosks open one golfer; the first saves. The second's save is
// refused before its rounds would be written, so HANDICAP.001 keeps the
// first kiosk's rounds beside the record ITEM.001 now holds.
TEST(HandicapFile, ARefusedSaveWritesNoRounds) {
  const testing::ScratchFolder folder;
  folder.write("ITEM.001", testing::bytesOf(withScores("PAT", 1)));
  platform::PosixFileSystem files(folder.path());
  DataFile first(files);
  DataFile second(files);
  PasswordIndex one(first);
  PasswordIndex two(second);
  ASSERT_TRUE(one.rebuildIndex());
  ASSERT_TRUE(two.rebuildIndex());
  auto a = one.lookupPassword("PAT");
  auto b = two.lookupPassword("PAT");
  // Both levels are checked: the lookup could read the file, and it found a golfer.
  ASSERT_TRUE(a && *a && b && *b);
  int hooks = 0;
  const auto writeRounds = [&] {
    ++hooks;
    return platform::Status();
  };
  (*a)->record.totalScores = 2;
  // The opened state is what the save compares with the file. This save changes the record, so the
  // state the second kiosk holds is out of date from here on.
  auto saved = saveOpenedRecord(first, (*a)->opened, (*a)->record, writeRounds);
  ASSERT_TRUE(saved && *saved == SaveOutcome::saved);
  (*b)->record.totalScores = 5;
  saved = saveOpenedRecord(second, (*b)->opened, (*b)->record, writeRounds);
  // A refusal because of another kiosk is an outcome, not a failure, so the result still tests
  // true.
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, SaveOutcome::changedElsewhere);
  EXPECT_EQ(hooks, 1) << "the refused save wrote its rounds";
  // A failing write of the rounds leaves ITEM.001 as it was.
  const std::string before = folder.read("ITEM.001");
  // Looked up again to get the record as it is now; with the old opened state the save would be
  // refused before it reached the callback.
  auto c = one.lookupPassword("PAT");
  ASSERT_TRUE(c && *c);
  (*c)->record.totalScores = 9;
  saved = saveOpenedRecord(first, (*c)->opened, (*c)->record,
                           [] { return platform::Status::failure("cannot write HANDICAP.001 (disk full)"); });
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.why(), "cannot write HANDICAP.001 (disk full)");
  EXPECT_EQ(folder.read("ITEM.001"), before);
}

}  // namespace
}  // namespace kiosk
