// A 24-bit bitmap and the canvas that writes its pixels.
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <cassert>
#include <cstdint>
#include <memory>

#include "component.h"
#include "native.h"
#include "types.h"

// Writes straight into the bitmap's memory: a frame sets 16,384 pixels one at a time, so a pixel
// must cost a store, not a call into the window system.
class TCanvas {
 public:
  // x and y must lie inside the bitmap.
  void SetPixel(int x, int y, TColor color) {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    native::PixelByte* p = bits_ + y * stride_ + 3 * x;
    p[0] = static_cast<native::PixelByte>(color >> 16);
    p[1] = static_cast<native::PixelByte>(color >> 8);
    p[2] = static_cast<native::PixelByte>(color);
  }
  TColor GetPixel(int x, int y) const {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    const native::PixelByte* p = bits_ + y * stride_ + 3 * x;
    return static_cast<TColor>(p[0] << 16 | p[1] << 8 | p[2]);
  }

 private:
  friend class TBitmap;
  // PixelByte, not std::uint8_t: see native.h for why the stores must not be of a type that may
  // alias others.
  native::PixelByte* bits_ = nullptr;
  int stride_ = 0;
  int width_ = 0, height_ = 0;
};

class TBitmap : public TObject {
 public:
  TBitmap();

  TPixelFormat PixelFormat() const { return TPixelFormat::pf24bit; }
  void SetPixelFormat(TPixelFormat format);
  int Width() const { return native_->Width(); }
  int Height() const { return native_->Height(); }
  void SetWidth(int width);
  void SetHeight(int height);
  TCanvas* Canvas() { return &canvas_; }

  // Becomes a copy of source: same size, same pixels.
  void Assign(const TBitmap& source);

  const native::Bitmap& Native() const { return *native_; }

 private:
  void Resize(int width, int height);
  void AttachCanvas();

  std::unique_ptr<native::Bitmap> native_;
  TCanvas canvas_;
};
