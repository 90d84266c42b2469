// Push button and check boxes as system BUTTON windows.
// Implemented:
//  - BN_CLICKED is the click (the form hands it on from its queue); a check box is BS_CHECKBOX,
//    so the box never toggles itself and BM_SETCHECK shows the layer's state
//  - the layout's font on every control (WM_SETFONT); the text colour for the form's
//    WM_CTLCOLOR* answer
//  - bounds and font scaled to the form's DPI, and scaled again when it changes
// Left out:
//  - a check box has two states, no third (grey) one
//  - no control is ever disabled or hidden: the layer has no such property
#include <stdexcept>

#include "win32_backend.h"

namespace win32_backend {

ChildWindow::ChildWindow(HWND parent, DWORD style, native::ControlEvents& events)
    : events_(events), dpi_(WindowDpi(parent)) {
  hwnd_ = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0,
                          parent, nullptr, Instance(), nullptr);
  if (!hwnd_) throw std::runtime_error("Error creating window");
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ChildWindow::~ChildWindow() {
  DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

ChildWindow* ChildWindow::From(HWND hwnd) {
  return hwnd ? reinterpret_cast<ChildWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
}

void ChildWindow::Place(const TBounds& b) {
  bounds_ = b;
  MoveWindow(hwnd_, Scale(b.left, dpi_), Scale(b.top, dpi_), Scale(b.width, dpi_),
             Scale(b.height, dpi_), TRUE);
}

void ChildWindow::ApplyFont(const TFontSpec& font) {
  HFONT made = MakeFont(font, dpi_);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  if (font_) DeleteObject(font_);
  font_ = made;
  fontSpec_ = font;
  textColor_ = font.color;
}

void ChildWindow::Rescale(UINT dpi) {
  if (dpi == dpi_) return;
  dpi_ = dpi;
  if (font_) ApplyFont(fontSpec_);
  Place(bounds_);
}

void ChildWindow::ApplyCaption(const std::string& caption) {
  SetWindowTextW(hwnd_, Widen(caption).c_str());
}

namespace {

template <class Peer>
class Child : public Peer, public ChildWindow {
 public:
  using ChildWindow::ChildWindow;
  void SetBounds(const TBounds& bounds) override { Place(bounds); }
  void SetFont(const TFontSpec& font) override { ApplyFont(font); }
  void SetCaption(const std::string& caption) override { ApplyCaption(caption); }
};

class Button : public Child<native::ButtonPeer> {
 public:
  Button(HWND parent, native::ControlEvents& events) : Child(parent, BS_PUSHBUTTON, events) {}
};

class CheckBox : public Child<native::CheckBoxPeer> {
 public:
  CheckBox(HWND parent, native::ControlEvents& events) : Child(parent, BS_CHECKBOX, events) {}
  void SetChecked(bool checked) override {
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
};

}  // namespace

std::unique_ptr<native::ButtonPeer> MakeButton(HWND form, native::ControlEvents& events) {
  return std::make_unique<Button>(form, events);
}

std::unique_ptr<native::CheckBoxPeer> MakeCheckBox(HWND form, native::ControlEvents& events) {
  return std::make_unique<CheckBox>(form, events);
}

}  // namespace win32_backend
