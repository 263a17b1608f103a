#include "kiosk/console/key_string.h"

namespace kiosk {

KeyString keyStringOf(const platform::KeyEvent& event) {
  if (!event.hasKeystroke) return {};
  // 0xE0 with a key code is the grey-key prefix; without one (Alt and 224
  // on the keypad, or a typed alpha) it is the character itself.
  const bool greyPrefix = event.character == 0xE0 && event.keyCode != 0;
  if (event.character != 0 && !greyPrefix) return KeyString(1, static_cast<char>(event.character));
  return KeyString{'\0', static_cast<char>(event.keyCode)};
}

KeyString upperCased(KeyString key) {
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

}  // namespace kiosk
