// The "D E L E T I N G   R E C O R D S" screen: the purge (kiosk/data/purge.h)
// with its warning, its locks and its counts.
#include <string>

#include "platform/numbers.h"
#include "kiosk/data/purge.h"
#include "kiosk/data/removed_records.h"
#include "kiosk/records/record_screens.h"
#include "kiosk/session/index_screen.h"
#include "kiosk/session/shared_folder.h"

namespace kiosk {

using platform::freeNumber;
namespace {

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

// The counts of the purge as it goes: the removed golfers when their count
// changed, and the golfers checked; left in the colour of the last golfer's
// line.
class ProgressLines {
 public:
  explicit ProgressLines(Console& con) : con_(con) {}

  void show(const PurgeProgress& progress) {
    if (progress.checked == 0) {
      con_.setColour(colour::lightGreen);
      con_.printLineAt(10, 24, std::string("Putting 0 records in ") + kRemovedRecordsFileName);
      return;
    }
    if (progress.removed != removedShown_) {
      con_.setColour(colour::lightGreen);
      con_.printLineAt(10, 24,
                       "Putting" + freeNumber(static_cast<long>(progress.removed)) + "record(s) in " +
                           kRemovedRecordsFileName);
      removedShown_ = progress.removed;
    }
    con_.setColour(colour::yellow);
    con_.printLineAt(8, 28, "Checking Record Number: " + freeNumber(static_cast<long>(progress.checked)));
    if (progress.lastRemoved) con_.setColour(colour::lightGreen);
  }

 private:
  Console& con_;
  int removedShown_ = 0;
};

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
    const platform::Result<LockState> lock = takeLockWaiting(state, step.lock, LockMode::exclusive, step.waitingLine);
    if (lock && *lock == LockState::taken) continue;
    for (const Step& held : kSteps) state.locks.release(held.lock);
    state.console.showProblem(lock ? std::string("The purge was not started: the wait was given up.")
                                   : "The purge could not be started: " + lock.why());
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

  ProgressLines lines(con);
  const platform::Result<PurgeDone> purge =
      purgeMarkedGolfers(state.machine().files, state.index,
                         [&lines](const PurgeProgress& progress) { lines.show(progress); });
  if (!purge) {
    // A golfer file that cannot be read again is told by the welcome screen.
    if (!state.dataFile.isOpen()) static_cast<void>(refreshIndex(state));
    releasePurgeLocks(state);
    con.showCursor(true);
    con.showProblem("The purge was stopped and no golfer was removed: " + purge.why());
    return;
  }

  con.printLineAt(12, 24, std::string(50, ' '));
  con.setColour(colour::lightCyan);
  con.printLineAt(12, 24,
                  std::string(kDataFileName) + " now contains" + freeNumber(static_cast<long>(purge->kept())) +
                      "record(s)");
  // The new file holds the kept golfers in password order, as just written
  // and flushed: the index is their entries of the old one rather than the
  // file read again, under the records lock still held.
  state.closeAllFiles();
  const platform::Status built = state.index.rebuildIndexKeeping(purge->keptPositions);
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
