// The animation run: pacing, frame order, stopping, restarting and nesting.
#include <vector>

#include "program_fixture.h"

namespace {

using headless_backend::AfterRepaint;
using headless_backend::At;
using headless_backend::Click;

using AnimationRun = ProgramTest;

// Frames repeat every 64 counters, so the wrap from 255 to 0 shows only in the counter itself,
// which the run reports before each frame as a wider number: a counter going on to 256 would say
// so there, while its picture would be the one of 0.
TEST_F(AnimationRun, ShowsFramesInCounterOrderOnePerPauseAndWraps) {
  static std::vector<unsigned> counters;
  counters.clear();
  FrameCounterWatch = [](unsigned counter) { counters.push_back(counter); };
  At(0, Click("Button1"));
  EscAndClose(300);
  EXPECT_EQ(RunToEnd(), 0);

  const auto& repaints = headless_backend::Repaints();
  ASSERT_EQ(repaints.size(), 300u);
  ASSERT_EQ(counters.size(), 300u);
  for (std::size_t i = 0; i < repaints.size(); ++i) {
    ASSERT_EQ(counters[i], i % 256) << "frame " << i;
    ASSERT_TRUE(Shows(repaints[i], static_cast<int>(i % 256), false, false))
        << "repaint " << i << " shows " << Identify(repaints[i]);
    // Frame 0 is drawn after the first pause and shown by the next pass's message processing.
    ASSERT_EQ(repaints[i].ms, 50 + 25 * static_cast<std::int64_t>(i)) << i;
  }
  EXPECT_TRUE(repaints[0].stretch);
  EXPECT_EQ(repaints[0].bounds, (TBounds{0, 0, 256, 256}));
  EXPECT_TRUE(headless_backend::ErrorBoxes().empty());
  EXPECT_EQ(headless_backend::LiveBitmaps(), 0);
}

TEST_F(AnimationRun, EscDuringAPauseDrawsNoFurtherFrame) {
  At(0, Click("Button1"));
  At(60, headless_backend::Type(27));  // inside the third pause (50..75 ms)
  int repaintsWhenIdle = -1, liveWhenIdle = -1;
  At(500, [&] {
    repaintsWhenIdle = headless_backend::RepaintCount();
    liveWhenIdle = headless_backend::LiveBitmaps();
  });
  At(600, headless_backend::RequestClose());
  EXPECT_EQ(RunToEnd(), 0);
  EXPECT_EQ(repaintsWhenIdle, 2);
  EXPECT_EQ(headless_backend::BitmapsCreated(), 3);  // the work picture and the image's two copies
  EXPECT_EQ(liveWhenIdle, 1);                        // only the copy on display is left
  ASSERT_EQ(headless_backend::RepaintCount(), 2);
  EXPECT_TRUE(Shows(headless_backend::Repaints()[1], 1, false, false));
}

TEST_F(AnimationRun, EscWhileIdleIsClearedByTheNextStart) {
  At(0, headless_backend::Type(27));
  At(10, Click("Button1"));
  EscAndClose(4);
  EXPECT_EQ(RunToEnd(), 0);
  EXPECT_EQ(headless_backend::RepaintCount(), 4);
}

TEST_F(AnimationRun, StartingAgainBeginsAtFrameZero) {
  At(0, Click("Button1"));
  Esc(5);
  At(1000, Click("Button1"));
  EscAndClose(12);
  EXPECT_EQ(RunToEnd(), 0);
  const auto& repaints = headless_backend::Repaints();
  ASSERT_EQ(repaints.size(), 12u);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(Shows(repaints[5 + i], i, false, false)) << i;
}

// START during a run starts a run inside it; one Esc ends them all, innermost first, and each
// releases the work picture it made.
TEST_F(AnimationRun, NestedRunsUnwindOnOneEsc) {
  for (int depth : {2, 3, 5}) {
    SCOPED_TRACE(depth);
    SetUp();
    At(0, Click("Button1"));
    for (int level = 2; level <= depth; ++level) AfterRepaint(3 * (level - 1), Click("Button1"));
    const int last = 3 * depth + 2;
    int liveAtEsc = -1, liveWhenIdle = -1;
    AfterRepaint(last, [&] { liveAtEsc = headless_backend::LiveBitmaps(); });
    Esc(last);
    At(100000, [&] { liveWhenIdle = headless_backend::LiveBitmaps(); });
    At(100001, headless_backend::RequestClose());
    EXPECT_EQ(RunToEnd(), 0);

    // Each new run starts again at frame 0 and draws all frames until the next START.
    const auto& repaints = headless_backend::Repaints();
    ASSERT_EQ(repaints.size(), static_cast<std::size_t>(last));
    for (int i = 0; i < last; ++i) {
      const int sinceStart = i < 3 * (depth - 1) ? i % 3 : i - 3 * (depth - 1);
      EXPECT_TRUE(Shows(repaints[i], sinceStart, false, false))
          << "repaint " << i << ": " << Identify(repaints[i]);
    }
    EXPECT_EQ(liveAtEsc, depth + 1);  // one work picture per run, plus the copy on display
    EXPECT_EQ(liveWhenIdle, 1);
    EXPECT_EQ(headless_backend::LiveBitmaps(), 0);
  }
}

TEST_F(AnimationRun, ModeChangesTakeEffectFromTheNextFrame) {
  At(0, Click("Button1"));
  AfterRepaint(3, Click("Zoom1"));
  AfterRepaint(6, Click("Stretch1"));  // while Zoomer is checked: both end unchecked
  AfterRepaint(9, Click("Stretch1"));
  EscAndClose(12);
  EXPECT_EQ(RunToEnd(), 0);
  const auto& repaints = headless_backend::Repaints();
  ASSERT_EQ(repaints.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const bool zoomer = i >= 3 && i < 6, stretch = i >= 9;
    EXPECT_TRUE(Shows(repaints[i], i, zoomer, stretch))
        << "repaint " << i << ": " << Identify(repaints[i]);
  }
}

}  // namespace
