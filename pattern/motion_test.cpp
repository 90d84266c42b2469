#include "motion.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// The names people type to the tools and the switches each motion stands for, written out here
// rather than taken from the header, in the order the tools list them.
TEST(MotionTest, EachMotionHasItsNameAndItsSwitches) {
  struct Case {
    Motion motion;
    const char* name;
    bool zoomer, stretch;
  };
  const Case cases[] = {{Motion::kSpin, "spin", false, false},
                        {Motion::kZoomer, "zoomer", true, false},
                        {Motion::kStretch, "stretch", false, true},
                        {Motion::kBoth, "both", true, true}};
  ASSERT_EQ(std::size(kMotions), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kMotions[i], c.motion);
    EXPECT_EQ(std::string(MotionName(c.motion)), c.name);
    EXPECT_EQ(MotionZoomer(c.motion), c.zoomer);
    EXPECT_EQ(MotionStretch(c.motion), c.stretch);
    EXPECT_EQ(MotionOf(c.zoomer, c.stretch), c.motion);
  }
}

}  // namespace
