// The password login of the view, change and correction screens.
#pragma once

#include <cstdint>
#include <string_view>

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

enum class LoginResult { found, noPassword, notFound, unreadable };

struct Login {
  LoginResult result = LoginResult::noPassword;
  // The golfer's record in the data file, once found.
  std::int16_t recordNumber = 0;
};

// Clears the work areas, draws the title on row 2 and asks for the password
// on row 5 after the prompt; the password is looked up in capitals. A golfer
// found is in the record buffer, and row 5 is cleared for the record sheet.
// An empty password, one not found or a record that cannot be read has been
// told to the user.
Login passwordLogin(KioskState& state, std::string_view title, std::string_view prompt);

}  // namespace kiosk
