// Pixel repetition at the factors the image areas meet (1 and 2 stretched, times device-pixel
// ratios of 1, 1.5 and 2), checked against the definition worked out in floating point: the
// shown pixel (x, y) is the picture pixel under its centre, ((x + 0.5) / factor, (y + 0.5) /
// factor).
#include "pixel_repeat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kUntouched = 0x12345678;

// Every pixel a colour of its own; rows padded as a 24-bit DIB pads them, plus a stray byte.
struct Picture {
  int width, height;
  std::ptrdiff_t stride;
  std::vector<std::uint8_t> bgr;
  Picture(int w, int h) : width(w), height(h), stride(((w * 3 + 3) & ~3) + 4) {
    bgr.assign(static_cast<std::size_t>(stride * h), 0xAB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &bgr[static_cast<std::size_t>(y * stride + 3 * x)];
        p[0] = static_cast<std::uint8_t>(x);
        p[1] = static_cast<std::uint8_t>(y);
        p[2] = static_cast<std::uint8_t>(x * 3 + y * 5);
      }
  }
  std::uint32_t Expected(int x, int y, int shownWidth, int shownHeight) const {
    const int sx = static_cast<int>(std::floor((x + 0.5) * width / shownWidth));
    const int sy = static_cast<int>(std::floor((y + 0.5) * height / shownHeight));
    return 0xFF000000u |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(sx * 3 + sy * 5)) << 16 |
           static_cast<std::uint32_t>(sy) << 8 | static_cast<std::uint32_t>(sx);
  }
};

struct Factor {
  const char* name;
  int shown, of;  // factor = shown / of
};
const Factor kFactors[] = {{"1", 1, 1}, {"1.5", 3, 2}, {"2", 2, 1}, {"3", 3, 1}, {"4", 4, 1}};

TEST(PixelRepeat, ShowsThePicturePixelUnderEachCentre) {
  for (const Factor& f : kFactors) {
    for (const auto& [w, h] : {std::pair{128, 128}, std::pair{6, 4}}) {
      SCOPED_TRACE(std::string("factor ") + f.name + ", " + std::to_string(w) + " x " +
                   std::to_string(h));
      const Picture picture(w, h);
      const int shownWidth = w * f.shown / f.of, shownHeight = h * f.shown / f.of;
      const std::ptrdiff_t targetStride = shownWidth + 3;
      std::vector<std::uint32_t> target(static_cast<std::size_t>(targetStride * shownHeight),
                                        kUntouched);
      PixelRepeat repeat;
      repeat.Plan(w, h, shownWidth, shownHeight);
      repeat.Draw(picture.bgr.data(), picture.stride, target.data(), targetStride, 0, 0, shownWidth,
                  shownHeight, 0xFF000000u);
      int wrong = 0;
      for (int y = 0; y < shownHeight; ++y) {
        for (int x = 0; x < shownWidth; ++x)
          wrong += target[static_cast<std::size_t>(y * targetStride + x)] !=
                   picture.Expected(x, y, shownWidth, shownHeight);
        for (int x = shownWidth; x < targetStride; ++x)
          wrong += target[static_cast<std::size_t>(y * targetStride + x)] != kUntouched;
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// The Win32 image draws only the part a paint asks for: that part must be what the whole picture
// shows there, and nothing outside it may change.
TEST(PixelRepeat, DrawsAPartAsTheWholeShowsIt) {
  for (const Factor& f : kFactors) {
    SCOPED_TRACE(std::string("factor ") + f.name);
    const Picture picture(10, 8);
    const int shownWidth = 10 * f.shown / f.of, shownHeight = 8 * f.shown / f.of;
    PixelRepeat repeat;
    repeat.Plan(10, 8, shownWidth, shownHeight);
    const int left = shownWidth / 3, top = shownHeight / 4 + 1;
    const int right = shownWidth - 2, bottom = shownHeight - 1;
    std::vector<std::uint32_t> target(static_cast<std::size_t>(shownWidth * shownHeight),
                                      kUntouched);
    repeat.Draw(picture.bgr.data(), picture.stride, target.data() + top * shownWidth + left,
                shownWidth, left, top, right, bottom, 0xFF000000u);
    int wrong = 0;
    for (int y = 0; y < shownHeight; ++y)
      for (int x = 0; x < shownWidth; ++x) {
        const bool inside = x >= left && x < right && y >= top && y < bottom;
        wrong += target[static_cast<std::size_t>(y * shownWidth + x)] !=
                 (inside ? picture.Expected(x, y, shownWidth, shownHeight) : kUntouched);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PixelRepeat, PutsTheGivenAlphaInTheTopByte) {
  const Picture picture(2, 2);
  std::uint32_t target[16];
  PixelRepeat repeat;
  repeat.Plan(2, 2, 4, 4);
  repeat.Draw(picture.bgr.data(), picture.stride, target, 4, 0, 0, 4, 4, 0);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(target[i] >> 24, 0u) << i;
    EXPECT_EQ(target[i] | 0xFF000000u, picture.Expected(i % 4, i / 4, 4, 4)) << i;
  }
}

}  // namespace
