// The "D E L E T I N G   R E C O R D S" screen: every golfer marked for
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
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kiosk/data/numbers.h"
#include "kiosk/records/record_screens.h"
#include "kiosk/session/index_screen.h"
#include "kiosk/data/purge_recovery.h"
#include "kiosk/data/removed_records.h"
#include "kiosk/session/shared_folder.h"

namespace kiosk {
namespace {

// Golfers per read of ITEM.001 and per write of ITEM.002 (375 KB).
constexpr int kBlockRecords = 2048;
constexpr std::size_t kBlockBytes = kBlockRecords * kRecordSize;

// Esc leaves (false), Enter goes on (true); other keys are ignored.
bool warningScreen(Console& con) {
  con.clearWorkAreas();
  con.setColour(colour::lightMagenta);
  con.centreLine(2, "    D E L E T I N G   R E C O R D S    ");
  con.setColour(colour::lightRed);
  con.centreLine(7, " >>> W A R N I N G <<< ");
  con.centreLine(10, "   This procedure searches the GOLF.DAT file  ");
  con.centreLine(11, " removing all records marked for deletion.    ");
  con.centreLine(12, "   These removed records are then added to a  ");
  con.centreLine(13, " sequential file named GOLF.DEL.              ");
  con.setColour(colour::yellow);
  con.centreLine(16, "  Press <Enter> to delete the marked file(s)  ");
  con.setColour(colour::lightMagenta);
  con.centreLine(17, " Press <Esc> to Quit ");
  con.setColour(colour::lightCyan);
  for (;;) {
    con.waitKey();
    if (con.lastKey() == key::esc) return false;
    if (con.lastKey() == key::enter) return true;
  }
}

// The length of a file just opened.
platform::Result<std::uint64_t> lengthOf(const platform::Result<std::unique_ptr<platform::RandomFile>>& file) {
  if (!file) return file.status();
  return (*file)->size();
}

class Purge {
 public:
  explicit Purge(KioskState& state) : state_(state), con_(state.console), files_(state.machine().files) {}

  // Runs the purge up to and including the replacement of ITEM.001. False
  // when it stopped first; problem() then tells why, and ITEM.001 still
  // holds every golfer it held.
  bool run();
  int kept() const { return static_cast<int>(keptPositions_.size()); }
  // The index positions of the kept golfers, in the order of the new file.
  std::span<const int> keptPositions() const { return keptPositions_; }
  const std::string& problem() const { return problem_; }
  // Removes the unfinished new file after a stop.
  void discard();

 private:
  bool prepare();
  bool copyRecords();
  // The kept golfers not yet written.
  bool writeBlock();
  void showProgress(int checked, bool lastRemoved);
  bool commit();
  // Stops the purge: what was being done, and the reason when it adds to it.
  bool fail(const std::string& what, const platform::Status& because = {});

  KioskState& state_;
  Console& con_;
  platform::FileSystem& files_;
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
  int removedShown_ = 0;
  std::string problem_;
};

bool Purge::run() { return prepare() && copyRecords() && commit(); }

// Leftovers cleared, the index fresh from the file as it now is, and the new
// file open and empty.
bool Purge::prepare() {
  state_.closeAllFiles();
  if (platform::Status cleared = clearPurgeLeftovers(files_); !cleared) return fail(cleared.why());
  // The index is rebuilt rather than trusted: after a failed rebuild it is
  // empty, and a purge over it would write a golfer file of nobody. The
  // golfers read for it are the ones copied.
  if (platform::Status rebuilt = state_.index.rebuildIndex(golfers_); !rebuilt) return fail(rebuilt.why());

  {
    auto data = files_.openRandom(kDataFileName);
    const auto length = lengthOf(data);
    if (!length) return fail(std::string("cannot find the length of ") + kDataFileName, length.status());
    if (*length / kRecordSize > static_cast<std::uint64_t>(state_.index.recordCount())) {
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
  return true;
}

bool Purge::copyRecords() {
  con_.setColour(colour::lightGreen);
  con_.printLineAt(10, 24, std::string("Putting 0 records in ") + kRemovedRecordsFileName);
  const int count = state_.index.recordCount();
  block_.reserve(kBlockBytes + kRecordSize);
  keptPositions_.reserve(static_cast<std::size_t>(count));
  const auto bytesAt = [this](int position) {
    return golfers_.data() + static_cast<std::size_t>(state_.index.entry(position).recordNumber - 1) * kRecordSize;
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
      if (block_.size() >= kBlockBytes && !writeBlock()) return false;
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

bool Purge::writeBlock() {
  if (block_.empty()) return true;
  if (platform::Status written = newFile_->writeAt(written_, block_); !written) {
    return fail(std::string("cannot write ") + kNewDataFileName, written);
  }
  // The disk starts on the block while the next one is put together, so
  // that the flush at the end waits for little more than the last.
  newFile_->startSync(written_, block_.size());
  written_ += block_.size();
  block_.clear();
  return true;
}

// The two count lines, left in the colour of the last golfer's line.
void Purge::showProgress(int checked, bool lastRemoved) {
  if (removed_ != removedShown_) {
    con_.setColour(colour::lightGreen);
    con_.printLineAt(10, 24,
                     "Putting" + freeNumber(static_cast<long>(removed_)) + "record(s) in " + kRemovedRecordsFileName);
    removedShown_ = removed_;
  }
  con_.setColour(colour::yellow);
  con_.printLineAt(8, 28, "Checking Record Number: " + freeNumber(static_cast<long>(checked)));
  if (lastRemoved) con_.setColour(colour::lightGreen);
}

bool Purge::commit() {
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
  state_.closeAllFiles();
  if (platform::Status renamed = files_.rename(kNewDataFileName, kDataFileName); !renamed) {
    return fail(std::string("cannot put ") + kNewDataFileName + " in the place of " + kDataFileName, renamed);
  }
  return true;
}

void Purge::discard() {
  newFile_.reset();
  static_cast<void>(files_.remove(kNewDataFileName));
}

bool Purge::fail(const std::string& what, const platform::Status& because) {
  const std::string& cause = because.why();
  problem_ = cause.empty() || what.find(cause) != std::string::npos ? what : what + ": " + cause;
  return false;
}

// Takes the purge's locks in turn (see club_locks.h): false, told, when
// one cannot be had or the wait was given up.
bool lockForPurge(KioskState& state) {
  using platform::LockMode;
  struct Step {
    ClubLock lock;
    const char* waitingLine;
  };
  static constexpr Step kSteps[] = {
      {ClubLock::purge, "Another kiosk is purging the golfer file: please wait."},
      {ClubLock::dialogues, "The purge is waiting for the other kiosks"},
      {ClubLock::records, "Waiting for another program to finish with the golfer file ..."},
  };
  for (const Step& step : kSteps) {
    const LockResult lock = takeLockWaiting(state, step.lock, LockMode::exclusive, step.waitingLine);
    if (lock == LockState::taken) continue;
    const std::string why = lock.why;
    for (const Step& held : kSteps) state.locks.release(held.lock);
    state.console.showProblem(lock == LockState::busy ? std::string("The purge was not started: the wait was given up.")
                                                      : "The purge could not be started: " + why);
    return false;
  }
  return true;
}

void releasePurgeLocks(KioskState& state) {
  for (ClubLock lock : {ClubLock::records, ClubLock::dialogues, ClubLock::purge}) state.locks.release(lock);
}

}  // namespace

void purgeMarkedRecords(KioskState& state) {
  Console& con = state.console;
  if (!warningScreen(con)) return;
  if (!lockForPurge(state)) return;
  struct Release {
    KioskState& state;
    ~Release() { releasePurgeLocks(state); }
  } release{state};

  con.clearWorkAreas();
  con.setColour(colour::lightMagenta);
  con.centreLine(2, "      D E L E T I N G   D A T A      ");
  con.showCursor(false);

  Purge purge(state);
  if (!purge.run()) {
    purge.discard();
    // A golfer file that cannot be read again is told by the welcome screen.
    if (!state.dataFile.isOpen()) static_cast<void>(refreshIndex(state));
    releasePurgeLocks(state);
    con.showCursor(true);
    con.showProblem("The purge was stopped and no golfer was removed: " + purge.problem());
    return;
  }

  con.printLineAt(12, 24, std::string(50, ' '));
  con.setColour(colour::lightCyan);
  con.printLineAt(12, 24,
                  std::string(kDataFileName) + " now contains" + freeNumber(static_cast<long>(purge.kept())) +
                      "record(s)");
  // The new file holds the kept golfers in password order, as just written
  // and flushed: the index is their entries of the old one rather than the
  // file read again, under the records lock still held.
  state.closeAllFiles();
  const platform::Status built = state.index.rebuildIndexKeeping(purge.keptPositions());
  showIndexMessages(state, IndexMessages::shown);
  releasePurgeLocks(state);
  if (!built) {
    con.showProblem("The purge is done, but " + std::string(kDataFileName) + " cannot be read: " + built.why());
  }
  con.setColour(colour::lightCyan);
  con.centreLine(23, " Press any key to continue ... ");
  con.waitKey();
}

}  // namespace kiosk
