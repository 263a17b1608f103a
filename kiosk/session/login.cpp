/*
 * Asks for a password and looks it up in the index, telling the user itself about each failure, so
 * callers need only act on the result.
 */
#include "kiosk/session/login.h"

#include <optional>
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
    return {LoginResult::noPassword, {}};
  }
  platform::Result<std::optional<IndexedGolfer>> found = state.index.lookupPassword(password);
  if (!found) {
    con.showProblem("The record could not be read: " + found.why());
    return {LoginResult::unreadable, {}};
  }
  // Two layers are told apart: an empty Result means the read failed, an empty optional inside it
  // that no golfer has this password.
  if (!*found) {
    con.showNotice(NoticeCode::passwordNotFound);
    return {LoginResult::notFound, {}};
  }
  con.printLineAt(5, 7, std::string(68, ' '));
  return {LoginResult::found, **found};
}

}  // namespace kiosk
