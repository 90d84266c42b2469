// Every renderer clone compiled into this build, on the program's own bitmap and canvas, against
// the closed form: all 64 frames of each switch setting, byte for byte, and nothing written outside
// the frame. A clone the CPU cannot run is skipped, saying so.
#include "render_clones.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_closed_form.h"
#include "headless_driver.h"
#include "render_frame.h"

namespace {

class RenderCloneTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    headless_backend::Reset();
    BuildMotionTables();
  }
  const RenderClone& Clone() const { return RenderClones()[GetParam()]; }
};

// Guard pixels beside and below the frame: a bitmap one row taller has the program's own stride,
// where a vector store running past the last row lands in the guard row; one a pixel wider too has
// a guard pixel (and a padding byte) after every row.
struct Shape {
  int width, height;
};
constexpr Shape kShapes[] = {{kFrameSize, kFrameSize + 1}, {kFrameSize + 1, kFrameSize + 1}};
constexpr TColor kGuard = 0x5A3C96;

TEST_P(RenderCloneTest, DrawsEveryFrameExactlyAndNothingOutsideIt) {
  if (!Clone().supported()) GTEST_SKIP() << "this CPU cannot run the " << Clone().name << " clone";
  for (const Shape shape : kShapes) {
    TBitmap bitmap;
    bitmap.SetWidth(shape.width);
    bitmap.SetHeight(shape.height);
    for (int y = 0; y < shape.height; ++y)
      for (int x = 0; x < shape.width; ++x) bitmap.Canvas()->SetPixel(x, y, kGuard);
    const native::Bitmap& memory = bitmap.Native();
    const auto bytes = static_cast<std::size_t>(memory.Stride()) * shape.height;
    const std::vector<std::uint8_t> before(memory.Bits(), memory.Bits() + bytes);

    for (const ClosedFormMode& mode : kClosedFormModes)
      for (int counter = 0; counter < 64; ++counter) {
        Clone().render(static_cast<std::uint8_t>(counter), MotionZoomer(mode.motion),
                       MotionStretch(mode.motion), *bitmap.Canvas());
        int wrong = 0;
        std::size_t first = bytes;
        for (std::size_t i = 0; i < bytes; ++i) {
          const int y = static_cast<int>(i / memory.Stride());
          const int x = static_cast<int>(i % memory.Stride()) / 3;
          const bool inFrame = x < kFrameSize && y < kFrameSize;
          const std::uint8_t want = !inFrame                               ? before[i]
                                    : ClosedFormBlack(mode, counter, x, y) ? 0x00
                                                                           : 0xFF;
          if (memory.Bits()[i] != want && wrong++ == 0) first = i;
        }
        ASSERT_EQ(wrong, 0) << Clone().name << ", " << shape.width << " x " << shape.height << ", "
                            << MotionName(mode.motion) << " frame " << counter
                            << ": first wrong byte " << first;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryClone, RenderCloneTest,
                         ::testing::Range<std::size_t>(0, RenderClones().size()),
                         [](const auto& param) {
                           return std::string(RenderClones()[param.param].name);
                         });

}  // namespace
