// Bitmaps of the Qt backend.
// Implemented:
//  - plain memory as a 24-bit DIB lays it out (memory_bitmap.h); the image widget reads it
//    straight from there when it scales it to the screen
// Left out:
//  - no QPixmap on the display server: every paint of a new frame copies it from this memory
#include <memory>

#include "memory_bitmap.h"

std::unique_ptr<native::Bitmap> native::CreateBitmap() { return std::make_unique<MemoryBitmap>(); }
