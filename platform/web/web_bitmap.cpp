// Bitmaps of the web backend.
// Implemented:
//  - plain memory as a 24-bit DIB lays it out (memory_bitmap.h); the image converts it to the
//    canvas's RGBA when it paints
//  - a fault hook for the page's tests: quorvel_fail_bitmap(n), called from the page's
//    JavaScript, makes the nth bitmap operation from then on (made, sized or copied) throw
//    "Out of system resources", once. It is harmless to ship: only code already running in the
//    page can call it, and that code can end the page anyway; the error it raises is one the
//    program reports and survives
// Left out:
//  - no other pixel format than 24 bits, and no device-dependent bitmap: the canvas gets RGBA
//    from the image's own copy
#include <emscripten/emscripten.h>

#include <memory>
#include <stdexcept>

#include "memory_bitmap.h"
#include "web_backend.h"

namespace {

void CountOperation() {
  int& left = web_backend::state.bitmapOperationsUntilFailure;
  if (left > 0 && --left == 0) throw std::runtime_error("Out of system resources");
}

class WebBitmap : public native::MemoryBitmap {
 public:
  WebBitmap() { CountOperation(); }
  void SetSize(int width, int height) override {
    CountOperation();
    MemoryBitmap::SetSize(width, height);
  }
  void CopyFrom(const Bitmap& source) override {
    CountOperation();
    MemoryBitmap::CopyFrom(source);
  }
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void quorvel_fail_bitmap(int nth) {
  web_backend::state.bitmapOperationsUntilFailure = nth;
}

std::unique_ptr<native::Bitmap> native::CreateBitmap() { return std::make_unique<WebBitmap>(); }
