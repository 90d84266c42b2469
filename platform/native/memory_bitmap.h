// Bitmap pixels in plain memory, laid out as a 24-bit device-independent bitmap: B, G, R, rows
// top-down, each row padded to four bytes. Every backend keeps its bitmaps so. None shows them as
// they are: the Qt and Win32 images scale them by pixel repetition into an image of the screen's
// resolution (Win32 without double buffering hands them to StretchDIBits), the web image converts
// them to the canvas's RGBA, and the in-memory window system only counts them.
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "native.h"

namespace native {

class MemoryBitmap : public Bitmap {
 public:
  // A bitmap whose bytes would not all be reachable with int arithmetic (the canvas addresses
  // pixels so) is refused before anything changes.
  static constexpr long long kMaxBytes = INT_MAX;

  void SetSize(int width, int height) override { Resize(width, height); }

  // Rows are copied one by one: source may be padded differently.
  void CopyFrom(const Bitmap& source) override {
    if (&source == this) return;
    Resize(source.Width(), source.Height());
    const auto row = static_cast<std::size_t>(width_) * 3;
    for (int y = 0; y < height_; ++y)
      std::memcpy(bits_ + static_cast<std::ptrdiff_t>(y) * stride_,
                  source.Bits() + static_cast<std::ptrdiff_t>(y) * source.Stride(), row);
  }

 private:
  // Bytes in a row, padding included; -1 when the width is out of range.
  static long long StrideFor(int width) {
    if (width < 0 || width > (kMaxBytes - 3) / 3) return -1;
    return (static_cast<long long>(width) * 3 + 3) & ~3LL;
  }

  // Running out of memory surfaces as std::bad_alloc, an exception the layer reports.
  void Resize(int width, int height) {
    if (width < 0 || height < 0) throw std::invalid_argument("Invalid bitmap size");
    const long long stride = StrideFor(width);
    if (stride < 0 || (stride > 0 && height > kMaxBytes / stride))
      throw std::length_error("Bitmap too large: " + std::to_string(width) + " x " +
                              std::to_string(height));
    pixels_.assign(static_cast<std::size_t>(stride * height), PixelByte{});
    width_ = width;
    height_ = height;
    stride_ = static_cast<int>(stride);
    bits_ = pixels_.empty() ? nullptr : pixels_.data();
  }

  std::vector<PixelByte> pixels_;
};

}  // namespace native
