// Long sessions on the virtual clock: many frames, many runs, deep nesting, restless switches.
// Every frame shown is checked against the engine, pictures are counted, and the heap must stay
// flat; built with the sanitizers, any leak or memory error ends the test program.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "program_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_ASAN 1
#endif

#if defined(QUORVEL_ASAN)
#include <sanitizer/allocator_interface.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using headless_backend::AfterRepaint;
using headless_backend::At;
using headless_backend::Click;

// Bytes the program holds on the heap now, where the allocator can tell.
std::optional<std::size_t> HeapInUse() {
#if defined(QUORVEL_ASAN)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
  return mallinfo2().uordblks;
#else
  return std::nullopt;
#endif
}

// The engine's pictures of all 64 distinct frames of each switch setting, drawn once up front so
// that checking a hundred thousand repaints costs a comparison each, not a drawing each. Built
// with DrawFrame, the same oracle as ProgramTest::Shows, which the soaks use on a sample too.
class ExpectedFrames {
 public:
  ExpectedFrames() {
    BuildMotionTables();
    for (Motion motion : kMotions)
      for (int counter = 0; counter < 64; ++counter) {
        const FrameGrid grid = DrawFrame(static_cast<std::uint8_t>(counter), motion);
        std::vector<std::uint8_t>& bgr = frames_[Index(motion, counter)];
        bgr.resize(static_cast<std::size_t>(kFrameSize) * kFrameSize * 3);
        for (int y = 0; y < kFrameSize; ++y)
          for (int x = 0; x < kFrameSize; ++x)
            std::memset(&bgr[static_cast<std::size_t>((y * kFrameSize + x) * 3)],
                        grid.At(x, y) ? 0 : 255, 3);
      }
  }
  bool Shows(const headless_backend::Repaint& r, int counter, bool zoomer, bool stretch) const {
    return r.width == kFrameSize && r.height == kFrameSize &&
           r.bgr == frames_[Index(MotionOf(zoomer, stretch), counter % 64)];
  }

 private:
  static std::size_t Index(Motion motion, int counter) {
    return static_cast<std::size_t>(motion) * 64 + static_cast<std::size_t>(counter);
  }
  std::array<std::vector<std::uint8_t>, std::size(kMotions) * 64> frames_;
};

class Soak : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // Nothing is kept but the count: the hooks see every repaint and the record stays empty.
    headless_backend::KeepRepaints(0);
    headless_backend::SetTimeLimit(std::int64_t{24} * 60 * 60 * 1000);
  }

  // Idle with a frame on display: only the image's copy is alive.
  void ExpectIdleWithOneCopy() {
    EXPECT_EQ(headless_backend::LiveBitmaps(), 1) << "at " << headless_backend::Now() << " ms";
    EXPECT_TRUE(headless_backend::ErrorBoxes().empty());
  }
  void ExpectCleanEnd(int status) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(headless_backend::LiveBitmaps(), 0);
    EXPECT_TRUE(headless_backend::ErrorBoxes().empty());
  }

  const ExpectedFrames& expected() {
    static const ExpectedFrames frames;
    return frames;
  }
};

TEST_F(Soak, AHundredThousandFramesInOneRun) {
  constexpr int kFrames = 100000;
  int seen = 0, wrong = 0, firstWrong = -1, liveWrong = 0;
  std::optional<std::size_t> heapEarly, heapLate;
  headless_backend::OnRepaint([&](const headless_backend::Repaint& r) {
    // Now and then the fixture's own check, which draws the frame afresh, vouches for the cache.
    const bool ok = seen % 997 == 0 ? Shows(r, seen % 256, false, false)
                                    : expected().Shows(r, seen % 256, false, false);
    if (!ok) {
      if (firstWrong < 0) firstWrong = seen;
      ++wrong;
    }
    // The run's work picture and the image's copy; the copy before is gone once the new one shows.
    liveWrong += headless_backend::LiveBitmaps() != 2;
    ++seen;
    if (seen == 1000) heapEarly = HeapInUse();
    if (seen == kFrames) heapLate = HeapInUse();
  });
  At(0, Click("Button1"));
  Esc(kFrames);
  At(std::int64_t{kFrames} * 25 + 1000, [&] { ExpectIdleWithOneCopy(); });
  At(std::int64_t{kFrames} * 25 + 1001, headless_backend::RequestClose());
  ExpectCleanEnd(RunToEnd());

  EXPECT_EQ(seen, kFrames);
  EXPECT_EQ(wrong, 0) << "first wrong frame: repaint " << firstWrong;
  EXPECT_EQ(liveWrong, 0);
  EXPECT_EQ(headless_backend::BitmapsCreated(), kFrames + 1);
  // A frame-sized leak per frame would be gigabytes, but even a few bytes per frame shows here.
  if (heapEarly && heapLate) {
    EXPECT_LE(*heapLate, *heapEarly + 64 * 1024)
        << "heap grew from " << *heapEarly << " to " << *heapLate;
  }
}

TEST_F(Soak, AThousandStartStopCycles) {
  constexpr int kCycles = 1000, kFramesPerCycle = 3;
  int cycles = 0, cycleStart = 0, wrong = 0, idleWrong = 0;
  std::optional<std::size_t> heapEarly, heapLate;
  headless_backend::OnRepaint([&](const headless_backend::Repaint& r) {
    // Every run begins again at frame 0.
    wrong += !expected().Shows(r, headless_backend::RepaintCount() - 1 - cycleStart, false, false);
  });
  std::function<void()> cycle = [&] {
    cycleStart = headless_backend::RepaintCount();
    Esc(cycleStart + kFramesPerCycle);
    Click("Button1")();  // returns when Esc has ended the run
    ++cycles;
    idleWrong += headless_backend::LiveBitmaps() != 1;
    if (cycles == 10) heapEarly = HeapInUse();
    if (cycles == kCycles) heapLate = HeapInUse();
    At(headless_backend::Now() + 100, cycles < kCycles ? cycle : headless_backend::RequestClose());
  };
  At(0, cycle);
  ExpectCleanEnd(RunToEnd());

  EXPECT_EQ(cycles, kCycles);
  EXPECT_EQ(headless_backend::RepaintCount(), kCycles * kFramesPerCycle);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(idleWrong, 0);
  // Per run: the work picture and one copy per frame.
  EXPECT_EQ(headless_backend::BitmapsCreated(), kCycles * (1 + kFramesPerCycle));
  if (heapEarly && heapLate) {
    EXPECT_LE(*heapLate, *heapEarly + 64 * 1024)
        << "heap grew from " << *heapEarly << " to " << *heapLate;
  }
}

// START pressed again and again during a run: in a burst, once per frame, every few frames. Each
// START begins the animation again at frame 0, however deep the runs already are; a close request
// waits, one Esc ends everything, every picture goes, and the stack stops growing at a depth far
// from any real stack's end.
TEST_F(Soak, StartPressedOverAndOverDuringARun) {
  struct Case {
    const char* what;
    int starts;
    int framesApart;  // 0: all but the first at once, one burst of clicks after the first frame
  };
  const Case cases[] = {
      {"a burst of ten thousand", 10000, 0},
      {"once per frame for a hundred thousand frames", 100000, 1},
      {"every third frame, two hundred times", 200, 3},
  };
  // An eighth of the smallest stack the program ships with.
  constexpr std::ptrdiff_t kStackBound = 128 * 1024;
  constexpr int kFramesAfter = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // The repaint after which each START comes; the frame it shows is counted from the last one.
    std::vector<int> startAfter(static_cast<std::size_t>(c.starts));
    for (int k = 1; k < c.starts; ++k) startAfter[k] = c.framesApart ? k * c.framesApart : 1;
    const int lastStart = startAfter.back(), last = lastStart + kFramesAfter;
    int wrong = 0, firstWrong = -1, nextStart = 0;
    std::uintptr_t shallowest = 0, deepest = 0;
    headless_backend::OnRepaint([&](const headless_backend::Repaint& r) {
      const int n = headless_backend::RepaintCount() - 1;  // repaints before this one
      while (nextStart + 1 < c.starts && startAfter[nextStart + 1] <= n) ++nextStart;
      if (!expected().Shows(r, n - startAfter[nextStart], false, false)) {
        if (firstWrong < 0) firstWrong = n;
        ++wrong;
      }
      const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
      if (n == 0) shallowest = deepest = here;
      deepest = std::min(deepest, here);  // stacks grow down on every machine we build for
    });
    At(0, Click("Button1"));
    for (int k = 1; k < c.starts; ++k) AfterRepaint(startAfter[k], Click("Button1"));
    AfterRepaint(lastStart, headless_backend::RequestClose());
    int liveAtEsc = -1;
    AfterRepaint(last, [&] { liveAtEsc = headless_backend::LiveBitmaps(); });
    Esc(last);
    ExpectCleanEnd(RunToEnd());

    // The close request waited for the Esc: the animation went on meanwhile.
    EXPECT_EQ(headless_backend::RepaintCount(), last);
    EXPECT_EQ(wrong, 0) << "first wrong frame: repaint " << firstWrong;
    EXPECT_EQ(liveAtEsc, std::min(c.starts, kMaxNestedRuns) + 1);  // a picture a run, the copy
    EXPECT_LT(static_cast<std::ptrdiff_t>(shallowest - deepest), kStackBound)
        << "the stack grew by " << shallowest - deepest << " bytes";
  }
}

// After every frame one of the boxes changes, by the mouse or by Space on the focused box. The
// expected states come from the rule alone: a box that becomes checked while the other one is
// checked leaves both unchecked; anything else changes only the box itself.
TEST_F(Soak, ModeSwitchesFlippedEveryFrame) {
  constexpr int kFrames = 20000;
  struct Modes {
    bool zoomer = false, stretch = false;
  };
  std::vector<Modes> drawnWith(kFrames);
  Modes modes;
  std::uint32_t random = 12345;
  for (int n = 0; n < kFrames; ++n) {
    drawnWith[n] = modes;
    if (n + 1 == kFrames) break;
    random = random * 1103515245u + 12345u;
    const bool zoom = (random >> 16) & 1, bySpace = (random >> 17) & 1;
    const std::string box = zoom ? "Zoom1" : "Stretch1";
    if (bySpace) {
      AfterRepaint(n + 1, headless_backend::Focus(box));
      AfterRepaint(n + 1, headless_backend::Type(' '));
    } else {
      AfterRepaint(n + 1, Click(box));
    }
    bool& self = zoom ? modes.zoomer : modes.stretch;
    bool& other = zoom ? modes.stretch : modes.zoomer;
    self = !self;
    if (self && other) self = other = false;
  }
  int wrong = 0, firstWrong = -1, boxesWrong = 0;
  headless_backend::OnRepaint([&](const headless_backend::Repaint& r) {
    const int n = headless_backend::RepaintCount() - 1;
    const Modes m = drawnWith[n];
    const bool ok = n % 499 == 0 ? Shows(r, n % 256, m.zoomer, m.stretch)
                                 : expected().Shows(r, n % 256, m.zoomer, m.stretch);
    if (!ok) {
      if (firstWrong < 0) firstWrong = n;
      ++wrong;
    }
    boxesWrong += headless_backend::Control("Zoom1").checked != m.zoomer ||
                  headless_backend::Control("Stretch1").checked != m.stretch;
  });
  At(0, Click("Button1"));
  EscAndClose(kFrames);
  ExpectCleanEnd(RunToEnd());

  EXPECT_EQ(headless_backend::RepaintCount(), kFrames);
  EXPECT_EQ(wrong, 0) << "first wrong frame: " << firstWrong;
  EXPECT_EQ(boxesWrong, 0);
}

}  // namespace
