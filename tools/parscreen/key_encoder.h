// Turns the window system's key events (USB HID scan codes with the
// modifier and lock state) into the bytes a terminal sends for them: the
// kitty keyboard protocol when the program asked for it, the xterm
// sequences otherwise. The keyboard is read as the PC's US layout.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <string>

#include "platform/terminal/kitty_keys.h"

namespace parscreen {

struct KeyPress {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  Uint16 modifiers = KMOD_NONE;  // SDL's KMOD_* bits, locks included
  bool repeat = false;
  bool release = false;
};

// The kitty keyboard protocol's numbers, its flag bits among them.
namespace kitty = platform::kitty;

// The bytes for one key event under the given kitty flags; empty when the
// event sends nothing. applicationCursor selects SS3 for the cursor keys
// when no kitty flags are set.
std::string encodeKey(const KeyPress& key, int kittyFlags, bool applicationCursor = false);

}  // namespace parscreen
