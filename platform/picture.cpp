#include "picture.h"

#include <utility>

void TPicture::Assign(const TBitmap* source) {
  std::unique_ptr<TBitmap> copy;
  if (source) {
    copy = std::make_unique<TBitmap>();
    copy->SetPixelFormat(source->PixelFormat());
    copy->Assign(*source);
  }
  // The old copy goes only after the image has been pointed at the new one.
  std::unique_ptr<TBitmap> old = std::exchange(bitmap_, std::move(copy));
  onChange_();
}
