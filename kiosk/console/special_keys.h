// The eight special key combinations that work on every screen: the
// emergency shutdown on F10, the manager's combination in its four lock
// states and the three ways back to the welcome screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kiosk/console/console.h"

namespace kiosk {

// Thrown by a combination that is acted on, and by the screens that leave
// to the welcome screen or the manager's menu: the screens in use are
// abandoned and the run loop enters the named screen afresh.
struct EnterWelcomeScreen {};
struct EnterManagerMenu {};
struct ShutdownKiosk {};

enum class TrapAction { shutdown, managerMenu, welcomeScreen };

// The build's default manager access key. An installation sets its own
// letter with the environment variable PARDESK_ACCESS_KEY.
inline constexpr char kDefaultAccessKey = 'G';

// The scan code of the access key letter named by an environment value
// (one letter, either case); empty when the value names no letter key.
std::optional<std::uint8_t> accessKeyScanCode(const char* setting);

class TrapTable : public SpecialKeys {
 public:
  struct Trap {
    std::optional<std::uint8_t> shiftByte;  // empty: any shift state
    std::uint8_t scanCode;
    TrapAction action;
    bool held = false;
    bool pending = false;
  };
  static constexpr std::size_t kTraps = 8;

  // Defines the eight combinations and arms them all.
  explicit TrapTable(std::uint8_t managerAccessKey);

  bool isSpecial(const platform::KeyEvent& event) const override;
  // Swallows the press; a held trap only remembers it, an armed one is
  // held and its action runs.
  void press(const platform::KeyEvent& event) override;
  // Re-arms the seven Ctrl combinations (not F10); a remembered press is
  // acted on at once.
  void rearmCtrlCombinations();
  // Re-arms the seven Ctrl combinations and forgets the presses remembered
  // meanwhile: for a screen that was entered by one of them and is left
  // without its work done, so that the combination works again at once.
  void rearmForgettingPresses();

  const Trap& trap(std::size_t i) const { return traps_[i]; }

 private:
  std::optional<std::size_t> match(const platform::KeyEvent& event) const;
  [[noreturn]] static void run(TrapAction action);

  std::array<Trap, kTraps> traps_;
};

}  // namespace kiosk
