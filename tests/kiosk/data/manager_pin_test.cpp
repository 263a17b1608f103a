// The manager's PIN file: its text form, what counts as damaged, and the
// hash of the PIN.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiosk/data/manager_pin.h"

namespace kiosk {
namespace {

TEST(ManagerPinFile, ReadsBackWhatItWrites) {
  const auto hash = hashPin("0042", PinCost::least);
  ASSERT_TRUE(hash);
  const ManagerPin pin{*hash, {4, 946684860}};
  const std::string text = encodePinFile(pin);
  // The three lines have a fixed order and each ends in a line feed, the last one included.
  EXPECT_EQ(text, "hash " + *hash + "\nwrong 4\nlocked-until 946684860\n");
  EXPECT_EQ(decodePinFile(text), pin);
  EXPECT_TRUE(pinMatches(pin.hash, "0042"));
  // A PIN is compared as text, not as a number: "42" and "00420" do not match "0042".
  for (const char* other : {"", "42", "00420", "0043"}) EXPECT_FALSE(pinMatches(pin.hash, other)) << other;
}

TEST(ManagerPinFile, RefusesDamagedText) {
  const std::string hash = *hashPin("1234", PinCost::least);
  // Among these are a missing third line, a missing final line feed, a count that is negative or
  // no number, a surplus line, two lines exchanged, and a hash that is of another kind, not a hash
  // at all, or 200 characters too long.
  const std::vector<std::string> damaged = {
      "",
      "hash " + hash + "\nwrong 0\n",
      "hash " + hash + "\nwrong 0\nlocked-until 0",
      "hash " + hash + "\nwrong -1\nlocked-until 0\n",
      "hash " + hash + "\nwrong x\nlocked-until 0\n",
      "hash " + hash + "\nwrong 0\nlocked-until 0\nextra\n",
      "hash " + hash + "\nlocked-until 0\nwrong 0\n",
      "hash $2y$10$notargon\nwrong 0\nlocked-until 0\n",
      "hash 1234\nwrong 0\nlocked-until 0\n",
      "hash " + hash + std::string(200, 'x') + "\nwrong 0\nlocked-until 0\n",
  };
  for (const std::string& text : damaged) EXPECT_FALSE(decodePinFile(text)) << text;
}

TEST(ManagerPinFile, OnlyFourToTwelveDigitsArePins) {
  // Four and twelve digits are the shortest and longest accepted; the refused list has three and
  // thirteen.
  for (const char* pin : {"0000", "123456789012", "80417"}) EXPECT_TRUE(isValidPin(pin)) << pin;
  for (const char* pin : {"", "123", "1234567890123", "12a4", "12 34", "-1234"}) EXPECT_FALSE(isValidPin(pin)) << pin;
}

}  // namespace
}  // namespace kiosk
