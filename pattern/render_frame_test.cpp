/*
 * Checks RenderFrame pixel by pixel against a closed form, against worked runs of black and white
 * along single rows and columns, and for the properties that tie frames together. Most of the
 * tests draw into a FrameGrid, whose At is true for black; the last one passes its own target to
 * RenderFrame to see each write.
 */
#include "render_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_closed_form.h"
#include "frame_grid.h"

namespace {

// The step tables are zero until filled, and with zero steps and starts every pixel would come out
// white, so the suite fills them before its first test.
class RenderFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildMotionTables(); }
};

TEST_F(RenderFrameTest, EveryFrameMatchesTheClosedForm) {
  for (const ClosedFormMode& mode : kClosedFormModes) {
    for (int counter = 0; counter < 64; ++counter) {
      const FrameGrid frame = DrawFrame(static_cast<std::uint8_t>(counter), mode.motion);
      // Counted per frame, so a wrong frame gives one failure with a total instead of up to 16,384
      // messages.
      int mismatches = 0;
      for (int y = 0; y < kFrameSize; ++y)
        for (int x = 0; x < kFrameSize; ++x)
          mismatches += frame.At(x, y) != ClosedFormBlack(mode, counter, x, y);
      EXPECT_EQ(mismatches, 0) << MotionName(mode.motion) << " frame " << counter;
    }
  }
}

// A row or column as runs: "B0-5 W6-64 ..." with inclusive ranges.
std::string Runs(const FrameGrid& frame, bool column, int line) {
  std::string out;
  int start = 0;
  // Runs one past the last pixel to close the final run; the end test comes first, so At is never
  // asked for position 128.
  for (int i = 1; i <= kFrameSize; ++i) {
    auto at = [&](int k) { return column ? frame.At(line, k) : frame.At(k, line); };
    if (i == kFrameSize || at(i) != at(start)) {
      if (!out.empty()) out += ' ';
      out += (at(start) ? 'B' : 'W') + std::to_string(start) + '-' + std::to_string(i - 1);
      start = i;
    }
  }
  return out;
}

TEST_F(RenderFrameTest, WorkedRowsAndColumns) {
  struct Case {
    int counter;
    bool zoomer, stretch, column;
    int line;
    const char* runs;
  };
  // Frame 0 of spin has a = 0 and b = 70, so row 0 starts at u = -4480, v = 4480 and v falls by 70
  // per pixel. Bit 4096 is clear in u and set in v, hence black, until x = 6, where v = 4060 turns
  // white. At x = 64 v is 0, still white; at x = 65 it wraps to 65466, which has the bit set
  // again.
  const Case cases[] = {
      {0, false, false, false, 0, "B0-5 W6-64 B65-122 W123-127"},
      {0, false, false, true, 0, "B0-5 W6-63 B64-122 W123-127"},
      {0, true, false, false, 0, "B0-10 W11-36 B37-63 W64-90 B91-116 W117-127"},
      {0, true, false, true, 0, "B0-11 W12-37 B38-64 W65-91 B92-117 W118-127"},
      {0, false, true, true, 0, "B0-127"},
      {16, false, false, false, 0, "W0-16 B17-40 W41-63 B64-87 W88-111 B112-127"},
      {32, false, false, false, 0,
       "B0-4 W5-19 B20-34 W35-49 B50-63 W64-78 B79-93 W94-108 B109-123 W124-127"},
  };
  for (const Case& c : cases) {
    const FrameGrid frame = DrawFrame(static_cast<std::uint8_t>(c.counter), c.zoomer, c.stretch);
    EXPECT_EQ(Runs(frame, c.column, c.line), c.runs)
        << "counter " << c.counter << " zoomer " << c.zoomer << " stretch " << c.stretch;
    // Half of the 128 x 128 pixels.
    EXPECT_EQ(frame.BlackCount(), 8192) << "counter " << c.counter;
  }
}

TEST_F(RenderFrameTest, SpinFrameZeroRowsAreInverseAndStretchRepeatsRowZero) {
  const FrameGrid spin = DrawFrame(0, false, false);
  const FrameGrid stretched = DrawFrame(0, false, true);
  for (int x = 0; x < kFrameSize; ++x) {
    // Between rows 0 and 127 only u moves, from -4480 to -4480 + 127 * 70 = 4410, which flips bit
    // 4096 and so every colour. Stretch stops that step, and a = 0 leaves v alone too, so all rows
    // are equal.
    EXPECT_NE(spin.At(x, 127), spin.At(x, 0)) << x;
    for (int y = 0; y < kFrameSize; ++y)
      ASSERT_EQ(stretched.At(x, y), spin.At(x, 0)) << x << "," << y;
  }
}

TEST_F(RenderFrameTest, OnlyTheLowSixBitsOfTheCounterCount) {
  for (const ClosedFormMode& mode : kClosedFormModes) {
    const FrameGrid zero = DrawFrame(0, mode.motion);
    // The index is counter & 63, so these three give 0 and 255 gives 63.
    for (int counter : {64, 128, 192})
      EXPECT_EQ(DrawFrame(static_cast<std::uint8_t>(counter), mode.motion), zero);
    EXPECT_EQ(DrawFrame(255, mode.motion), DrawFrame(63, mode.motion));
  }
}

// Guards against writing a colour other than the two the picture may hold, and against skipping
// any pixel (a stale pixel would keep the sentinel).
TEST_F(RenderFrameTest, WritesEveryPixelOnceInBlackOrWhite) {
  struct Recorder {
    std::vector<std::uint32_t> colours =
        std::vector<std::uint32_t>(kFrameSize * kFrameSize, 0x123456);
    std::vector<int> writes = std::vector<int>(kFrameSize * kFrameSize, 0);
    void SetPixel(int x, int y, std::uint32_t c) {
      colours[y * kFrameSize + x] = c;
      ++writes[y * kFrameSize + x];
    }
  };
  for (const ClosedFormMode& mode : kClosedFormModes) {
    // A new recorder for each motion, so the write counts start from zero.
    Recorder r;
    RenderFrame(37, MotionZoomer(mode.motion), MotionStretch(mode.motion), r);
    for (int i = 0; i < kFrameSize * kFrameSize; ++i) {
      ASSERT_TRUE(r.colours[i] == kFrameBlack || r.colours[i] == kFrameWhite)
          << MotionName(mode.motion) << " " << i;
      ASSERT_EQ(r.writes[i], 1) << MotionName(mode.motion) << " " << i;
    }
  }
}

}  // namespace
