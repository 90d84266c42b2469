/*
 * Declares a layout control that shows a picture through a native image peer it owns.
 */
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <memory>

#include "control.h"
#include "picture.h"

class TImage : public TControl {
 public:
  TImage(TForm* form, const std::string& name);
  native::ControlPeer& Peer() override { return *peer_; }
  bool ApplyProperty(const std::string& name, const LayoutValue& value) override;

  TPicture* Picture() { return &picture_; }
  // Draws the picture scaled to fill the control.
  void SetStretch(bool stretch);

 private:
  void PictureChanged();

  // Stays above picture_, whose callback reaches peer_ and stretch_: members are built in this
  // order and destroyed in reverse.
  std::unique_ptr<native::ImagePeer> peer_;
  bool stretch_ = false;
  TPicture picture_;
};
