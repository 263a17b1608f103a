// A club folder for parweb's tests and benchmark, and a score saved in it
// as a kiosk saves one (through the kiosk's data code, under its locks):
//   club_tool make DIR COUNT              ITEM.003 and COUNT golfers
//   club_tool score DIR CARD SCORE RATING a new score for the golfer of CARD
// The first golfer is always O'NEIL, PAT, card 2, password BIRDIE, with
// twelve scores; one golfer in ten after the first few is marked for removal.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "kiosk/data/club_locks.h"
#include "kiosk/data/club_settings.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/handicap.h"
#include "kiosk/data/password_index.h"
#include "kiosk/data/shared_writes.h"
#include "platform/posix/posix_files.h"

namespace {

// make() draws from these tables with next(20) and next(16), so the numbers there have to follow
// the count of names here: a larger one would read past the end, a smaller one would leave names
// unused.
const char* const kLastNames[] = {"SMITH",   "JONES",    "TAYLOR", "BROWN",    "WILLIAMS", "WILSON", "JOHNSON",
                                  "DAVIES",  "ROBINSON", "WRIGHT", "THOMPSON", "EVANS",    "WALKER", "WHITE",
                                  "ROBERTS", "GREEN",    "HALL",   "WOOD",     "JACKSON",  "CLARKE"};
const char* const kFirstNames[] = {"ANN",  "BOB",  "CLAIRE", "DAVE", "EMMA", "FRANK", "GRACE", "HUGH",
                                   "IRIS", "JACK", "KATE",   "LEO",  "MAY",  "NED",   "OLGA",  "PETE"};

// Gives back 1 so that a caller can report and leave in one statement; main passes it on as the
// exit status.
int fail(const std::string& why) {
  std::fprintf(stderr, "club_tool: %s\n", why.c_str());
  return 1;
}

// Slot 1 holds the newest score. With 80 and 85 in slots 1 and 2, adding 90 gives 90, 80, 85, and
// what was in the last slot drops out.
void addScore(kiosk::GolferRecord& record, std::int16_t score, float rating) {
  kiosk::ScoreTable table;
  kiosk::loadScoreTable(record, table);
  // Runs from the oldest slot down, so each value is copied before its slot is overwritten.
  // Counting upwards would spread slot 1 over the whole table.
  for (int k = kiosk::kScoreSlots - 1; k >= 1; --k) {
    table.score(k + 1) = table.score(k);
    table.rating(k + 1) = table.rating(k);
  }
  table.score(1) = score;
  table.rating(1) = kiosk::Float32::of(rating);
  record.newScore = score;
  record.newRating = kiosk::Float32::of(rating);
  // Raised before the handicap is worked out, because computeHandicap is given the count with the
  // new score in it.
  record.totalScores = static_cast<std::int16_t>(record.totalScores + 1);
  record.handicap = kiosk::Float32::of(kiosk::computeHandicap(table, record.totalScores));
  // The table is a working copy, so without this the record would keep its old scores beside the
  // new handicap.
  kiosk::storeScoreTable(table, record);
}

int make(const std::string& folder, int count) {
  platform::PosixFileSystem files(folder);
  kiosk::ClubSettings settings;
  settings.clubName = "Heron Creek Golf Club";
  settings.clubLine2 = "Millbrook Road, Lakeside";
  settings.defaultRating = "70.5";
  settings.nineHoleCourse = "18";
  if (const platform::Status saved = kiosk::saveSettings(files, settings); !saved) return fail(saved.why());
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * kiosk::kRecordSize);
  // The fixed seed makes the same COUNT give the same golfers on every run. One more or one fewer
  // call of next() changes everything drawn after it.
  unsigned seed = 12345;
  // Gives 0 to range - 1. The upper bits are used because the low bits of such a generator repeat
  // after a few steps. The multiplication may overflow, which for unsigned wraps round by
  // definition.
  auto next = [&seed](unsigned range) {
    seed = seed * 1103515245U + 12345U;
    return (seed >> 16) % range;
  };
  for (int i = 0; i < count; ++i) {
    kiosk::GolferRecord record;
    // Cards start at 2 and follow the position in the file. They fit the 16-bit field up to a
    // COUNT of 32766.
    record.cardNumber = static_cast<std::int16_t>(i + 2);
    record.startDate.set("04-1" + std::to_string(i % 10) + "-2024");
    int scores = 0;
    if (i == 0) {
      record.password.set("BIRDIE");
      record.lastName.set("O'NEIL");
      record.firstName.set("PAT");
      scores = 12;
    } else {
      record.password.set("P" + std::to_string(i));
      // Two golfers in three get SON added, as in SMITHSON, which gives more different names than
      // the table has.
      record.lastName.set(kLastNames[next(20)] + std::string(i % 3 == 0 ? "" : "SON"));
      record.firstName.set(kFirstNames[next(16)]);
      scores = static_cast<int>(next(26));
      // The first one marked is i = 10, then 20, 30 and so on.
      if (i > 5 && i % 10 == 0) record.deleteMark.set("*");
    }
    const int skill = 72 + static_cast<int>(next(30));
    for (int s = 0; s < scores; ++s) {
      const float rating = 68.0F + static_cast<float>(next(60)) / 10.0F;
      // Scores start between skill - 4 and skill + 9 and fall by one every four rounds, so a
      // golfer improves over time. The rating is drawn in a statement of its own, which fixes the
      // order of the two draws.
      addScore(record, static_cast<std::int16_t>(skill + static_cast<int>(next(14)) - 4 - s / 4), rating);
    }
    const kiosk::RecordBytes r = kiosk::encodeRecord(record);
    bytes.append(r.begin(), r.end());
  }
  if (const platform::Status written = files.replace(kiosk::kDataFileName, bytes, platform::FileAccess::ownerAndGroup);
      !written) {
    return fail(written.why());
  }
  kiosk::ClubLocks locks(files);
  if (const platform::Status opened = locks.open(); !opened) return fail(opened.why());
  std::printf("%d golfers in %s\n", count, folder.c_str());
  return 0;
}

// As the kiosk saves a score: the record found through the password index,
// changed in memory and written back under the exclusive records lock only
// if the file still holds it as it was read.
int score(const std::string& folder, int card, int value, float rating) {
  platform::PosixFileSystem files(folder);
  kiosk::ClubLocks locks(files);
  if (const platform::Status opened = locks.open(); !opened) return fail(opened.why());
  kiosk::DataFile data(files);
  kiosk::PasswordIndex index(data);
  // Each failed try waits 10 ms and asks for another while the count is below 500, so a busy file
  // is given about five seconds.
  const platform::Result<kiosk::LockState> taken =
      locks.take(kiosk::ClubLock::records, platform::LockMode::exclusive, [](int tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return tries < 500;
      });
  if (!taken || *taken != kiosk::LockState::taken) return fail("the golfer file stayed busy");
  // Made only once the lock is known to be taken, and in scope until the function returns, so the
  // index, the read and the save all fall under one lock.
  kiosk::HeldLock held(locks, kiosk::ClubLock::records);
  if (const platform::Status rebuilt = index.rebuildIndex(); !rebuilt) return fail(rebuilt.why());
  for (int position = 1; position <= index.recordCount(); ++position) {
    platform::Result<kiosk::IndexedGolfer> read = index.readIndexedRecord(position);
    if (!read) return fail(read.why());
    // A reference into read, so the new score goes into that record while read->opened still tells
    // how the record was found.
    kiosk::GolferRecord& record = read->record;
    if (record.cardNumber != card) continue;
    addScore(record, static_cast<std::int16_t>(value), rating);
    const platform::Result<kiosk::SaveOutcome> saved = kiosk::saveOpenedRecord(data, read->opened, record);
    if (!saved) return fail("not saved: " + saved.why());
    if (*saved != kiosk::SaveOutcome::saved) return fail("not saved: the record is no longer as read");
    std::printf("saved %d (%.1f) for card %d: handicap %.2f\n", value, static_cast<double>(rating), card,
                static_cast<double>(record.handicap.value()));
    return 0;
  }
  return fail("no golfer has card " + std::to_string(card));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  // argc counts the program's name too: 4 is make with two arguments, 6 is score with four.
  if (command == "make" && argc == 4) return make(argv[2], std::stoi(argv[3]));
  if (command == "score" && argc == 6)
    return score(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), std::stof(argv[5]));
  std::fprintf(stderr, "usage: club_tool make DIR COUNT | score DIR CARD SCORE RATING\n");
  return 2;
}
