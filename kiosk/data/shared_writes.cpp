/*
 * Saves a changed golfer record, adds a new golfer and brings a kiosk into the club folder, while
 * other programs may be using the same files. Both writers look at the data file afresh before
 * they touch it and report a lost race as an outcome, not as a failure. They take no lock
 * themselves, so their checks hold up to the write only while the caller has the records lock.
 * joinClubFolder does take locks, in the order kiosks, purge, records.
 */
#include "kiosk/data/shared_writes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kiosk/data/purge_recovery.h"

namespace kiosk {
namespace {

// Card numbers are 16-bit: the last golfer that can be given one.
constexpr int kLastCardNumber = 32767;
constexpr int kChunkRecords = 4096;

// Whether a record other than recordNumber holds password, read from the
// file itself.
platform::Result<bool> passwordHeldElsewhere(DataFile& data, const FixedText<8>& password, int recordNumber) {
  // Counted anew, so that records added since the last count are searched too.
  if (platform::Status counted = data.recount(); !counted) return counted;
  const int count = data.recordCount();
  std::vector<char> chunk(static_cast<std::size_t>(std::min(count, kChunkRecords)) * kRecordSize);
  // Record numbers start at 1: 5000 records are read as 1 to 4096, then 4097 to 5000.
  for (int first = 1; first <= count; first += kChunkRecords) {
    const int n = std::min(kChunkRecords, count - first + 1);
    const std::span<char> bytes(chunk.data(), static_cast<std::size_t>(n) * kRecordSize);
    if (platform::Status read = data.readRecords(first, n, bytes); !read) return read;
    for (int i = 0; i < n; ++i) {
      if (first + i == recordNumber) continue;
      if (std::memcmp(bytes.data() + static_cast<std::size_t>(i) * kRecordSize, password.bytes.data(), 8) == 0) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

platform::Result<SaveOutcome> saveOpenedRecord(DataFile& data, OpenedRecord& opened, const GolferRecord& record,
                                               const std::function<platform::Status()>& beforeWrite) {
  if (!data.isOpen() || opened.recordNumber < 1) return platform::Status::failure("the golfer file is not open");
  // The file is checked before the bytes, since in another file the same record number may be
  // another golfer's.
  const auto onDisk = data.identityOnDisk();
  if (!onDisk || !opened.file || *onDisk != *opened.file || data.identity() != opened.file) {
    return SaveOutcome::fileReplaced;
  }
  RecordBytes now{};
  if (platform::Status read = data.readRecords(opened.recordNumber, 1, now); !read) return read;
  if (now != opened.bytes) return SaveOutcome::changedElsewhere;
  const RecordBytes bytes = encodeRecord(record);
  // The password is the first 8 bytes of a record; the whole file is searched only when they
  // change.
  if (std::memcmp(bytes.data(), opened.bytes.data(), 8) != 0) {
    FixedText<8> password;
    std::copy_n(bytes.data(), 8, password.bytes.data());
    const platform::Result<bool> held = passwordHeldElsewhere(data, password, opened.recordNumber);
    if (!held) return held.status();
    if (*held) return SaveOutcome::passwordTaken;
  }
  if (beforeWrite) {
    if (platform::Status ready = beforeWrite(); !ready) return ready;
  }
  if (platform::Status written = data.writeRecord(opened.recordNumber, record); !written) return written;
  // A second save from the same OpenedRecord must compare with these bytes, or it would take its
  // own first write for another kiosk's.
  opened.bytes = bytes;
  return SaveOutcome::saved;
}

platform::Result<AppendOutcome> appendGolfer(PasswordIndex& index, GolferRecord& record) {
  if (platform::Status rebuilt = index.rebuildIndex(); !rebuilt) return rebuilt;
  if (index.findPassword(record.password.trimmed())) return AppendOutcome::passwordTaken;
  DataFile& data = index.dataFile();
  const int recordNumber = data.recordCount() + 1;
  // With 32765 records on file the new one is 32766 and gets card 32767, the last a 16-bit number
  // can hold; the next golfer is refused.
  if (recordNumber + 1 > kLastCardNumber || recordNumber > DataFile::kMaxRecords) return AppendOutcome::full;
  record.cardNumber = static_cast<std::int16_t>(recordNumber + 1);
  if (platform::Status written = data.writeRecord(recordNumber, record); !written) return written;
  if (index.appendEntry(static_cast<std::int16_t>(recordNumber), record.password)) index.sortIndex();
  return AppendOutcome::stored;
}

platform::Status joinClubFolder(ClubLocks& locks, platform::FileSystem& files, const std::function<bool(int)>& wait) {
  using platform::LockMode;
  using platform::Status;
  // No HeldLock guards this one, unlike the two below, because it has to outlast the call.
  const platform::Result<LockState> kiosks = locks.tryTake(ClubLock::kiosks, LockMode::shared);
  if (!kiosks) return kiosks.status();
  if (*kiosks == LockState::busy) return Status::failure("a backup is being restored to this club folder");
  const platform::Result<LockState> purge = locks.tryTake(ClubLock::purge, LockMode::exclusive);
  if (!purge) return purge.status();
  if (*purge == LockState::busy) return {};
  HeldLock purgeHeld(locks, ClubLock::purge);
  const platform::Result<LockState> records = locks.take(ClubLock::records, LockMode::exclusive, wait);
  if (!records) return records.status();
  if (*records == LockState::busy) return Status::failure("the golfer file is held by another program");
  HeldLock recordsHeld(locks, ClubLock::records);
  return clearPurgeLeftovers(files);
}

}  // namespace kiosk
