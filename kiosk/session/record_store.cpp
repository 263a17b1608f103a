/*
 * Saves an edited golfer under the exclusive records lock and tells the user why when that fails.
 * saveGolfer hands saveOpenedRecord the record as it was opened, the edited one and a callback.
 * That callback, saveHandicapState, brings the handicap file into line under the same lock.
 */
#include "kiosk/session/record_store.h"

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/handicap_file.h"
#include "kiosk/data/shared_writes.h"
#include "kiosk/session/shared_folder.h"

namespace kiosk {
namespace {

// Under today's rules the golfer's rounds go into HANDICAP.001 before the
// record goes into ITEM.001 (see handicap_file.h), also when only the
// password, which keys them, has changed.
platform::Status saveHandicapState(platform::FileSystem& files, const IndexedGolfer& golfer) {
  const platform::Result<ClubHandicap> club = loadClubHandicap(files);
  if (!club) return club.status();
  if (!club->world()) return {};
  // The record as it was read, before any edit; it shows what has changed and which key the stored
  // rounds are under.
  const GolferRecord before = decodeRecord(golfer.opened.bytes);
  // With no rounds in memory and both key and score stamp unchanged, the handicap file needs no
  // rewrite.
  if (!golfer.rounds && handicapKey(before) == handicapKey(golfer.record) &&
      scoreStamp(before) == scoreStamp(golfer.record)) {
    return {};
  }
  platform::Result<HandicapEntries> entries = loadHandicapFile(files);
  if (!entries) return entries.status();
  // Rounds not loaded in memory are looked up with the old record, since a changed password is not
  // yet a key in the file.
  const world::Golfer rounds = golfer.rounds ? *golfer.rounds : golferOf(*entries, before, *club);
  putGolfer(*entries, &before, golfer.record, rounds);
  return saveHandicapFile(files, *entries);
}

}  // namespace

bool saveGolfer(KioskState& state, IndexedGolfer& golfer) {
  Console& con = state.console;
  // The record is written only over the golfer it was read as.
  if (golfer.opened.recordNumber < 1 || !state.dataFile.isOpen()) {
    con.showProblem("The record could not be saved: the golfer file is not open.");
    return false;
  }
  const platform::Result<LockState> lock =
      takeLockWaiting(state, ClubLock::records, platform::LockMode::exclusive, kWaitingForWrites);
  if (!lock) {
    con.showProblem("The record could not be saved: " + lock.why());
    return false;
  }
  // Giving up the wait is not an error of the lock itself, so it arrives as a value and needs its
  // own test.
  if (*lock == LockState::busy) {
    con.showProblem("The record was not saved: the wait for the golfer file was given up.");
    return false;
  }
  // The lambda bounds the life of held: the lock is gone once the outcome is returned, before the
  // messages below.
  const platform::Result<SaveOutcome> outcome = [&] {
    // Released before any message waits for a key.
    HeldLock held(state.locks, ClubLock::records);
    return saveOpenedRecord(state.dataFile, golfer.opened, golfer.record,
                            [&] { return saveHandicapState(state.machine().files, golfer); });
  }();
  if (!outcome) {
    con.showProblem("The record could not be saved: " + outcome.why());
    return false;
  }
  switch (*outcome) {
    case SaveOutcome::saved: return true;
    case SaveOutcome::changedElsewhere:
      con.showProblem("Not saved: this record was changed at another kiosk meanwhile. Please open it again.");
      return false;
    case SaveOutcome::fileReplaced:
      con.showProblem(
          "Not saved: the golfer file was purged at another kiosk meanwhile. Please open the record again.");
      return false;
    case SaveOutcome::passwordTaken:
      con.showProblem("Not saved: another golfer has just been given this password. Please choose another one.");
      return false;
  }
  return false;
}

}  // namespace kiosk
