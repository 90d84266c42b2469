#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <memory>

#include "control.h"

// The checked state lives here, not in the window system: OnClick follows every change of it,
// whether the user or the program made it, and setting the state it already has raises nothing.
class TCheckBox : public TButtonControl {
 public:
  TCheckBox(TForm* form, const std::string& name);
  native::ControlPeer& Peer() override { return *peer_; }

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

 private:
  void NativeClick() override;
  void ShowCaption(const std::string& caption) override { peer_->SetCaption(caption); }

  std::unique_ptr<native::CheckBoxPeer> peer_;
  bool checked_ = false;
};
