#include "button.h"

#include "application.h"
#include "form.h"

TButton::TButton(TForm* form) : TButtonControl(form), peer_(form->Peer().CreateButton(*this)) {}

void TButton::NativeClick() {
  Application->DispatchEvent([this] { Click(); });
}
