#include "kiosk/session/record_store.h"

namespace kiosk {

bool saveRecordBuffer(KioskState& state, std::int16_t recordNumber) {
  if (recordNumber < 1 || !state.dataFile.isOpen()) {
    state.console.showProblem("The record could not be saved: the golfer file is not open.");
    return false;
  }
  if (const platform::Status written = state.dataFile.writeRecord(recordNumber, state.recordBuffer); !written) {
    state.console.showProblem("The record could not be saved: " + written.why());
    return false;
  }
  return true;
}

}  // namespace kiosk
