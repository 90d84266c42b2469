/*
 * Hands the native image peer the current bitmap and stretch flag after a change to either.
 */
#include "image.h"

#include "form.h"

TImage::TImage(TForm* form, const std::string& name)
    : TControl(form, name),
      peer_(form->Peer().CreateImage(name)),
      picture_([this] { PictureChanged(); }) {}

bool TImage::ApplyProperty(const std::string& name, const LayoutValue& value) {
  if (name != "Stretch") return TControl::ApplyProperty(name, value);
  SetStretch(value.AsBool(name));
  return true;
}

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  PictureChanged();
}

void TImage::PictureChanged() {
  const TBitmap* bitmap = picture_.Bitmap();
  // Null tells the peer there is no bitmap; the headless one then paints nothing.
  peer_->SetPicture(bitmap ? &bitmap->Native() : nullptr, stretch_);
}
