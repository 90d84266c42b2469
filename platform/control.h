// Controls placed on a form.
#pragma once

#ifdef QUORVEL_BACKEND_SOURCE
#error "the class layer: a window-system backend includes only the native interface, native.h"
#endif

#include <string>

#include "component.h"
#include "layout_value.h"
#include "native.h"
#include "types.h"

class TForm;

class TControl : public TComponent {
 public:
  // name is the control's name on the form, which its native side is told too.
  TControl(TForm* form, const std::string& name);

  TForm* Form() const { return form_; }
  const TBounds& Bounds() const { return bounds_; }
  void SetBounds(const TBounds& bounds);

  // Sets one property read from a layout; false when the class has no property by that name.
  virtual bool ApplyProperty(const std::string& name, const LayoutValue& value);
  // The form's font, which every control shows.
  void SetFont(const TFontSpec& font) { Peer().SetFont(font); }

  virtual native::ControlPeer& Peer() = 0;

 private:
  TForm* form_;
  TBounds bounds_;
};

// A control that can hold the keyboard focus and so has a place in the Tab order.
class TWinControl : public TControl {
 public:
  using TControl::TControl;
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order) { tabOrder_ = order; }
  bool ApplyProperty(const std::string& name, const LayoutValue& value) override;

 private:
  int tabOrder_ = -1;
};

// What a push button and a check box share: a caption and a click event.
class TButtonControl : public TWinControl, protected native::ControlEvents {
 public:
  using TWinControl::TWinControl;
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool ApplyProperty(const std::string& name, const LayoutValue& value) override;

  TNotifyEvent OnClick;

 protected:
  void Click() {
    if (OnClick) OnClick(this);
  }
  virtual void ShowCaption(const std::string& caption) = 0;

 private:
  std::string caption_;
};
