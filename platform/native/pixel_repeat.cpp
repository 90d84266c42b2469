#include "pixel_repeat.h"

#include <cstring>

namespace {

// The source pixel under the centre of target pixel i, of n target pixels showing m source ones.
int Under(int i, int m, int n) { return static_cast<int>((2LL * i + 1) * m / (2LL * n)); }

std::uint32_t Pixel(const std::uint8_t* bgr, std::uint32_t alpha) {
  return alpha | static_cast<std::uint32_t>(bgr[2]) << 16 |
         static_cast<std::uint32_t>(bgr[1]) << 8 | bgr[0];
}

// A whole factor across a whole row: each source pixel converted once and written factor times.
template <int Factor>
void Repeat(const std::uint8_t* bgr, int sourceWidth, std::uint32_t* out, std::uint32_t alpha) {
  for (int x = 0; x < sourceWidth; ++x, bgr += 3) {
    const std::uint32_t pixel = Pixel(bgr, alpha);
    for (int i = 0; i < Factor; ++i) *out++ = pixel;
  }
}

}  // namespace

void PixelRepeat::Plan(int sourceWidth, int sourceHeight, int width, int height) {
  if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ && width == width_ &&
      height == height_)
    return;
  columns_.resize(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    columns_[static_cast<std::size_t>(x)] = 3 * Under(x, sourceWidth, width);
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  width_ = width;
  height_ = height;
}

int PixelRepeat::SourceRow(int y) const { return Under(y, sourceHeight_, height_); }

void PixelRepeat::Draw(const std::uint8_t* picture, std::ptrdiff_t stride, std::uint32_t* target,
                       std::ptrdiff_t targetStride, int left, int top, int right, int bottom,
                       std::uint32_t alpha) const {
  if (left >= right || top >= bottom) return;
  const bool wholeRows = left == 0 && right == width_;
  const int factor = width_ % sourceWidth_ == 0 ? width_ / sourceWidth_ : 0;
  const auto rowBytes = static_cast<std::size_t>(right - left) * sizeof(std::uint32_t);
  int previous = -1;
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* out = target + (y - top) * targetStride;
    const int source = SourceRow(y);
    // A row showing the same picture row as the one above (every second one at twice the size)
    // is a copy of it.
    if (source == previous) {
      std::memcpy(out, out - targetStride, rowBytes);
      continue;
    }
    previous = source;
    const std::uint8_t* row = picture + source * stride;
    if (wholeRows && factor == 1) Repeat<1>(row, sourceWidth_, out, alpha);
    else if (wholeRows && factor == 2) Repeat<2>(row, sourceWidth_, out, alpha);
    else if (wholeRows && factor == 4) Repeat<4>(row, sourceWidth_, out, alpha);
    else
      for (int x = left; x < right; ++x)
        *out++ = Pixel(row + columns_[static_cast<std::size_t>(x)], alpha);
  }
}
