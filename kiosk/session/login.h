// The password login of the view, change and correction screens.
#pragma once

#include <string_view>

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

enum class LoginResult { found, noPassword, notFound, unreadable };

struct Login {
  LoginResult result = LoginResult::noPassword;
  // The golfer found, with the record's place in the index and the data
  // file; only when found.
  IndexedGolfer golfer;
};

// Clears the work areas, draws the title on row 2 and asks for the password
// on row 5 after the prompt; the password is looked up in capitals. When a
// golfer is found row 5 is cleared for the record sheet. An empty password,
// one not found or a record that cannot be read has been told to the user.
Login passwordLogin(KioskState& state, std::string_view title, std::string_view prompt);

}  // namespace kiosk
