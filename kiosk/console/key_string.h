// A key as the program reads it: empty, one character, or NUL and the key
// code for keys without a character.
#pragma once

#include <string>

#include "platform/keyboard.h"

namespace kiosk {

using KeyString = std::string;

namespace key {
inline const KeyString esc{"\x1b"};
inline const KeyString enter{"\r"};
inline const KeyString nul{std::string(1, '\0')};
inline const KeyString pgDn{std::string("\0Q", 2)};
inline const KeyString pgUp{std::string("\0I", 2)};
}  // namespace key

// The key string a key press reads as, before upper-casing.
KeyString keyStringOf(const platform::KeyEvent& event);
// Every "a" to "z" in the key becomes the capital, both characters of a
// two-character key included.
KeyString upperCased(KeyString key);

}  // namespace kiosk
