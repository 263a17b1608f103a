#include "kiosk/console/key_string.h"

namespace kiosk {

KeyString keyStringOf(const platform::KeyEvent& event) {
  if (!event.hasKeystroke) return {};
  if (event.character != 0 && event.character != 0xE0) return KeyString(1, static_cast<char>(event.character));
  return KeyString{'\0', static_cast<char>(event.keyCode)};
}

KeyString upperCased(KeyString key) {
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

}  // namespace kiosk
