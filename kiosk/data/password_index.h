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
#include "kiosk/data/world_handicap.h"

namespace kiosk {

struct IndexEntry {
  std::int16_t recordNumber = 0;  // counted from 1
  FixedText<8> password;          // exactly as stored in the record
  bool operator==(const IndexEntry&) const = default;
};

// A record read for a screen, as it was in the file: a save writes over it
// only while the file still holds these bytes there.
struct OpenedRecord {
  int recordNumber = 0;  // 0: none
  RecordBytes bytes{};
  std::optional<platform::FileIdentity> file;
};

// A golfer read through the index: the entry's position, the record, and
// the record as opened, which the screen keeps for its save.
struct IndexedGolfer {
  int position = 0;
  GolferRecord record;
  OpenedRecord opened;
  // Under today's handicap rules: the golfer's rounds as changed in memory,
  // saved with the record; empty while unchanged.
  std::optional<world::Golfer> rounds;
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
  // record. Nothing when no entry matches; a failure when the record found
  // cannot be read. The search agrees with the sort for passwords of bytes
  // from the blank up, which is all the entry screens allow; a byte below
  // the blank (written by another tool) can hide a password that is a
  // prefix of it, which readIndexedRecord still reaches.
  platform::Result<std::optional<IndexedGolfer>> lookupPassword(std::string_view text);
  // The same search, without reading: the matching position, if any. For
  // checks of a password being taken.
  std::optional<int> findPassword(std::string_view text) const;
  // Reads the record of the entry at position. Unlike a lookup by the
  // entry's password, this reaches every entry even when passwords are not
  // unique.
  platform::Result<IndexedGolfer> readIndexedRecord(int position);

  // Adds an entry after the last one (unsorted until sortIndex()); refused
  // once the index holds DataFile::kMaxRecords entries.
  platform::Status appendEntry(std::int16_t recordNumber, const FixedText<8>& password);

  // The number of entries, which after rebuildIndex() is the number of
  // records in the data file.
  std::int16_t recordCount() const { return static_cast<std::int16_t>(slots_.size()); }
  // The entry at position, 1 <= position <= recordCount(); an entry of
  // record number 0 for any other position.
  IndexEntry entry(int position) const;

  DataFile& dataFile() { return data_; }

 private:
  friend class IndexedReader;

  // An entry with its password held as a big-endian number, so that one
  // integer comparison gives the unsigned byte-by-byte order.
  struct Slot {
    std::uint64_t key;
    std::int16_t recordNumber;
  };
  platform::Result<IndexedGolfer> readOpened(int position);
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
  std::vector<Slot> slots_;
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
  // gives.
  platform::Status read(int position, GolferRecord& record);

 private:
  // The bytes of record n, reading its block if not yet read; nullptr when
  // that block cannot be read whole.
  const char* recordBytes(int recordNumber);

  PasswordIndex& index_;
  int records_;  // of the data file when the reader was made
  std::unique_ptr<char[]> bytes_;
  enum class Block : signed char { unread, read, unreadable };
  std::vector<Block> blocks_;
};

}  // namespace kiosk
