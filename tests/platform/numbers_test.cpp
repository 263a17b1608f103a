/*
 * Checks the fixed-width text of numbers: rounding, right alignment, the place of the minus sign,
 * and the % put before a number too wide for its field.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace platform {
namespace {

TEST(FormatNumberField, RoundsAlignsAndMarksOverflow) {
  struct Case {
    double value;
    int before;
    int decimals;
    std::string text;
  };
  // A minus sign uses one of the places before the point: -9.60 fits two, -12.50 does not.
  // Rounding precedes the width check, so 99.999 overflows as 100.00.
  const Case cases[] = {
      {5.4, 2, 2, " 5.40"},
      {71.5, 2, 1, "71.5"},
      {13.44f, 2, 2, "13.44"},
      {40.0f, 2, 2, "40.00"},
      {0.5, 2, 2, " 0.50"},
      {0.5, 0, 2, ".50"},
      {-0.5, 2, 2, "-0.50"},
      {-0.5, 1, 2, "-.50"},
      {-1.5, 2, 2, "-1.50"},
      {-9.6, 2, 2, "-9.60"},
      {-28.8f, 2, 2, "%-28.80"},
      {-12.5, 2, 2, "%-12.50"},
      {123.456, 2, 2, "%123.46"},
      {99.999, 2, 2, "%100.00"},
      {0.125, 2, 2, " 0.13"},   // an exact half goes away from
                                // zero
      {2.675f, 2, 2, " 2.67"},  // the float lies just below the half
      {-0.001, 2, 2, " 0.00"},
      {12.5, 3, 0, " 13"},
      {70.3f, 2, 1, "70.3"},
      {std::nan(""), 2, 2, " 0.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatUsing(c.value, c.before, c.decimals), c.text) << c.value;
  }
  // Infinity prints as the largest single-precision value, about 3.40e38, written out in full.
  const std::string huge = formatUsing(HUGE_VAL, 2, 2);
  EXPECT_EQ(huge.substr(0, 4), "%340");
  EXPECT_EQ(huge.substr(huge.size() - 3), ".00");
}

}  // namespace
}  // namespace platform
