// The handicap rules' commands of parsetup: tees, PCC, the switch of rules,
// and score histories in and out as CSV. Runs the built parsetup program,
// which sits beside this test binary.
#include <filesystem>
#include <string>
#include <vector>

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/handicap.h"
#include "tests/support/tools/parsetup/parsetup_run.h"

namespace {

using parsetup_run::readFile;
using parsetup_run::writeFile;
namespace fs = std::filesystem;

// The nine columns of an import in the order the rows below use. The last, pcc, may be left empty,
// which is why many rows end in a comma.
const char* const kHeader = "password,last_name,first_name,date,holes,score,course_rating,slope_rating,pcc\n";

// Gives each test a new demo club in the test's own directory, and the helpers to import a text
// and to take a picture of the club's files.
class HandicapCommands : public parsetup_run::ParsetupRun {
 protected:
  void SetUp() override {
    // The base class goes first, as the club's path is built on its root_. Creating the club is an
    // ASSERT, because nothing after it means anything without one.
    ParsetupRun::SetUp();
    club_ = (root_ / "club").string();
    ASSERT_EQ(run({"--demo", club_}).status, 0);
  }
  // The club folder's files, to show that a refusal wrote nothing.
  std::vector<std::string> clubFiles() {
    std::vector<std::string> bytes;
    for (const char* name : {"ITEM.001", "HANDICAP.001", "HANDICAP.CLB", "ITEM.003"}) {
      // A file that does not exist counts as "(none)", so a command that creates one shows up as a
      // change just as an altered byte does.
      bytes.push_back(fs::exists(fs::path(club_) / name) ? readFile(fs::path(club_) / name) : "(none)");
    }
    return bytes;
  }
  parsetup_run::Outcome importText(const std::string& text) {
    // The file name matters to the tests of refusals: the messages they expect begin with
    // "scores.csv:" and a line number.
    const std::string path = (root_ / "scores.csv").string();
    writeFile(path, text);
    return run({"--import-scores", path, club_});
  }
  std::string club_;
};

TEST_F(HandicapCommands, TeesAddedReplacedRemovedAndShown) {
  EXPECT_EQ(run({"--add-tee", "white", "--par", "72", "--rating", "71.2", "--slope", "125", "--front-rating", "35.6",
                 "--front-slope", "122", club_})
                .status,
            0);
  EXPECT_EQ(run({"--add-tee", "RED", "--par", "70", "--rating", "69.0", "--slope", "113", club_}).status, 0);
  // Adding a tee under a name that exists replaces its values; the listing below must show par 71,
  // not the 70 of the line before.
  EXPECT_EQ(run({"--add-tee", "RED", "--par", "71", "--rating", "69.5", "--slope", "118", club_}).status, 0);
  const auto shown = run({"--show", club_});
  EXPECT_NE(shown.out.find("handicap-rules: classic"), std::string::npos) << shown.out;
  // The name was given in small letters and comes back in capitals, and the removal below uses the
  // capitals.
  EXPECT_NE(shown.out.find("tee: WHITE: par 72, course rating 71.2, slope 125, front nine 35.6 / 122"),
            std::string::npos)
      << shown.out;
  // The line break straight after the slope shows that a tee without nine-hole ratings gets no
  // front-nine part.
  EXPECT_NE(shown.out.find("tee: RED: par 71, course rating 69.5, slope 118\n"), std::string::npos) << shown.out;
  EXPECT_EQ(run({"--remove-tee", "WHITE", club_}).status, 0);
  // The tee is gone by now, so removing it again is an error with status 1.
  EXPECT_EQ(run({"--remove-tee", "WHITE", club_}).status, 1);
  EXPECT_EQ(run({"--show", club_}).out.find("WHITE"), std::string::npos);
}

// Most values lie just outside a limit: par 26 under 27, slopes 54 and 156 around 55 to 155,
// ratings 90.1 and 45.1 over 90.0 and 45.0. The others break a rule of form, with too many
// decimals, half a pair or a missing option. Such arguments end with status 2, unlike the status 1
// of an import with a bad row.
TEST_F(HandicapCommands, ValuesOutsideTheirRangesAreRefusedNamingTheRange) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--par", "26", "--rating", "70", "--slope", "113"}, "par must be 27 to 80"},
      {{"--par", "72", "--rating", "90.1", "--slope", "113"}, "the course rating must be 50.0 to 90.0"},
      {{"--par", "72", "--rating", "70", "--slope", "156"}, "the slope rating must be 55 to 155"},
      {{"--par", "72", "--rating", "70", "--slope", "54"}, "the slope rating must be 55 to 155"},
      {{"--par", "72", "--rating", "70", "--slope", "113", "--back-rating", "45.1", "--back-slope", "113"},
       "the back-nine course rating must be 25.0 to 45.0"},
      {{"--par", "72", "--rating", "70.25", "--slope", "113"}, "--rating takes a rating with at most one decimal"},
      {{"--par", "72", "--rating", "70", "--slope", "113", "--front-rating", "35"}, "give both or neither"},
      {{"--par", "72", "--rating", "70"}, "needs --par, --rating and --slope"},
  };
  const auto before = clubFiles();
  for (const Case& c : cases) {
    std::vector<std::string> args{"--add-tee", "BLUE"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(club_);
    const auto outcome = run(args);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  // One picture taken before the loop is enough, since none of the refused commands may change a
  // byte.
  EXPECT_EQ(clubFiles(), before);
  EXPECT_EQ(run({"--pcc", "2026-05-01", "4", club_}).status, 2);
  EXPECT_EQ(run({"--pcc", "2026-02-30", "1", club_}).status, 2);
  // The value -1 begins with a dash like an option and must still be taken as the adjustment. It
  // is within the range, while the 4 above is not, and 30 February is no date.
  EXPECT_EQ(run({"--pcc", "2026-05-01", "-1", club_}).status, 0);
  EXPECT_NE(run({"--show", club_}).out.find("pcc: 2026-05-01 -1"), std::string::npos);
}

// Decodes the record at the front of ITEM.001. A function that returns a value cannot use ASSERT,
// so a file that is too short is reported by the EXPECT and an empty record is returned, without
// reading past the end of the bytes.
kiosk::GolferRecord firstGolfer(const std::string& bytes) {
  EXPECT_GE(bytes.size(), kiosk::kRecordSize);
  if (bytes.size() < kiosk::kRecordSize) return {};
  return kiosk::decodeRecord(std::span<const char, kiosk::kRecordSize>(bytes.data(), kiosk::kRecordSize));
}

TEST_F(HandicapCommands, ClassicImportComputesAsScoreEntryAndSwitchingBackKeepsTheBytes) {
  // Out of date order in the file: taken by date, so 85 is the newest.
  const auto imported = importText(std::string(kHeader) +
                                   "ABC,SMITH,JOHN,2026-01-03,18,85,70.5,125,\n"
                                   "ABC,SMITH,JOHN,2026-01-01,18,90,70.3,125,\n"
                                   "ABC,Smith,John,2026-01-02,18,95,71.0,125,\n");
  ASSERT_EQ(imported.status, 0) << imported.err;
  // One golfer, although the rows write the name both as SMITH,JOHN and as Smith,John: the case of
  // the letters makes no second person.
  EXPECT_NE(imported.out.find("Imported 3 score(s) of 1 golfer(s), 1 of them newly registered."), std::string::npos);
  // Kept whole, to compare with the file after the rules have been switched to world and back.
  const std::string classic = readFile(fs::path(club_) / "ITEM.001");
  const kiosk::GolferRecord golfer = firstGolfer(classic);
  EXPECT_EQ(golfer.password.trimmed(), "ABC");
  EXPECT_EQ(golfer.cardNumber, 2) << "the card the kiosk gives the first golfer";
  EXPECT_EQ(golfer.totalScores, 3);
  // Score 1 is the newest. The rows are dated the 3rd, 1st and 2nd of January, so by date the
  // order is 85, 95, 90 and not that of the file.
  EXPECT_EQ(golfer.score(1), 85);
  EXPECT_EQ(golfer.score(2), 95);
  EXPECT_EQ(golfer.score(3), 90);
  kiosk::ScoreTable table;
  kiosk::loadScoreTable(golfer, table);
  // The handicap is worked out again from the stored record with the kiosk's own function, so the
  // import has to agree with what the kiosk would compute.
  EXPECT_EQ(golfer.handicap, kiosk::Float32::of(kiosk::computeHandicap(table, 3)));
  // The rating has to move with its score when the rows are sorted; 70.5 belongs to the 85.
  EXPECT_EQ(golfer.rating(1), kiosk::Float32::of(70.5f));

  // The classic scores are converted at this tee's slope, so the tee has to be there before the
  // rules are switched.
  ASSERT_EQ(run({"--add-tee", "WHITE", "--par", "72", "--rating", "71.0", "--slope", "130", club_}).status, 0);
  const auto world = run({"--handicap-rules", "world", club_});
  ASSERT_EQ(world.status, 0) << world.err;
  EXPECT_NE(world.out.find("at slope 130, in their order"), std::string::npos) << world.out;
  // 113 / 130 x (85 - 70.5) = 12.6, the lowest of 3, less 2.0.
  EXPECT_EQ(firstGolfer(readFile(fs::path(club_) / "ITEM.001")).handicap, kiosk::Float32::of(10.6f));
  // A dash as the target sends the export to standard output, where the test can read it.
  const auto golfers = run({"--export-golfers", "-", club_});
  EXPECT_EQ(golfers.out,
            "password,last_name,first_name,card,handicap_index,low_index,scores\r\n"
            "ABC,SMITH,JOHN,2,10.6,,3\r\n");
  ASSERT_EQ(run({"--handicap-rules", "classic", club_}).status, 0);
  // The whole file is compared, not just the handicap, so the switch to world and back must leave
  // no trace in the records.
  EXPECT_EQ(readFile(fs::path(club_) / "ITEM.001"), classic) << "the classic bytes as they were";
  EXPECT_EQ(run({"--export-golfers", "-", club_}).out,
            "password,last_name,first_name,card,handicap_index,low_index,scores\r\n"
            "ABC,SMITH,JOHN,2,18.56,,3\r\n");
}

// Imports a made-up history into one club, exports it, imports that export into a second club and
// expects the same text out again. Comparing exports covers dates, ratings, slopes, adjustments
// and indexes at once, without writing the expected values out by hand.
TEST_F(HandicapCommands, WorldScoresRoundTripThroughExportAndImport) {
  ASSERT_EQ(run({"--handicap-rules", "world", club_}).status, 0);
  std::string rows = kHeader;
  for (int i = 0; i < 23; ++i) {
    char row[128];
    // Rows go by turns to P0, who gets 12, and P1, who gets 11, one a day from 1 March. For i = 5
    // the row is P1 on 6 March with a score of 80 + 35 % 19 = 96, rating 70.5, slope 105 and no
    // adjustment.
    std::snprintf(row, sizeof row, "P%d,GOLFER,ANN,2026-03-%02d,18,%d,70.%d,%d,%d\n", i % 2, 1 + i, 80 + (i * 7) % 19,
                  i % 10, 100 + i, i % 3 == 0 ? 1 : 0);
    rows += row;
  }
  // The name stands once in quotes and once without; both must come to the same golfer.
  rows += "Q,\"O'NEIL\",BOB,2026-04-01,9,45,35.6,122,0\nQ,O'NEIL,BOB,2026-04-02,9,44,35.0,118,0\n";
  // A third nine with no partner, so the golfer's export below counts 3 scores although two of
  // them show as one round.
  rows += "Q,O'NEIL,BOB,2026-04-05,9,41,35.0,118,0\n";
  const auto imported = importText(rows);
  ASSERT_EQ(imported.status, 0) << imported.err;
  const auto scores = run({"--export-scores", "-", club_});
  const auto golfers = run({"--export-golfers", "-", club_});
  // The pair of nines is one row of 18 holes dated by its later round.
  EXPECT_NE(scores.out.find("Q,O'NEIL,BOB,2026-04-02,18,89,70.6,120,0,17.3,"), std::string::npos) << scores.out;
  EXPECT_NE(golfers.out.find("Q,O'NEIL,BOB,4,,,3\r\n"), std::string::npos) << golfers.out;

  // The 18-hole rows exported go into a new club as they came out.
  const std::string second = (root_ / "second").string();
  ASSERT_EQ(run({"--demo", second}).status, 0);
  // The second club needs the same rules before the import, as the scores are to be taken in and
  // exported under them.
  ASSERT_EQ(run({"--handicap-rules", "world", second}).status, 0);
  std::string eighteen;
  std::size_t at = 0;
  while (at < scores.out.size()) {
    const std::size_t end = scores.out.find('\n', at) + 1;
    const std::string line = scores.out.substr(at, end - at);
    // Keeps the header and the rows of P0 and P1. The golfer Q is left out because his paired
    // nines were exported as a single round and would not come back as the nines they were.
    if (line.rfind("Q,", 0) != 0) eighteen += line;
    at = end;
  }
  writeFile(root_ / "again.csv", eighteen);
  const auto again = run({"--import-scores", (root_ / "again.csv").string(), second});
  ASSERT_EQ(again.status, 0) << again.err;
  std::string firstGolfers;
  for (const std::string& line : {std::string("P0,"), std::string("P1,")}) {
    const std::size_t from = golfers.out.find(line);
    // Cuts out the golfer's line with its line break. Q was registered last, with card 4, so
    // leaving him out does not move the card numbers of the other two and their lines can be
    // compared as they are.
    firstGolfers += golfers.out.substr(from, golfers.out.find('\n', from) + 1 - from);
  }
  const auto secondScores = run({"--export-scores", "-", second});
  EXPECT_EQ(secondScores.out, eighteen);
  EXPECT_EQ(run({"--export-golfers", "-", second}).out,
            "password,last_name,first_name,card,handicap_index,low_index,scores\r\n" + firstGolfers);
  // A file target is written whole.
  ASSERT_EQ(run({"--export-scores", (root_ / "out.csv").string(), second}).status, 0);
  EXPECT_EQ(readFile(root_ / "out.csv"), secondScores.out);
}

TEST_F(HandicapCommands, ABadRowRefusesTheWholeFileNamingLineColumnAndReason) {
  ASSERT_EQ(run({"--handicap-rules", "world", club_}).status, 0);
  // Puts a golfer into the club first. The case of a password that belongs to someone else needs
  // him, and his scores would show any damage a refused import did.
  ASSERT_EQ(importText(std::string(kHeader) + "OLD,KEPT,KAY,2026-01-01,18,90,70.0,113,\n").status, 0);
  const std::string good = "NEW,LATE,LEE,2026-01-02,18,90,70.0,113,\n";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"password,last_name,first_name,date,holes,score,course_rating\n" + good,
       "scores.csv:1: slope_rating: the column is missing"},
      {std::string(kHeader) + good + "NEW,LATE,LEE,2026-02-30,18,90,70.0,113,\n",
       "scores.csv:3: date: \"2026-02-30\" is no date"},
      {std::string(kHeader) + good + "NEW,LATE,LEE,2026-02-01,10,90,70.0,113,\n",
       "scores.csv:3: holes: must be 9 or 18"},
      {std::string(kHeader) + good + "NEW,LATE,LEE,2026-02-01,18,135,70.0,113,\n",
       "scores.csv:3: score: must be a whole number from 54 to 134"},
      {std::string(kHeader) + good + "NEW,LATE,LEE,2026-02-01,9,45,70.0,113,\n",
       "scores.csv:3: course_rating: must be 25.0 to 45.0"},
      {std::string(kHeader) + good + "NEW,LATE,LEE,2026-02-01,18,90,70.0,156,\n",
       "scores.csv:3: slope_rating: must be a whole number from 55 to 155"},
      {std::string(kHeader) + good + "NEW,LATE,LEE,2026-02-01,18,90,70.0,113,4\n",
       "scores.csv:3: pcc: must be -1 to 3"},
      {std::string(kHeader) + good + "NE W,LATE,LEE,2026-02-01,18,90,70.0,113,\n",
       "scores.csv:3: password: holds a character"},
      {std::string(kHeader) + good + "NEW,LATE2,LEE,2026-02-01,18,90,70.0,113,\n",
       "scores.csv:3: last_name: holds a character"},
      {std::string(kHeader) + good + "NEW,LATE,LEEEEEEEEEEEE,2026-02-01,18,90,70.0,113,\n",
       "scores.csv:3: first_name: is longer than 12"},
      {std::string(kHeader) + good + "OLD,OTHER,KAY,2026-02-01,18,90,70.0,113,\n",
       "scores.csv:3: last_name: password OLD belongs to KEPT"},
      {std::string(kHeader) + good + "NEW,LATE,LEE,2026-02-01,18,90\n",
       "scores.csv:3: the row has 6 fields, the header 9"},
      {std::string(kHeader) + good + "NEW,\"LATE,LEE,2026-02-01,18,90,70.0,113,\n",
       "scores.csv:3: a quoted field is not closed"},
      {std::string(kHeader) + "NEW,\"LA\nTE\",LEE,2026-02-01,18,90,70.0,113,\n" + good,
       "scores.csv:2: last_name: holds a character"},
      {std::string(kHeader) + "NEW,\"LATE\",LEE,2026-02-01,18,9O,70.0,113,\r\n", "scores.csv:2: score:"},
  };
  // Taken after OLD's import, so it holds real scores; every case is compared with this one
  // picture.
  const auto before = clubFiles();
  for (const Case& c : cases) {
    const auto outcome = importText(c.text);
    EXPECT_EQ(outcome.status, 1) << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("nothing was imported"), std::string::npos) << outcome.err;
    // Comparing after each case ties a stray write to the case that made it.
    EXPECT_EQ(clubFiles(), before) << c.message;
  }
}

}  // namespace
