// Bitmaps of the in-memory window system.
// Implemented:
//  - plain memory (memory_bitmap.h), counted alive and made, with injectable faults
// Left out:
//  - no other pixel format than 24 bits, and nothing to show them on: the image keeps a copy
#include <memory>

#include "headless_backend.h"
#include "memory_bitmap.h"

namespace headless_backend {
namespace {

class HeadlessBitmap : public native::MemoryBitmap {
 public:
  HeadlessBitmap() {
    CountCall(Op::CreateBitmap);
    ++state.liveBitmaps;
    ++state.bitmapsCreated;
  }
  ~HeadlessBitmap() override { --state.liveBitmaps; }
  void SetSize(int width, int height) override {
    CountCall(Op::SetBitmapSize);
    MemoryBitmap::SetSize(width, height);
  }
  void CopyFrom(const native::Bitmap& source) override {
    CountCall(Op::CopyBitmap);
    MemoryBitmap::CopyFrom(source);
  }
};

}  // namespace

int LiveBitmaps() { return state.liveBitmaps; }
int BitmapsCreated() { return state.bitmapsCreated; }

}  // namespace headless_backend

std::unique_ptr<native::Bitmap> native::CreateBitmap() {
  return std::make_unique<headless_backend::HeadlessBitmap>();
}
