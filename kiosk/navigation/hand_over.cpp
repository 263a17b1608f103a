/*
 * Picks the next program, runNext1 winning over runNext2, and closes the files before starting it;
 * a start that returns has failed and throws.
 */
#include "kiosk/navigation/hand_over.h"

namespace kiosk {

std::string nextProgram(const ClubSettings& settings) {
  if (settings.runNext1) return "PARNEXT1";
  if (settings.runNext2) return "PARNEXT2";
  return "PARSHOW";
}

void handOver(KioskState& state) {
  const std::string program = nextProgram(state.settings);
  state.closeAllFiles();
  const platform::Status failed = state.machine().programs.startInPlace(program);
  throw HandOverFailed{program, failed.why()};
}

}  // namespace kiosk
