#include <gtest/gtest.h>

#include "utility/string/text_accumulator.h"

namespace talvo::utility {
namespace {

// The slot layout is the accumulator's contract with its callers' memory
// use: 51 slots, growing by 50 only when the 52nd piece arrives.
TEST(TextAccumulatorSlots, GrowthRule) {
  TextAccumulator text;
  EXPECT_EQ(text.upper_slot(), 50);
  for (int i = 0; i < 51; ++i) text.Add("x");
  EXPECT_EQ(text.upper_slot(), 50);
  text.Add("y");
  EXPECT_EQ(text.upper_slot(), 100);
  EXPECT_EQ(text.count(), 52);
  EXPECT_EQ(text.Value(), std::string(51, 'x') + "y");
  text.Reset();
  EXPECT_EQ(text.upper_slot(), 50);
  EXPECT_EQ(text.count(), 0);
  text.Add("");
  EXPECT_EQ(text.count(), 1);
  EXPECT_EQ(text.Value(), "");
}

}  // namespace
}  // namespace talvo::utility
