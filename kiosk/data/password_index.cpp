/*
 * Finds a golfer's record by password: holds in memory a slot for each record of the data file,
 * the password as a 64-bit number with the record's number, and reads the records themselves from
 * the file when asked. A rebuild collects the slots in file order and hands them to indexEntries,
 * which sorts them unless the index held is already the right one. Positions in the index and
 * record numbers both count from 1. IndexedReader serves walks over the index, keeping the blocks
 * of records it has read.
 */
#include "kiosk/data/password_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace kiosk {
namespace {

// Records read per call while rebuilding: a few large reads, not one per
// record, for a file of up to 32,767 records (6 MB).
constexpr int kChunkRecords = 8192;

// The first byte becomes the highest, so comparing two keys as numbers orders the passwords by
// unsigned byte, as compareText does. AB and six blanks give 0x4142202020202020. A little-endian
// machine loads the first byte lowest, hence the swap.
std::uint64_t keyOf(const char* password) {
  std::uint64_t key = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&key, password, sizeof key);
    return __builtin_bswap64(key);
  }
  for (int i = 0; i < 8; ++i) key = (key << 8) | static_cast<unsigned char>(password[i]);
  return key;
}

FixedText<8> passwordOf(std::uint64_t key) {
  FixedText<8> password;
  if constexpr (std::endian::native == std::endian::little) {
    key = __builtin_bswap64(key);
    std::memcpy(password.bytes.data(), &key, sizeof key);
    return password;
  }
  for (int i = 7; i >= 0; --i) {
    password.bytes[static_cast<std::size_t>(i)] = static_cast<char>(key & 0xFF);
    key >>= 8;
  }
  return password;
}

// Byte by byte by unsigned value; a string that is the start of a longer
// one comes first.
int compareText(std::string_view a, std::string_view b) {
  const int common = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (common != 0) return common;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

// On a failure the index is left empty, so that no lookup goes by slots of an older file; after a
// failed read the file is closed too.
platform::Status PasswordIndex::rebuildIndex() {
  if (platform::Status opened = data_.open(); !opened) {
    slots_.clear();
    return opened;
  }
  const int count = data_.recordCount();
  std::vector<Slot> fileOrder;
  fileOrder.reserve(static_cast<std::size_t>(count));
  std::vector<char> chunk(static_cast<std::size_t>(std::min(count, kChunkRecords)) * kRecordSize);
  for (int first = 1; first <= count; first += kChunkRecords) {
    const int n = std::min(kChunkRecords, count - first + 1);
    const std::span<char> bytes(chunk.data(), static_cast<std::size_t>(n) * kRecordSize);
    if (platform::Status read = data_.readRecords(first, n, bytes); !read) {
      slots_.clear();
      data_.close();
      return read;
    }
    for (int i = 0; i < n; ++i) {
      // The password is the first field of a record.
      const char* password = bytes.data() + static_cast<std::size_t>(i) * kRecordSize;
      fileOrder.push_back(Slot{keyOf(password), static_cast<std::int16_t>(first + i)});
    }
  }
  indexEntries(std::move(fileOrder));
  return {};
}

// Also leaves the bytes of the whole file in records, in file order, which saves the caller a
// second read. A failed read empties records; a failed open leaves it as it was.
platform::Status PasswordIndex::rebuildIndex(std::vector<char>& records) {
  if (platform::Status opened = data_.open(); !opened) {
    slots_.clear();
    return opened;
  }
  const int count = data_.recordCount();
  records.resize(static_cast<std::size_t>(count) * kRecordSize);
  for (int first = 1; first <= count; first += kChunkRecords) {
    const int n = std::min(kChunkRecords, count - first + 1);
    const std::span<char> bytes(records.data() + static_cast<std::size_t>(first - 1) * kRecordSize,
                                static_cast<std::size_t>(n) * kRecordSize);
    if (platform::Status read = data_.readRecords(first, n, bytes); !read) {
      records.clear();
      slots_.clear();
      data_.close();
      return read;
    }
  }
  indexRecords(records);
  return {};
}

// For a file rewritten with only the records at these index positions, in this order: positions 2
// and 5 become records 1 and 2 with their old keys. Nothing is sorted here, so the positions must
// lie in the index and rise for the result to be in password order.
platform::Status PasswordIndex::rebuildIndexKeeping(std::span<const int> positions) {
  std::vector<Slot> kept;
  kept.reserve(positions.size());
  for (const int position : positions) {
    kept.push_back(
        Slot{slots_[static_cast<std::size_t>(position - 1)].key, static_cast<std::int16_t>(kept.size() + 1)});
  }
  slots_.clear();
  if (platform::Status opened = data_.open(); !opened) return opened;
  // Another count than written: something else has changed the file since,
  // and the file itself is what counts.
  if (static_cast<std::size_t>(data_.recordCount()) != kept.size()) return rebuildIndex();
  slots_ = std::move(kept);
  return {};
}

void PasswordIndex::indexRecords(std::span<const char> records) {
  const std::size_t count = records.size() / kRecordSize;
  std::vector<Slot> fileOrder;
  fileOrder.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The password is the first field of a record.
    fileOrder.push_back(Slot{keyOf(records.data() + i * kRecordSize), static_cast<std::int16_t>(i + 1)});
  }
  indexEntries(std::move(fileOrder));
}

void PasswordIndex::indexEntries(std::vector<Slot> fileOrder) {
  if (holdsIndexOf(fileOrder)) return;
  slots_ = std::move(fileOrder);
  sortIndex();
}

// True when the slots are what sorting fileOrder would give. Each slot must carry the key its
// record has now, and keys must rise strictly; different keys mean different records, so with
// equal sizes none is missing. Two equal passwords give false, since their order is for sortIndex
// to decide.
bool PasswordIndex::holdsIndexOf(const std::vector<Slot>& fileOrder) const {
  if (slots_.size() != fileOrder.size()) return false;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    if (slot.recordNumber < 1 || static_cast<std::size_t>(slot.recordNumber) > fileOrder.size()) return false;
    if (fileOrder[static_cast<std::size_t>(slot.recordNumber) - 1].key != slot.key) return false;
    if (i > 0 && slots_[i - 1].key >= slot.key) return false;
  }
  return true;
}

void PasswordIndex::sortIndex() {
  const auto byKey = [](const Slot& a, const Slot& b) { return a.key < b.key; };
  // In order already (the file a purge wrote): the sort below would
  // exchange nothing.
  if (std::is_sorted(slots_.begin(), slots_.end(), byKey)) return;
  // With every password different there is only one order, which a quicker
  // sort finds as well; equal passwords need the exchanges below, which
  // decide their order.
  std::vector<Slot> sorted = slots_;
  std::sort(sorted.begin(), sorted.end(), byKey);
  if (std::adjacent_find(sorted.begin(), sorted.end(), [](const Slot& a, const Slot& b) { return a.key == b.key; }) ==
      sorted.end()) {
    slots_ = std::move(sorted);
    return;
  }
  // Equal passwords can leave file order here: with B, B, A, C as records 1 to 4, the gap of 2
  // exchanges records 1 and 3, and the result is 3, 2, 1, 4. A stable sort would put 1 before 2,
  // and findPassword would then open record 1 for B instead of record 2.
  const std::size_t n = slots_.size();
  for (std::size_t gap = n / 2; gap > 0; gap /= 2) {
    std::size_t limit = n - gap;
    for (;;) {
      std::size_t lastSwap = 0;  // 1-based row of the last exchange
      for (std::size_t row = 0; row < limit; ++row) {
        if (slots_[row].key > slots_[row + gap].key) {
          std::swap(slots_[row], slots_[row + gap]);
          lastSwap = row + 1;
        }
      }
      if (lastSwap == 0) break;
      // Pairs beyond the last exchange are in order already, so the next pass stops there.
      limit = lastSwap;
    }
  }
}

// Halves the range of positions: of seven, 4 comes first, then 2 or 6. Among equal passwords it
// returns the one it meets first, which need not be the lowest position. An empty index gives no
// match.
std::optional<int> PasswordIndex::findPassword(std::string_view text) const {
  int low = 1;
  int high = static_cast<int>(slots_.size());
  while (low <= high) {
    const int middle = (low + high) / 2;
    const FixedText<8> candidate = passwordOf(slots_[static_cast<std::size_t>(middle - 1)].key);
    const int order = compareText(text, candidate.trimmed());
    if (order == 0) return middle;
    if (order > 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return std::nullopt;
}

platform::Result<std::optional<IndexedGolfer>> PasswordIndex::lookupPassword(std::string_view text) {
  const std::optional<int> match = findPassword(text);
  if (!match) return std::optional<IndexedGolfer>();
  platform::Result<IndexedGolfer> read = readOpened(*match);
  if (!read) return read.status();
  return std::optional<IndexedGolfer>(*read);
}

platform::Result<IndexedGolfer> PasswordIndex::readIndexedRecord(int position) {
  if (position < 1 || position > recordCount()) {
    return platform::Status::failure("position " + std::to_string(position) + " is not in the index of " +
                                     std::to_string(recordCount()) + " entries");
  }
  return readOpened(position);
}

// The entry goes to the end whatever its password, while findPassword relies on the order, so it
// may not be found until a rebuild has sorted the slots.
platform::Status PasswordIndex::appendEntry(std::int16_t recordNumber, const FixedText<8>& password) {
  if (slots_.size() >= static_cast<std::size_t>(DataFile::kMaxRecords)) {
    return platform::Status::failure("the index is full: it holds " + std::to_string(DataFile::kMaxRecords) +
                                     " entries");
  }
  slots_.push_back(Slot{keyOf(password.bytes.data()), recordNumber});
  return {};
}

IndexEntry PasswordIndex::entry(int position) const {
  if (position < 1 || position > recordCount()) return IndexEntry{};
  const Slot& slot = slots_[static_cast<std::size_t>(position - 1)];
  return IndexEntry{slot.recordNumber, passwordOf(slot.key)};
}

// The caller must have checked the position. The record is read from the file each time, and its
// raw bytes and the file's identity go back with the decoded fields.
platform::Result<IndexedGolfer> PasswordIndex::readOpened(int position) {
  const int recordNumber = slots_[static_cast<std::size_t>(position - 1)].recordNumber;
  RecordBytes bytes{};
  if (platform::Status read = data_.readRecords(recordNumber, 1, bytes); !read) return read;
  return IndexedGolfer{position, decodeRecord(bytes), OpenedRecord{recordNumber, bytes, data_.identity()}, {}};
}

// Fixes the number of records at this moment; a file not open counts as empty. The buffer is not
// cleared, so its bytes mean something only where the block is marked read. Both sizes come from
// records_, which must be declared before bytes_ and blocks_.
IndexedReader::IndexedReader(PasswordIndex& index)
    : index_(index),
      records_(index.data_.isOpen() ? index.data_.recordCount() : 0),
      bytes_(std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(records_) * kRecordSize)),
      blocks_(static_cast<std::size_t>((records_ + kBlockRecords - 1) / kBlockRecords), Block::unread) {}

const char* IndexedReader::recordBytes(int recordNumber) {
  if (recordNumber < 1 || recordNumber > records_) return nullptr;
  const int block = (recordNumber - 1) / kBlockRecords;
  Block& state = blocks_[static_cast<std::size_t>(block)];
  const int first = block * kBlockRecords + 1;
  if (state == Block::unread) {
    const int n = std::min(kBlockRecords, records_ - first + 1);
    const std::span<char> bytes(bytes_.get() + static_cast<std::size_t>(first - 1) * kRecordSize,
                                static_cast<std::size_t>(n) * kRecordSize);
    // A block that failed is marked as well, so it is not tried again for each of its records;
    // read then goes to them one by one.
    state = index_.data_.readRecords(first, n, bytes) ? Block::read : Block::unreadable;
  }
  if (state != Block::read) return nullptr;
  return bytes_.get() + static_cast<std::size_t>(recordNumber - 1) * kRecordSize;
}

platform::Status IndexedReader::read(int position, GolferRecord& record) {
  const char* bytes = position >= 1 && position <= index_.recordCount()
                          ? recordBytes(index_.slots_[static_cast<std::size_t>(position - 1)].recordNumber)
                          : nullptr;
  if (bytes == nullptr) {
    // Read alone, which gives the reason, or the record after all.
    platform::Result<IndexedGolfer> alone = index_.readIndexedRecord(position);
    if (!alone) return alone.status();
    record = alone->record;
    return {};
  }
  // The records of a walk lie all over the file: the one a few positions on
  // is fetched into the cache while this one is used.
  constexpr int kAhead = 8;
  if (position + kAhead <= index_.recordCount()) {
    const int ahead = index_.slots_[static_cast<std::size_t>(position + kAhead - 1)].recordNumber;
    // Only a block already read is fetched from: the fetch must not cause a read of the file, and
    // the other bytes are not filled yet.
    if (ahead >= 1 && ahead <= records_ &&
        blocks_[static_cast<std::size_t>((ahead - 1) / kBlockRecords)] == Block::read) {
      prefetchRecord(bytes_.get() + static_cast<std::size_t>(ahead - 1) * kRecordSize);
    }
  }
  decodeRecord(std::span<const char, kRecordSize>(bytes, kRecordSize), record);
  return {};
}

}  // namespace kiosk
