#include "check_box.h"

#include "application.h"
#include "form.h"

TCheckBox::TCheckBox(TForm* form)
    : TButtonControl(form), peer_(form->Peer().CreateCheckBox(*this)) {}

void TCheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  peer_->SetChecked(checked);
  Click();
}

void TCheckBox::NativeClick() {
  Application->DispatchEvent([this] { SetChecked(!checked_); });
}
