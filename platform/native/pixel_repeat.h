// Shows a 24-bit picture larger (or smaller) by pixel repetition, into 32-bit pixels: each target
// pixel takes the picture pixel under its centre, so at a whole factor every picture pixel
// becomes a plain block, and no colour appears that the picture does not have. Free of any window
// system: the Qt and Win32 image areas both draw through it, so they agree at every factor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PixelRepeat {
 public:
  // A picture of sourceWidth x sourceHeight pixels shown on width x height. Cheap when nothing
  // changed since the last call; all four must be positive.
  void Plan(int sourceWidth, int sourceHeight, int width, int height);

  // Writes the columns [left, right) of the rows [top, bottom) of the picture as shown. The
  // picture's rows are B, G, R, stride bytes apart; target is where the shown pixel (left, top)
  // goes, and its rows are targetStride pixels apart. Each pixel is alpha | R << 16 | G << 8 | B.
  void Draw(const std::uint8_t* picture, std::ptrdiff_t stride, std::uint32_t* target,
            std::ptrdiff_t targetStride, int left, int top, int right, int bottom,
            std::uint32_t alpha) const;

 private:
  int SourceRow(int y) const;

  int sourceWidth_ = 0, sourceHeight_ = 0, width_ = 0, height_ = 0;
  std::vector<int> columns_;  // byte offset in a picture row of each target column
};
