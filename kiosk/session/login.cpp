#include "kiosk/session/login.h"

#include <string>

#include "kiosk/console/key_string.h"

namespace kiosk {

Login passwordLogin(KioskState& state, std::string_view title, std::string_view prompt) {
  Console& con = state.console;
  con.clearWorkAreas();
  con.setColour(colour::lightMagenta);
  con.centreLine(2, title);
  con.setColour(colour::lightCyan);
  con.locate(5, 7);
  const std::string password = upperCased(con.promptLine(prompt, LineForm::wholeLine));
  if (password.empty()) {
    con.showNotice(NoticeCode::noPassword);
    return {LoginResult::noPassword};
  }
  const Lookup found = state.index.lookupPassword(password, state.recordBuffer);
  if (found == LookupResult::notFound) {
    con.showNotice(NoticeCode::passwordNotFound);
    return {LoginResult::notFound};
  }
  if (found == LookupResult::readFailed) {
    con.showProblem("The record could not be read: " + found.why);
    return {LoginResult::unreadable};
  }
  con.printLineAt(5, 7, std::string(68, ' '));
  return {LoginResult::found, state.index.entry(state.index.indexPosition()).recordNumber};
}

}  // namespace kiosk
