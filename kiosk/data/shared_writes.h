// The writes of the golfer file that other kiosks may race: each is made
// while the caller holds the exclusive records lock (see club_locks.h), and
// each checks the file as it is now, not as this kiosk last read it.
#pragma once

#include <functional>
#include <string>

#include "kiosk/data/club_locks.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/password_index.h"

namespace kiosk {

enum class SaveOutcome {
  saved,
  changedElsewhere,  // the record's bytes are not those it was opened with
  fileReplaced,      // a purge put another golfer file in the place of the one read
  passwordTaken,     // a changed password another record now holds
};

// Writes record over the record opened names, if the data file is still the
// one it was read from and still holds the bytes it was read as; a changed
// password must be free in the whole file. On success opened holds the new
// bytes. A failure is a file operation that failed. beforeWrite, when
// given, runs once every check has passed and before the record is
// written; its failure stops the save with nothing written to ITEM.001
// (the golfers' file of today's rules is written there, first).
[[nodiscard]] platform::Result<SaveOutcome> saveOpenedRecord(DataFile& data, OpenedRecord& opened,
                                                             const GolferRecord& record,
                                                             const std::function<platform::Status()>& beforeWrite = {});

enum class AppendOutcome { stored, passwordTaken, full };

// Rebuilds the index from the file as it is now, refuses the password of
// record when a record holds it, and otherwise appends record after the
// last whole record, its card number set from its place (the record number
// plus one), and enters it in the index. A failure is a file operation that
// failed.
[[nodiscard]] platform::Result<AppendOutcome> appendGolfer(PasswordIndex& index, GolferRecord& record);

// Joins the club folder as one of its kiosks: takes the kiosks lock, held
// for the run, and tidies what an interrupted purge left, unless a purge at
// another kiosk is under way now (its files are no leftovers). wait is
// called while another program writes the golfer file (see
// ClubLocks::take).
platform::Status joinClubFolder(ClubLocks& locks, platform::FileSystem& files, const std::function<bool(int)>& wait);

}  // namespace kiosk
