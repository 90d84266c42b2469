// The picture's name to assistive technology, step by step on a clock of our own: each case a
// script of pictures shown and timers run out, with the name and the change each step must give.
#include "picture_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Each case drives a fresh PictureName through its steps in order, and after each step the
// returned change, the text, Animating and Due are compared with that row. The two names are
// written out in full instead of being built from kWhat, so a change of wording in the class fails
// here.
constexpr const char* kStill = "Checkerboard, not animating";
constexpr const char* kMoving = "Checkerboard, animating";

// Times are absolute milliseconds, not gaps from the step before.
struct Step {
  enum { kShown, kCheck } what;
  std::int64_t at;
  bool changed;
  const char* name;
  // -1 while still; otherwise what is left of the 500 ms since the last picture: shown at 50 and
  // checked at 300 leaves 250.
  int due;  // what Due says right after the step
};

struct Case {
  const char* title;
  std::vector<Step> steps;
};

// Both sides of the limit are covered: after a picture at 400, a check at 899 leaves 1 ms and one
// at 900 stops it. In the last case the picture at 3000 follows nothing, yet Shown never clears
// the animating state, so the name stays until the check at 3500.
TEST(PictureName, StartsStillAndChangesOnlyWhenAnAnimationStartsOrStops) {
  const std::vector<Case> cases = {
      {"one picture is no animation",
       {{Step::kShown, 1000, false, kStill, -1}, {Step::kCheck, 5000, false, kStill, -1}}},
      {"two pictures 499 ms apart are one",
       {{Step::kShown, 1000, false, kStill, -1}, {Step::kShown, 1499, true, kMoving, 500}}},
      {"two pictures 500 ms apart are not",
       {{Step::kShown, 1000, false, kStill, -1}, {Step::kShown, 1500, false, kStill, -1}}},
      {"each further picture of a run changes nothing, and puts the end off",
       {{Step::kShown, 0, false, kStill, -1},
        {Step::kShown, 25, true, kMoving, 500},
        {Step::kShown, 50, false, kMoving, 500},
        {Step::kCheck, 300, false, kMoving, 250},
        {Step::kShown, 400, false, kMoving, 500},
        {Step::kCheck, 899, false, kMoving, 1},
        {Step::kCheck, 900, true, kStill, -1},
        {Step::kCheck, 2000, false, kStill, -1}}},
      {"a check too early waits on; a late one still stops it",
       {{Step::kShown, 0, false, kStill, -1},
        {Step::kShown, 100, true, kMoving, 500},
        {Step::kCheck, 599, false, kMoving, 1},
        {Step::kCheck, 5000, true, kStill, -1}}},
      {"after a stop, one picture is no animation, the next one close by is",
       {{Step::kShown, 0, false, kStill, -1},
        {Step::kShown, 10, true, kMoving, 500},
        {Step::kCheck, 510, true, kStill, -1},
        {Step::kShown, 2000, false, kStill, -1},
        {Step::kShown, 2040, true, kMoving, 500}}},
      {"a picture long after the last, without a check between, ends nothing by itself",
       {{Step::kShown, 0, false, kStill, -1},
        {Step::kShown, 10, true, kMoving, 500},
        {Step::kShown, 3000, false, kMoving, 500},
        {Step::kCheck, 3500, true, kStill, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    PictureName name;
    EXPECT_EQ(name.Text(), kStill);
    EXPECT_EQ(name.Due(0), -1);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(testing::Message()
                   << (s.what == Step::kShown ? "shown" : "check") << " at " << s.at);
      // Called once per step, since either call may change the state the next lines read.
      const bool changed = s.what == Step::kShown ? name.Shown(s.at) : name.Check(s.at);
      EXPECT_EQ(changed, s.changed);
      EXPECT_EQ(name.Text(), s.name);
      // The std::string makes this compare characters; two const char* would compare addresses.
      EXPECT_EQ(name.Animating(), std::string(s.name) == kMoving);
      EXPECT_EQ(name.Due(s.at), s.due);
    }
  }
}

}  // namespace
