// The form of the in-memory window system: its state is recorded as the layer sets it.
// Implemented:
//  - Tab and Shift+Tab follow the layout's tab order; the first control has the focus once shown
//  - keys go to the focused control, the form hearing them first when it previews keys, and to
//    the form when no control has the focus; Space presses the focused control
//  - the window manager's close request is reported to the main form
// Left out:
//  - no pixels of the window itself: caption, size, colour and font are recorded, not drawn
//  - no window manager: no moving, resizing or maximising
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "headless_backend.h"

namespace headless_backend {
namespace {

FormState StateOf(const HeadlessForm* form, const char* which) {
  if (form) return form->State();
  Stall(std::string("the script asks for ") + which + ", and there is none");
  return {};
}

}  // namespace

HeadlessForm::HeadlessForm(native::FormEvents& events) : events_(events) {
  state.forms.push_back(this);
}

HeadlessForm::~HeadlessForm() {
  if (state.mainForm == this) state.mainForm = nullptr;
  auto& all = state.forms;
  all.erase(std::find(all.begin(), all.end(), this));
}

void HeadlessForm::SetTabOrder(const std::vector<native::ControlPeer*>& controls) {
  tabOrder.clear();
  for (native::ControlPeer* c : controls) tabOrder.push_back(dynamic_cast<HeadlessControl*>(c));
}

void HeadlessForm::SetMainForm(bool carriesTaskbarButton) {
  record.mainForm = true;
  record.taskbarButton = carriesTaskbarButton;
  state.mainForm = this;
}

void HeadlessForm::Show() {
  record.shown = true;
  if (!tabOrder.empty() && !state.focused) state.focused = tabOrder.front();
}

FormState HeadlessForm::State() const {
  FormState s = record;
  for (const HeadlessControl* c : tabOrder) s.tabOrder.push_back(c->Name());
  return s;
}

Action Type(char key) {
  return [key] {
    HeadlessForm* form = state.mainForm;
    if (!form) return;
    HeadlessControl* control = state.focused;
    char k = key;
    if ((!control || form->record.keyPreview) && !form->events_.NativeKeyPress(k)) return;
    if (!control) return;
    control->record.typed += k;
    if (k == ' ') control->Press();
  };
}

Action Tab(bool backwards) {
  return [backwards] {
    if (!state.mainForm || state.mainForm->tabOrder.empty()) return;
    auto& order = state.mainForm->tabOrder;
    const auto n = static_cast<long>(order.size());
    long i = std::find(order.begin(), order.end(), state.focused) - order.begin();
    if (i == n) i = backwards ? 0 : -1;
    state.focused = order[static_cast<std::size_t>(((i + (backwards ? -1 : 1)) % n + n) % n)];
  };
}

Action RequestClose() {
  return [] {
    if (state.mainForm) state.mainForm->events_.NativeCloseRequest();
  };
}

FormState MainForm() { return StateOf(state.mainForm, "the main form"); }
FormState NewestForm() {
  return StateOf(state.forms.empty() ? nullptr : state.forms.back(), "a form");
}

}  // namespace headless_backend

std::unique_ptr<native::FormPeer> native::CreateForm(FormEvents& events) {
  return std::make_unique<headless_backend::HeadlessForm>(events);
}
