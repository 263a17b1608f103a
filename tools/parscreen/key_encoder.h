// Turns the window system's key events (USB HID scan codes with the
// modifier and lock state) into the bytes a terminal sends for them: the
// kitty keyboard protocol when the program asked for it, the xterm
// sequences otherwise. Special keys and combinations with Ctrl or Alt are
// read by their position, as on the PC's US layout; the characters that
// keys type follow the keyboard layout of the window system (or of the
// console), given with the key as its text.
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

// What the keyboard layout makes of a key that types: its unshifted
// character (SDL_Keycode) and the text it typed (UTF-8). Empty text: the
// key is read by its position.
struct LayoutText {
  SDL_Keycode key = SDLK_UNKNOWN;
  std::string text;
};

// Whether the key types a character of the main block (letters, digits,
// punctuation, the space bar), whose text the layout gives.
bool typesText(SDL_Scancode scancode);

// The kitty keyboard protocol's numbers, its flag bits among them.
namespace kitty = platform::kitty;

// The bytes for one key event under the given kitty flags; empty when the
// event sends nothing. applicationCursor selects SS3 for the cursor keys
// when no kitty flags are set.
std::string encodeKey(const KeyPress& key, int kittyFlags, bool applicationCursor = false,
                      const LayoutText& layout = {});

}  // namespace parscreen
