/*
 * Creates the button's peer through the form's peer and runs each native click inside
 * DispatchEvent, where a handler's exception ends.
 */
#include "button.h"

#include "dispatch.h"
#include "form.h"

TButton::TButton(TForm* form, const std::string& name)
    : TButtonControl(form, name), peer_(form->Peer().CreateButton(name, *this)) {}

void TButton::NativeClick() {
  DispatchEvent([this] { Click(); });
}
