/*
 * Applies layout properties to controls: each class handles its own names and passes the others to
 * its base, until TControl answers false for one it does not know.
 */
#include "control.h"

#include "form.h"

// Does not touch Peer(), which is still pure virtual while this constructor runs.
TControl::TControl(TForm* form, const std::string& name) : TComponent(form), form_(form) {
  SetName(name);
}

void TControl::SetBounds(const TBounds& bounds) {
  bounds_ = bounds;
  Peer().SetBounds(bounds);
}

bool TControl::ApplyProperty(const std::string& name, const LayoutValue& value) {
  // Starts from the current bounds, so the four properties may come in any order, each changing
  // one value and keeping the rest.
  TBounds b = bounds_;
  if (name == "Left") b.left = value.AsInt(name);
  else if (name == "Top") b.top = value.AsInt(name);
  else if (name == "Width") b.width = value.AsInt(name);
  else if (name == "Height") b.height = value.AsInt(name);
  else return false;
  SetBounds(b);
  return true;
}

bool TWinControl::ApplyProperty(const std::string& name, const LayoutValue& value) {
  if (name != "TabOrder") return TControl::ApplyProperty(name, value);
  // Only stored here; TForm::ApplyTabOrder later sorts by it and tells the window system.
  SetTabOrder(value.AsInt(name));
  return true;
}

void TButtonControl::SetCaption(const std::string& caption) {
  caption_ = caption;
  ShowCaption(caption);
}

bool TButtonControl::ApplyProperty(const std::string& name, const LayoutValue& value) {
  if (name == "Caption") SetCaption(value.AsString(name));
  else if (name == "OnClick") OnClick = Form()->FindNotifyHandler(name, value);
  else return TWinControl::ApplyProperty(name, value);
  return true;
}
