// Bitmap pixels in plain memory, laid out as a 24-bit device-independent bitmap: B, G, R, rows
// top-down, each row padded to four bytes. Backends whose window system draws from such memory
// (Qt's QImage, Win32's StretchDIBits) use it as their native::Bitmap.
#pragma once

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "native.h"

namespace native {

class MemoryBitmap : public Bitmap {
 public:
  void SetSize(int width, int height) override { Resize(width, height); }

  void CopyFrom(const Bitmap& source) override {
    if (&source == this) return;
    Resize(source.Width(), source.Height());
    const auto row = static_cast<std::size_t>(width_) * 3;
    for (int y = 0; y < height_; ++y)
      std::memcpy(bits_ + static_cast<std::ptrdiff_t>(y) * stride_,
                  source.Bits() + static_cast<std::ptrdiff_t>(y) * source.Stride(), row);
  }

 private:
  // Running out of memory surfaces as std::bad_alloc, an exception the layer reports.
  void Resize(int width, int height) {
    if (width < 0 || height < 0) throw std::invalid_argument("Invalid bitmap size");
    const int stride = (width * 3 + 3) & ~3;
    pixels_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height),
                   PixelByte{});
    width_ = width;
    height_ = height;
    stride_ = stride;
    bits_ = pixels_.empty() ? nullptr : pixels_.data();
  }

  std::vector<PixelByte> pixels_;
};

}  // namespace native
