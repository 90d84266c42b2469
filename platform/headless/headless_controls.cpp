// Push button and check box peers of the in-memory window system.
// Implemented:
//  - a click on a named control focuses it and presses it; a press reports NativeClick once
//  - the check box shows the state the layer sets, and setting it never reports back
// Left out:
//  - no mouse beyond clicks on named controls
//  - no fonts, text measuring or colours resolved: values are recorded as the layer gives them
#include <algorithm>
#include <memory>
#include <string>

#include "headless_backend.h"

namespace headless_backend {
namespace {

template <class Peer>
class Pressable : public ControlOf<Peer> {
 public:
  Pressable(const std::string& name, native::ControlEvents& events)
      : ControlOf<Peer>(name), events_(events) {}
  void SetCaption(const std::string& caption) override { this->record.caption = caption; }
  void Press() override { events_.NativeClick(); }

 private:
  native::ControlEvents& events_;
};

class HeadlessButton : public Pressable<native::ButtonPeer> {
 public:
  using Pressable::Pressable;
};

class HeadlessCheckBox : public Pressable<native::CheckBoxPeer> {
 public:
  using Pressable::Pressable;
  void SetChecked(bool checked) override { record.checked = checked; }
};

}  // namespace

HeadlessControl::HeadlessControl(const std::string& name) : name_(name) {
  state.controls.push_back(this);
}

HeadlessControl::~HeadlessControl() {
  if (state.focused == this) state.focused = nullptr;
  auto& all = state.controls;
  all.erase(std::find(all.begin(), all.end(), this));
}

std::unique_ptr<native::ButtonPeer> MakeButton(const std::string& name,
                                               native::ControlEvents& events) {
  return std::make_unique<HeadlessButton>(name, events);
}

std::unique_ptr<native::CheckBoxPeer> MakeCheckBox(const std::string& name,
                                                   native::ControlEvents& events) {
  return std::make_unique<HeadlessCheckBox>(name, events);
}

HeadlessControl* Find(const std::string& name) {
  for (HeadlessControl* c : state.controls)
    if (c->Name() == name) return c;
  Stall("the script names a control that does not exist: " + name);
  return nullptr;
}

Action Click(const std::string& control) {
  return [control] {
    HeadlessControl* c = Find(control);
    if (!c) return;
    state.focused = c;
    c->Press();
  };
}

Action Focus(const std::string& control) {
  return [control] {
    if (HeadlessControl* c = Find(control)) state.focused = c;
  };
}

ControlState Control(const std::string& name) {
  const HeadlessControl* c = Find(name);
  if (!c) return {};
  ControlState s = c->record;
  s.focused = state.focused == c;
  return s;
}

}  // namespace headless_backend
