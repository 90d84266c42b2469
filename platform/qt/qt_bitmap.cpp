// Bitmaps of the Qt backend.
//  [x] 24 bits per pixel, B, G, R, rows top-down, each row padded to four bytes as a device-
//      independent bitmap is, so the layer must honour Stride()
//  [x] SetSize and CopyFrom; running out of memory surfaces as an exception to the layer
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "native.h"

namespace {

class QtBitmap : public native::Bitmap {
 public:
  void SetSize(int width, int height) override { Resize(width, height); }

  void CopyFrom(const native::Bitmap& source) override {
    if (&source == this) return;
    Resize(source.Width(), source.Height());
    const auto rowBytes = static_cast<std::size_t>(width_) * 3;
    for (int y = 0; y < height_; ++y)
      std::copy_n(source.Bits() + static_cast<std::ptrdiff_t>(y) * source.Stride(), rowBytes,
                  bits_ + static_cast<std::ptrdiff_t>(y) * stride_);
  }

 private:
  void Resize(int width, int height) {
    if (width < 0 || height < 0) throw std::invalid_argument("bitmap size must not be negative");
    const int stride = (width * 3 + 3) & ~3;
    pixels_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
    width_ = width;
    height_ = height;
    stride_ = stride;
    bits_ = pixels_.empty() ? nullptr : pixels_.data();
  }

  std::vector<std::uint8_t> pixels_;
};

}  // namespace

std::unique_ptr<native::Bitmap> native::CreateBitmap() {
  return std::make_unique<QtBitmap>();
}
