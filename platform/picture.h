// What an image shows: always its own copy, so later writes to the source change nothing on screen.
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <functional>
#include <memory>

#include "bitmap.h"

class TPicture : public TObject {
 public:
  explicit TPicture(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

  // Makes a new bitmap, copies source into it, drops the copy held before and reports the change.
  // If making the copy fails, the picture is left as it was.
  void Assign(const TBitmap* source);
  const TBitmap* Bitmap() const { return bitmap_.get(); }

 private:
  std::unique_ptr<TBitmap> bitmap_;
  std::function<void()> onChange_;
};
