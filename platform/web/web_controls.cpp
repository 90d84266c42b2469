// Push button and check box peers on real DOM controls: a <button>, and an <input type=checkbox>
// inside its <label>, so that the browser and assistive technology know them as what they are.
// Implemented:
//  - a click on the button, or on the box or its label, reports NativeClick once, from the
//    message queue; Space on the focused control does the same (web_application.cpp)
//  - the layer owns the box's state: the box's own toggle is cancelled, and SetChecked shows
//    the state without reporting it back
// Left out:
//  - a check box has two states, no third (indeterminate) one
//  - no control is ever disabled or hidden: the layer has no such property
#include "web_backend.h"

namespace web_backend {
namespace {

template <class Peer>
class Pressable : public ControlOf<Peer> {
 public:
  Pressable(int form, Kind kind, const std::string& name, native::ControlEvents& events)
      : ControlOf<Peer>(form, kind, name) {
    Route(this->handle_, events);
  }
  void SetCaption(const std::string& caption) override {
    web_control_set_caption(this->handle_, caption.c_str());
  }
};

class Button : public Pressable<native::ButtonPeer> {
 public:
  Button(int form, const std::string& name, native::ControlEvents& events)
      : Pressable(form, Kind::Button, name, events) {}
};

class CheckBox : public Pressable<native::CheckBoxPeer> {
 public:
  CheckBox(int form, const std::string& name, native::ControlEvents& events)
      : Pressable(form, Kind::CheckBox, name, events) {}
  void SetChecked(bool checked) override { web_check_box_set_checked(handle_, checked); }
};

}  // namespace

std::unique_ptr<native::ButtonPeer> MakeButton(int form, const std::string& name,
                                               native::ControlEvents& events) {
  return std::make_unique<Button>(form, name, events);
}

std::unique_ptr<native::CheckBoxPeer> MakeCheckBox(int form, const std::string& name,
                                                   native::ControlEvents& events) {
  return std::make_unique<CheckBox>(form, name, events);
}

}  // namespace web_backend
