// The form: a section of the page with the caption as a heading bar above a client area of the
// layout's size, which holds the controls' elements at their places.
// Implemented:
//  - caption (also the page's title for the main form), client size in CSS pixels, colour, font
//  - the browser paints through its own back buffer, so double buffering needs nothing (the
//    interface's default)
//  - keys: every character typed in the form goes to the layer first (from the queue), so Esc
//    works whichever control has the focus; a swallowed key never reaches the control
//  - Tab and Shift+Tab walk the layout's tab order; past either end the focus leaves the form
//    for the page's own controls (round only on a page of nothing else); the first control has
//    the focus at first
// Left out:
//  - no frame to drag and no placement: the page lays the form out itself
//  - no close request: closing the tab ends the page, and with it the program
#include <vector>

#include "web_backend.h"

namespace web_backend {
namespace {

class Form : public native::FormPeer, public FormRoute {
 public:
  explicit Form(native::FormEvents& events) : events_(events), handle_(web_form_create()) {
    Route(handle_, *this);
  }
  ~Form() override {
    Unroute(handle_);
    web_element_destroy(handle_);
  }
  void SetCaption(const std::string& caption) override {
    web_form_set_caption(handle_, caption.c_str());
  }
  void SetClientSize(int width, int height) override {
    web_form_set_client_size(handle_, width, height);
  }
  void SetColor(TColor color) override { web_element_set_color(handle_, CssColor(color).c_str()); }
  void SetFont(const TFontSpec& font) override { ApplyFont(handle_, font); }

  void SetTabOrder(const std::vector<native::ControlPeer*>& controls) override {
    std::vector<int> handles;
    for (native::ControlPeer* control : controls)
      if (auto* element = dynamic_cast<ElementPeer*>(control)) handles.push_back(element->Handle());
    web_form_set_tab_order(handle_, handles.data(), static_cast<int>(handles.size()));
  }
  void SetMainForm(bool) override { web_form_set_main(handle_); }
  void Show() override { web_form_show(handle_); }

  // Each control's element carries its name from the layout (data-control="Button1").
  std::unique_ptr<native::ButtonPeer> CreateButton(const std::string& name,
                                                   native::ControlEvents& events) override {
    return MakeButton(handle_, name, events);
  }
  std::unique_ptr<native::CheckBoxPeer> CreateCheckBox(const std::string& name,
                                                       native::ControlEvents& events) override {
    return MakeCheckBox(handle_, name, events);
  }
  std::unique_ptr<native::ImagePeer> CreateImage(const std::string& name) override {
    return MakeImage(handle_, name);
  }

  native::FormEvents& Events() override { return events_; }
  void MoveFocus(bool backwards) override { web_form_move_focus(handle_, backwards); }

 private:
  native::FormEvents& events_;
  const int handle_;
};

}  // namespace
}  // namespace web_backend

std::unique_ptr<native::FormPeer> native::CreateForm(FormEvents& events) {
  return std::make_unique<web_backend::Form>(events);
}
