/*
 * Reads and writes all golfers at once, and builds on that the switch between the rules, the
 * tidying of the handicap file and the score import. These load what they need, change the records
 * and entries in memory, and write only once that has succeeded. They do not call withRecordsLock
 * themselves, so the caller has to run them as its work to have the exclusive lock.
 */
#include "kiosk/data/handicap_club.h"

#include <span>
#include <utility>

#include "kiosk/data/data_file.h"
#include "kiosk/data/purge_recovery.h"

namespace kiosk {

platform::Result<std::vector<GolferRecord>> readGolfers(platform::FileSystem& files) {
  std::vector<GolferRecord> records;
  if (!files.exists(kDataFileName)) return records;
  DataFile data(files);
  if (platform::Status opened = data.open(); !opened) return opened;
  const int count = data.recordCount();
  records.reserve(static_cast<std::size_t>(count));
  constexpr int kBlock = 2048;
  std::vector<char> bytes(static_cast<std::size_t>(kBlock) * kRecordSize);
  for (int first = 1; first <= count; first += kBlock) {
    // The last block may be shorter: with 5000 records it starts at 4097 and holds 5000 - 4097 + 1
    // = 904.
    const int n = std::min(kBlock, count - first + 1);
    const std::span<char> block(bytes.data(), static_cast<std::size_t>(n) * kRecordSize);
    if (platform::Status read = data.readRecords(first, n, block); !read) return read;
    for (int i = 0; i < n; ++i) {
      records.push_back(decodeRecord(
          std::span<const char, kRecordSize>(block.data() + static_cast<std::size_t>(i) * kRecordSize, kRecordSize)));
    }
  }
  return records;
}

platform::Status writeGolfers(platform::FileSystem& files, const std::vector<GolferRecord>& records,
                              HandicapEntries&& entries) {
  {
    // This scope frees the encoded handicap text before the record bytes are built, so the two
    // large strings are not held together.
    const std::string text = encodeHandicapFile(std::move(entries));
    if (platform::Status saved = files.replace(kHandicapFileName, text, platform::FileAccess::ownerAndGroup); !saved) {
      return platform::Status::failure("cannot write " + std::string(kHandicapFileName) + " (" + saved.why() + ")");
    }
  }
  std::string bytes;
  bytes.reserve(records.size() * kRecordSize);
  for (const GolferRecord& r : records) {
    const RecordBytes b = encodeRecord(r);
    bytes.append(b.data(), b.size());
  }
  if (platform::Status replaced = files.replace(kDataFileName, bytes, platform::FileAccess::ownerAndGroup); !replaced) {
    return platform::Status::failure("cannot write " + std::string(kDataFileName) + " (" + replaced.why() + ")");
  }
  return {};
}

platform::Status withRecordsLock(platform::FileSystem& files, const std::function<bool(int)>& wait,
                                 const std::function<platform::Status()>& work) {
  ClubLocks locks(files);
  if (platform::Status opened = locks.open(); !opened) return opened;
  const platform::Result<LockState> lock = locks.take(ClubLock::records, platform::LockMode::exclusive, wait);
  if (!lock) return platform::Status::failure("cannot lock the golfer file: " + lock.why());
  if (*lock == LockState::busy) return platform::Status::failure("a kiosk kept the golfer file busy; try again");
  HeldLock held(locks, ClubLock::records);
  // Checked with the lock already held and before work runs, which might otherwise replace the
  // data file while a purge is half done.
  if (files.exists(kOldDataFileName) || files.exists(kNewDataFileName)) {
    return platform::Status::failure("an interrupted purge left its files; start a kiosk once to tidy them");
  }
  return work();
}

platform::Result<RulesSwitch> switchRules(platform::FileSystem& files, HandicapRules rules, bool nineHoleCourse,
                                          world::Day day) {
  (void)nineHoleCourse;
  platform::Result<ClubHandicap> club = loadClubHandicap(files);
  if (!club) return club.status();
  RulesSwitch result;
  // Already under the wanted rules: returns with changed false and nothing written, so asking
  // twice does not take the classic scores twice.
  if (club->rules == rules) return result;
  platform::Result<std::vector<GolferRecord>> records = readGolfers(files);
  if (!records) return records.status();
  platform::Result<HandicapEntries> entries = loadHandicapFile(files);
  if (!entries) return entries.status();
  result.changed = true;
  ClubHandicap next = *club;
  next.rules = rules;
  if (rules == HandicapRules::world) {
    next.switched = day;
    result.slope = next.switchSlope();
    for (GolferRecord& record : *records) {
      // The copy keeps the record as stored: putGolfer needs its stamp, and the classic handicap
      // is read from it once record.handicap holds the index.
      const GolferRecord before = record;
      const world::Golfer golfer = classicRounds(record, next, day);
      record.handicap = indexField(world::standingOf(golfer).index);
      // Comes after the index is in the record, because the handicap bytes are part of the stamp
      // that ties the entry to it. putGolfer makes a fresh entry without a classic handicap, so
      // that value is set afterwards.
      putGolfer(*entries, &before, record, golfer);
      (*entries)[handicapKey(record)].classicHandicap = before.handicap.bits;
      ++result.golfers;
    }
  } else {
    for (GolferRecord& record : *records) {
      const auto it = entries->find(handicapKey(record));
      // Without an entry or a kept classic value there is nothing to put back, and the record
      // keeps its index.
      if (it == entries->end() || !it->second.classicHandicap) continue;
      // Any save since the switch changed the record's score bytes.
      if (it->second.current.stamp != scoreStamp(record)) continue;
      record.handicap.bits = *it->second.classicHandicap;
      ++result.restored;
    }
    // Putting a handicap back changes the record's stamp, so the entry's current state need not
    // fit any more. Such an entry goes here, unless its previous state fits the restored bytes.
    keepMatching(*entries, *records);
  }
  // The golfer files first: a crash before the club file leaves the club
  // in its old rules, whose files are whole.
  if (platform::Status written = writeGolfers(files, *records, std::move(*entries)); !written) return written;
  if (platform::Status saved = saveClubHandicap(files, next); !saved) return saved;
  return result;
}

platform::Status tidyHandicapFile(platform::FileSystem& files) {
  if (!files.exists(kHandicapFileName)) return {};
  platform::Result<HandicapEntries> entries = loadHandicapFile(files);
  if (!entries) return entries.status();
  const platform::Result<std::vector<GolferRecord>> records = readGolfers(files);
  if (!records) return records.status();
  const std::size_t before = entries->size();
  keepMatching(*entries, *records);
  // keepMatching only removes entries, so an equal count means none has gone. The file is then
  // left alone, even if a previous state was dropped in memory.
  if (entries->size() == before) return {};
  return saveHandicapFile(files, *entries);
}

platform::Result<ImportCount> importScoreFile(platform::FileSystem& files, std::string text, std::string_view fileName,
                                              bool nineHoleCourse, std::string_view registrationDate) {
  const platform::Result<ClubHandicap> club = loadClubHandicap(files);
  if (!club) return club.status();
  platform::Result<ScoreRows> rows = readScoreRows(text, fileName, club->world(), nineHoleCourse);
  if (!rows) return rows.status();
  std::string().swap(text);
  platform::Result<std::vector<GolferRecord>> records = readGolfers(files);
  if (!records) return records.status();
  platform::Result<HandicapEntries> entries = loadHandicapFile(files);
  if (!entries) return entries.status();
  if (club->world()) keepMatching(*entries, *records);
  platform::Result<ImportCount> count = importScores(*records, *entries, *club, *rows, registrationDate, fileName);
  // The import works on the copies in memory, so a refusal here leaves both files as they were.
  if (!count) return count;
  // The rows are posted: their room goes before the files are written.
  ScoreRows().golfers.swap(rows->golfers);
  std::vector<ScoreRow>().swap(rows->rows);
  if (club->world()) {
    if (platform::Status written = writeGolfers(files, *records, std::move(*entries)); !written) return written;
  } else {
    // Under the classic rules only the data file is written; the handicap file stays as it is on
    // disk.
    std::string bytes;
    bytes.reserve(records->size() * kRecordSize);
    for (const GolferRecord& r : *records) {
      const RecordBytes b = encodeRecord(r);
      bytes.append(b.data(), b.size());
    }
    if (platform::Status replaced = files.replace(kDataFileName, bytes, platform::FileAccess::ownerAndGroup);
        !replaced) {
      return platform::Status::failure("cannot write " + std::string(kDataFileName) + " (" + replaced.why() + ")");
    }
  }
  return count;
}

}  // namespace kiosk
