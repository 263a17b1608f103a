#include "kiosk/records/mark_record.h"

#include <string>

#include "kiosk/session/record_sheet.h"
#include "kiosk/session/record_store.h"

namespace kiosk {

bool markRecord(KioskState& state, IndexedGolfer& golfer, Mark change) {
  Console& con = state.console;
  con.printLineAt(22, 1, std::string(79, ' '));
  const bool mark = change == Mark::mark;

  con.clearPromptRows();
  // Until the write has succeeded the golfer keeps the mark the file holds,
  // whichever way the failure message is left.
  struct KeepFileMark {
    GolferRecord& record;
    FixedText<1> mark;
    bool written = false;
    ~KeepFileMark() {
      if (!written) record.deleteMark = mark;
    }
  } guard{golfer.record, golfer.record.deleteMark};
  golfer.record.deleteMark.set(mark ? "*" : " ");
  if (!saveGolfer(state, golfer)) return false;
  guard.written = true;
  showRecordSheet(state, golfer.record, Role::manager);
  con.centreLine(22, mark ? " Record is now  MARKED  for deletion ! " : " Record is now  UNMARKED  for deletion ! ");
  con.centreLine(23, "   Press any key to continue.   ");
  con.waitKey();
  return true;
}

}  // namespace kiosk
