#include "kiosk/session/record_store.h"

namespace kiosk {

bool saveRecordBuffer(KioskState& state, std::int16_t recordNumber) {
  if (recordNumber < 1 || !state.dataFile.isOpen()) {
    state.console.showProblem("The record could not be saved: the golfer file is not open.");
    return false;
  }
  if (!state.dataFile.writeRecord(recordNumber, state.recordBuffer)) {
    state.console.showProblem("The record could not be saved: " + state.dataFile.lastError());
    return false;
  }
  return true;
}

}  // namespace kiosk
