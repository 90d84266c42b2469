/*
 * A push button that ties the shared caption and click event to a native peer: captions go out
 * through ShowCaption, clicks come in through NativeClick.
 */
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <memory>

#include "control.h"

class TButton : public TButtonControl {
 public:
  TButton(TForm* form, const std::string& name);
  native::ControlPeer& Peer() override { return *peer_; }

 private:
  void NativeClick() override;
  void ShowCaption(const std::string& caption) override { peer_->SetCaption(caption); }

  std::unique_ptr<native::ButtonPeer> peer_;
};
