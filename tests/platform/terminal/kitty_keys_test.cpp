// The decoder, the encoder and their tests all take the protocol's numbers
// from kitty_keys.h, so a wrong number there would pass every round trip and
// still fail with a real terminal. Here they are checked against the
// protocol's own list of functional keys and flags.
#include "platform/terminal/kitty_keys.h"

#include <gtest/gtest.h>

namespace platform::kitty {
namespace {

TEST(KittyKeys, NumbersAreTheProtocols) {
  struct Row {
    const char* name;
    int ours;
    int published;
  };
  const Row rows[] = {
      {"CAPS_LOCK", kCapsLock, 57358},
      {"SCROLL_LOCK", kScrollLock, 57359},
      {"NUM_LOCK", kNumLock, 57360},
      {"PRINT_SCREEN", kPrintScreen, 57361},
      {"PAUSE", kPause, 57362},
      {"MENU", kMenu, 57363},
      {"KP_0", kKeypad0, 57399},
      {"KP_DECIMAL", kKeypadDecimal, 57409},
      {"KP_DIVIDE", kKeypadDivide, 57410},
      {"KP_MULTIPLY", kKeypadMultiply, 57411},
      {"KP_SUBTRACT", kKeypadSubtract, 57412},
      {"KP_ADD", kKeypadAdd, 57413},
      {"KP_ENTER", kKeypadEnter, 57414},
      {"KP_EQUAL", kKeypadEqual, 57415},
      {"KP_SEPARATOR", kKeypadSeparator, 57416},
      {"KP_LEFT", kKeypadLeft, 57417},
      {"KP_RIGHT", kKeypadRight, 57418},
      {"KP_UP", kKeypadUp, 57419},
      {"KP_DOWN", kKeypadDown, 57420},
      {"KP_PAGE_UP", kKeypadPageUp, 57421},
      {"KP_PAGE_DOWN", kKeypadPageDown, 57422},
      {"KP_HOME", kKeypadHome, 57423},
      {"KP_END", kKeypadEnd, 57424},
      {"KP_INSERT", kKeypadInsert, 57425},
      {"KP_DELETE", kKeypadDelete, 57426},
      {"KP_BEGIN", kKeypadBegin, 57427},
      {"LEFT_SHIFT", kLeftShift, 57441},
      {"LEFT_CONTROL", kLeftControl, 57442},
      {"LEFT_ALT", kLeftAlt, 57443},
      {"LEFT_SUPER", kLeftSuper, 57444},
      {"RIGHT_SHIFT", kRightShift, 57447},
      {"RIGHT_CONTROL", kRightControl, 57448},
      {"RIGHT_ALT", kRightAlt, 57449},
      {"RIGHT_SUPER", kRightSuper, 57450},
      {"shift", kShiftBit, 0b1},
      {"alt", kAltBit, 0b10},
      {"ctrl", kCtrlBit, 0b100},
      {"super", kSuperBit, 0b1000},
      {"caps_lock", kCapsLockBit, 0b1000000},
      {"num_lock", kNumLockBit, 0b10000000},
      {"disambiguate escape codes", kDisambiguate, 0b1},
      {"report event types", kEventTypes, 0b10},
      {"report alternate keys", kAlternateKeys, 0b100},
      {"report all keys as escape codes", kAllKeysAsEscapes, 0b1000},
      {"report associated text", kAssociatedText, 0b10000},
  };
  for (const Row& row : rows) EXPECT_EQ(row.ours, row.published) << row.name;
  EXPECT_EQ(std::string(kPushProgramFlags), "\x1b[>29u");
  EXPECT_EQ(std::string(kPopFlags), "\x1b[<u");
}

}  // namespace
}  // namespace platform::kitty
