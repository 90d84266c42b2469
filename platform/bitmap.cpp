/*
 * Keeps a native bitmap and the canvas over its memory in step: a resize or copy goes to the
 * native side first, and AttachCanvas then takes over the result.
 */
#include "bitmap.h"

TBitmap::TBitmap() : native_(native::CreateBitmap()) {}

void TBitmap::SetPixelFormat(TPixelFormat) {
  // 24 bits per pixel is the only format there is; nothing to convert.
}

void TBitmap::SetWidth(int width) { Resize(width, Height()); }
void TBitmap::SetHeight(int height) { Resize(Width(), height); }

void TBitmap::Resize(int width, int height) {
  // Tested before the native call, so a refused size leaves bitmap and canvas as they were.
  if (width < 0 || height < 0) throw std::invalid_argument("Invalid bitmap size");
  native_->SetSize(width, height);
  AttachCanvas();
}

void TBitmap::Assign(const TBitmap& source) {
  native_->CopyFrom(*source.native_);
  AttachCanvas();
}

// The canvas holds a plain pointer and its own copy of the sizes, so this must follow each change
// to the native bitmap.
void TBitmap::AttachCanvas() {
  canvas_.bits_ = native_->Pixels();
  canvas_.stride_ = native_->Stride();
  canvas_.width_ = native_->Width();
  canvas_.height_ = native_->Height();
}
