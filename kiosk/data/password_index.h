// The password index: one entry per record of the data file, sorted by
// password, through which every screen finds its golfers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"

namespace kiosk {

struct IndexEntry {
  std::int16_t recordNumber = 0;  // counted from 1
  FixedText<8> password;          // exactly as stored in the record
  bool operator==(const IndexEntry&) const = default;
};

enum class LookupResult { found, notFound, readFailed };

// The record last read for a screen, as it was in the file: a save writes
// over it only while the file still holds these bytes there.
struct OpenedRecord {
  int recordNumber = 0;  // 0: none
  RecordBytes bytes{};
  std::optional<platform::FileIdentity> file;
};

// A lookup reads as its result; why tells what could not be read.
struct Lookup {
  LookupResult result = LookupResult::notFound;
  std::string why;
  operator LookupResult() const { return result; }  // NOLINT: compared as its result
};

// Positions are counted from 1. The index grows with the data file, up to
// the 16-bit record count of DataFile.
class PasswordIndex {
 public:
  explicit PasswordIndex(DataFile& data) : data_(data) {}

  // Reopens the data file, counts its records and builds the sorted index
  // from them, reading the file in a few large reads. On failure the index
  // is left empty and the data file closed, so that nothing is written on
  // the strength of a partial index.
  platform::Status rebuildIndex();
  // The same, keeping the records read: on success records holds the whole
  // file, record n at byte (n - 1) x 183, for a caller that needs them all.
  platform::Status rebuildIndex(std::vector<char>& records);
  // Reopens the data file, just written and flushed as the records of the
  // entries at positions (each 1 to recordCount(), in rising order), and
  // makes those entries the index without reading the file again: record k
  // is the one of positions[k - 1], its password unchanged, so the order
  // holds. A file found to hold another number of records is read as
  // rebuildIndex reads it. Fails as rebuildIndex does.
  platform::Status rebuildIndexKeeping(std::span<const int> positions);

  // Shell sort of positions 1 to recordCount() by password, comparing the
  // 8 stored bytes by unsigned value. Equal passwords are never exchanged
  // with each other directly, yet may change order through other moves.
  void sortIndex();

  // Binary search for text, compared exactly as passed against each probed
  // entry's password without its trailing blanks; on a match reads that one
  // record into record and sets indexPosition() to the match. Otherwise the
  // record is left untouched and indexPosition() holds the last position
  // probed (unchanged when the index is empty). The search agrees with the
  // sort for passwords of bytes from the blank up, which is all the entry
  // screens allow; a byte below the blank (written by another tool) can hide
  // a password that is a prefix of it, which readIndexedRecord still reaches.
  Lookup lookupPassword(std::string_view text, GolferRecord& record);
  // The same search, without reading and without moving indexPosition():
  // the matching position, if any. For checks of a password being taken.
  std::optional<int> findPassword(std::string_view text) const;
  // Reads the record of the entry at position into record and sets
  // indexPosition() to it. Unlike a lookup by the entry's password, this
  // reaches every entry even when passwords are not unique.
  platform::Status readIndexedRecord(int position, GolferRecord& record);

  // Adds an entry after the last one (unsorted until sortIndex()); refused
  // once the index holds DataFile::kMaxRecords entries.
  platform::Status appendEntry(std::int16_t recordNumber, const FixedText<8>& password);

  // The number of entries, which after rebuildIndex() is the number of
  // records in the data file.
  std::int16_t recordCount() const { return static_cast<std::int16_t>(slots_.size()); }
  std::int16_t indexPosition() const { return indexPosition_; }
  // The entry at position, 1 <= position <= recordCount(); an entry of
  // record number 0 for any other position.
  IndexEntry entry(int position) const;

  DataFile& dataFile() { return data_; }
  // Set by every lookup that finds a golfer and every indexed read; kept
  // across rebuilds, so that a save after a rebuild still checks against
  // what the screen showed.
  OpenedRecord& opened() { return opened_; }

 private:
  friend class IndexedReader;

  // An entry with its password held as a big-endian number, so that one
  // integer comparison gives the unsigned byte-by-byte order.
  struct Slot {
    std::uint64_t key;
    std::int16_t recordNumber;
  };
  // Position of the match, or nothing; lastProbe receives the last probe.
  std::optional<int> search(std::string_view text, int& lastProbe) const;
  platform::Status readOpened(int recordNumber, GolferRecord& record);
  // One entry per record of the bytes, sorted.
  void indexRecords(std::span<const char> records);
  // Makes the index of the records' entries, given in the file's order:
  // the index held is kept when it is theirs already (holdsIndexOf), as
  // sorting them would give it again; otherwise they are sorted.
  void indexEntries(std::vector<Slot> fileOrder);
  // True when the index held has one entry per record, each with its
  // record's password, in strictly rising order of passwords. With no two
  // passwords alike there is only one sorted order, so that a sort of the
  // records' entries would give exactly the entries held.
  bool holdsIndexOf(const std::vector<Slot>& fileOrder) const;

  DataFile& data_;
  OpenedRecord opened_;
  std::vector<Slot> slots_;
  std::int16_t indexPosition_ = 0;
};

// Reads the records of index entries for a walk over many positions, as
// readIndexedRecord does, from the data file read a large block at a time:
// a few reads for a whole file where one read per record costs thousands.
// A record whose block cannot be read whole is read alone, so that only the
// records that cannot be read fail, each with its own reason. The reader
// must not outlive a rebuild of the index or a reopening of the data file.
class IndexedReader {
 public:
  static constexpr int kBlockRecords = 2048;

  explicit IndexedReader(PasswordIndex& index);

  // The record of the entry at position, or the failure readIndexedRecord
  // gives. The index's position and opened record are left to settle(),
  // unless the record had to be read alone.
  platform::Status read(int position, GolferRecord& record);
  // Leaves indexPosition() and opened() as readIndexedRecord of the last
  // record read would have left them. Called before anything may look at
  // the index or leave the walk, and at its end.
  void settle();

 private:
  // The bytes of record n, reading its block if not yet read; nullptr when
  // that block cannot be read whole.
  const char* recordBytes(int recordNumber);

  PasswordIndex& index_;
  int records_;  // of the data file when the reader was made
  std::unique_ptr<char[]> bytes_;
  enum class Block : signed char { unread, read, unreadable };
  std::vector<Block> blocks_;
  int unsettled_ = 0;  // position read from the blocks and not yet settled
  const char* unsettledBytes_ = nullptr;
};

}  // namespace kiosk
