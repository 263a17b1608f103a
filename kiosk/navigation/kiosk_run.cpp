#include "kiosk/navigation/kiosk_run.h"

#include "kiosk/navigation/hand_over.h"
#include "kiosk/navigation/manager_pin_prompt.h"
#include "kiosk/navigation/menus.h"

namespace kiosk {

platform::Status runKiosk(KioskState& state, const platform::Status& writable) {
  enum class Entry { welcome, manager } next = Entry::welcome;
  // The manager's PIN was given since the welcome screen was last entered.
  bool managerIn = false;
  // Each entry unwinds the screens in use before the next screen is
  // entered, so however often it happens the call stack does not grow.
  for (;;) {
    try {
      if (next == Entry::welcome) {
        managerIn = false;
        welcomeScreen(state, writable);
      }
      if (!managerIn && !managerPinAccepted(state)) {
        next = Entry::welcome;
        continue;
      }
      managerIn = true;
      managerMenu(state);
    } catch (const EnterWelcomeScreen&) {
      next = Entry::welcome;
    } catch (const EnterManagerMenu&) {
      next = Entry::manager;
    } catch (const ShutdownKiosk&) {
      state.closeAllFiles();
      shutdownScreen(state);
      return {};
    } catch (const HandOverFailed& failure) {
      state.closeAllFiles();
      return platform::Status::failure("cannot start " + failure.program + ": " + failure.reason);
    }
  }
}

}  // namespace kiosk
