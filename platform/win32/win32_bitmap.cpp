// Bitmaps of the Win32 backend.
// Implemented:
//  - plain memory, rows top-down and DWORD-aligned, as a 24-bit DIB has them (memory_bitmap.h):
//    the image scales it into the form's back buffer, or hands it to StretchDIBits without one
// Left out:
//  - no GDI bitmap of its own: the form's back buffer is the only one a paint draws into
#include <memory>

#include "memory_bitmap.h"

std::unique_ptr<native::Bitmap> native::CreateBitmap() { return std::make_unique<MemoryBitmap>(); }
