/*
 * Turns a native click into a flip of the stored state, which SetChecked passes to the peer before
 * raising the click event.
 */
#include "check_box.h"

#include "dispatch.h"
#include "form.h"

TCheckBox::TCheckBox(TForm* form, const std::string& name)
    : TButtonControl(form, name), peer_(form->Peer().CreateCheckBox(name, *this)) {}

void TCheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  // Stored before Click, so a handler reads the new state, and setting that same state again from
  // the handler returns above instead of recursing.
  checked_ = checked;
  peer_->SetChecked(checked);
  Click();
}

void TCheckBox::NativeClick() {
  DispatchEvent([this] { SetChecked(!checked_); });
}
