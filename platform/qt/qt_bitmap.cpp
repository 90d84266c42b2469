// Bitmaps of the Qt backend.
//  [x] plain memory as a 24-bit DIB lays it out (memory_bitmap.h); the image widget wraps it in
//      a QImage of format BGR888 with the same stride, without a copy
#include <memory>

#include "memory_bitmap.h"

std::unique_ptr<native::Bitmap> native::CreateBitmap() { return std::make_unique<MemoryBitmap>(); }
