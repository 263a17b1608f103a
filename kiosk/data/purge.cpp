// The purge of the golfer file: every golfer marked for
// deletion is moved from the golfer file ITEM.001 to the removed-records
// file ITEM.099, and the golfers kept are written afresh in password order.
//
// No golfer is lost, wherever the purge stops. The kept golfers go to a new
// file, ITEM.002, flushed to the disk; the removed lines are appended to
// ITEM.099 and flushed; only then does ITEM.002 replace ITEM.001, in one
// rename. Until that rename ITEM.001 is the old file, untouched; after it,
// the new one. A purge stopped before the rename leaves the removed lines
// in ITEM.099 while their golfers are still in ITEM.001, so the next purge
// appends them again: a removed-records file with a line twice is the price
// of never losing one.
//
// The golfers go through memory: ITEM.001 is read whole, in large reads,
// and the kept golfers are written to ITEM.002 in large writes, so that a
// full file costs a few dozen calls rather than one read and one write per
// golfer.
#include "kiosk/data/purge.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/handicap_club.h"
#include "kiosk/data/purge_recovery.h"
#include "kiosk/data/removed_records.h"

namespace kiosk {
namespace {

// Golfers per read of ITEM.001 and per write of ITEM.002 (375 KB).
constexpr int kBlockRecords = 2048;
constexpr std::size_t kBlockBytes = kBlockRecords * kRecordSize;

// The length of a file just opened.
platform::Result<std::uint64_t> lengthOf(const platform::Result<std::unique_ptr<platform::RandomFile>>& file) {
  if (!file) return file.status();
  return (*file)->size();
}

class Purge {
 public:
  Purge(platform::FileSystem& files, PasswordIndex& index, const PurgeProgressFn& progress)
      : files_(files), index_(index), progress_(progress) {}

  // Runs the purge up to and including the replacement of ITEM.001. A
  // failure tells why it stopped first; ITEM.001 then still holds every
  // golfer it held.
  platform::Status run();
  // What the purge did, once it ran.
  PurgeDone done() && { return {std::move(keptPositions_), removed_}; }
  // Removes the unfinished new file after a stop.
  void discard();

 private:
  platform::Status prepare();
  platform::Status copyRecords();
  // The kept golfers not yet written.
  platform::Status writeBlock();
  void showProgress(int checked, bool lastRemoved);
  platform::Status commit();
  void closeDataFile() { index_.dataFile().close(); }

  platform::FileSystem& files_;
  PasswordIndex& index_;
  const PurgeProgressFn& progress_;
  std::unique_ptr<platform::RandomFile> newFile_;
  // Every golfer of ITEM.001, record n at byte (n - 1) x 183, read once for
  // the index and the copy; the kept golfers not yet written; and the index
  // position of every kept golfer, record k of the new file being the
  // golfer at keptPositions_[k - 1].
  std::vector<char> golfers_;
  std::string block_;
  std::vector<int> keptPositions_;
  // The removed lines, appended in one go once the new file is complete.
  std::string removedLines_;
  bool removedFileEndsLine_ = true;
  std::uint64_t written_ = 0;  // bytes of ITEM.002 written
  int removed_ = 0;
};

// Stops the purge: what was being done, and the reason when it adds to it.
platform::Status fail(const std::string& what, const platform::Status& because = {}) {
  const std::string& cause = because.why();
  return platform::Status::failure(cause.empty() || what.find(cause) != std::string::npos ? what : what + ": " + cause);
}

platform::Status Purge::run() {
  if (platform::Status prepared = prepare(); !prepared) return prepared;
  if (platform::Status copied = copyRecords(); !copied) return copied;
  return commit();
}

// Leftovers cleared, the index fresh from the file as it now is, and the new
// file open and empty.
platform::Status Purge::prepare() {
  closeDataFile();
  if (platform::Status cleared = clearPurgeLeftovers(files_); !cleared) return fail(cleared.why());
  // The index is rebuilt rather than trusted: after a failed rebuild it is
  // empty, and a purge over it would write a golfer file of nobody. The
  // golfers read for it are the ones copied.
  if (platform::Status rebuilt = index_.rebuildIndex(golfers_); !rebuilt) return fail(rebuilt.why());

  {
    auto data = files_.openRandom(kDataFileName);
    const auto length = lengthOf(data);
    if (!length) return fail(std::string("cannot find the length of ") + kDataFileName, length.status());
    if (*length / kRecordSize > static_cast<std::uint64_t>(index_.recordCount())) {
      return fail(std::string(kDataFileName) + " holds more golfers than the kiosk can sort");
    }
  }
  {
    // A line cut short by a stop in an earlier append is ended first, so
    // that the next line starts on its own.
    auto removedFile = files_.openRandom(kRemovedRecordsFileName);
    const auto length = lengthOf(removedFile);
    if (!length) return fail(std::string("cannot open ") + kRemovedRecordsFileName, length.status());
    if (*length > 0) {
      char tail[2] = {'\r', '\n'};
      const std::uint64_t n = *length >= 2 ? 2 : 1;
      if (platform::Status read = (*removedFile)->readAt(*length - n, std::span<char>(tail + 2 - n, n)); !read) {
        return fail(std::string("cannot read ") + kRemovedRecordsFileName, read);
      }
      removedFileEndsLine_ = *length >= 2 && tail[0] == '\r' && tail[1] == '\n';
    }
  }
  auto opened = files_.openRandom(kNewDataFileName);
  const auto length = lengthOf(opened);
  if (!length) return fail(std::string("cannot create ") + kNewDataFileName, length.status());
  newFile_ = std::move(*opened);
  if (*length != 0) return fail(std::string(kNewDataFileName) + " could not be emptied");
  return {};
}

platform::Status Purge::copyRecords() {
  if (progress_) progress_(PurgeProgress{});
  const int count = index_.recordCount();
  block_.reserve(kBlockBytes + kRecordSize);
  keptPositions_.reserve(static_cast<std::size_t>(count));
  const auto bytesAt = [this](int position) {
    return golfers_.data() + static_cast<std::size_t>(index_.entry(position).recordNumber - 1) * kRecordSize;
  };
  constexpr int kAhead = 8;
  for (int p = 1; p <= count; ++p) {
    if (p + kAhead <= count) prefetchRecord(bytesAt(p + kAhead));
    // By position rather than by password, so that two records with one
    // password (written by another tool) are both kept or both removed.
    const std::span<const char, kRecordSize> bytes(bytesAt(p), kRecordSize);
    const bool marked = recordMarked(bytes);
    if (!marked) {
      // The kept golfer's bytes as read: only a removed one is decoded.
      block_.append(bytes.data(), kRecordSize);
      keptPositions_.push_back(p);
      if (block_.size() >= kBlockBytes) {
        if (platform::Status written = writeBlock(); !written) return written;
      }
    } else {
      removedLines_ += removedRecordLine(decodeRecord(bytes));
      ++removed_;
    }
    // The counts change faster than anyone can read them: they are shown
    // once a block and at the end.
    if (p % kBlockRecords == 0 || p == count) showProgress(p, marked);
  }
  return writeBlock();
}

platform::Status Purge::writeBlock() {
  if (block_.empty()) return {};
  if (platform::Status written = newFile_->writeAt(written_, block_); !written) {
    return fail(std::string("cannot write ") + kNewDataFileName, written);
  }
  // The disk starts on the block while the next one is put together, so
  // that the flush at the end waits for little more than the last.
  newFile_->startSync(written_, block_.size());
  written_ += block_.size();
  block_.clear();
  return {};
}

void Purge::showProgress(int checked, bool lastRemoved) {
  if (progress_) progress_(PurgeProgress{checked, removed_, lastRemoved});
}

platform::Status Purge::commit() {
  if (platform::Status flushed = newFile_->sync(); !flushed) {
    return fail(std::string("cannot write ") + kNewDataFileName, flushed);
  }
  newFile_.reset();
  if (!removedLines_.empty()) {
    if (!removedFileEndsLine_) removedLines_.insert(0, "\r\n");
    if (platform::Status added = appendRemovedLines(files_, removedLines_); !added) {
      return fail(std::string("cannot add the removed records to ") + kRemovedRecordsFileName, added);
    }
  }
  closeDataFile();
  if (platform::Status renamed = files_.rename(kNewDataFileName, kDataFileName); !renamed) {
    return fail(std::string("cannot put ") + kNewDataFileName + " in the place of " + kDataFileName, renamed);
  }
  // The removed golfers' entries of today's rules go too. One that a stop
  // here leaves behind counts for nobody: an entry counts only beside the
  // record it was stamped for (handicap_file.h), and the next purge tidies.
  static_cast<void>(tidyHandicapFile(files_));
  return {};
}

void Purge::discard() {
  newFile_.reset();
  static_cast<void>(files_.remove(kNewDataFileName));
}

}  // namespace

platform::Result<PurgeDone> purgeMarkedGolfers(platform::FileSystem& files, PasswordIndex& index,
                                               const PurgeProgressFn& progress) {
  Purge purge(files, index, progress);
  if (platform::Status ran = purge.run(); !ran) {
    purge.discard();
    return ran;
  }
  return std::move(purge).done();
}

}  // namespace kiosk
