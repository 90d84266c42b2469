// The application in a web page.
// Implemented:
//  - one thread, the browser's: the message queue is fed by the page's DOM events, and Sleep
//    and the wait for messages hand the thread back to the browser (Asyncify), so a run and
//    runs nested in it keep their C++ call chain while the page goes on
//  - ProcessMessages takes what is queued (clicks, keys, Tab), then paints the images that
//    have a new picture; it never waits
//  - the error box is a modal dialog in the page; the program goes on after it
//  - colours and fonts of the layout in CSS terms
// Left out:
//  - no request to end from the browser: closing the tab ends the page, and the program with it
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "native.h"
#include "web_backend.h"

namespace web_backend {
namespace {

enum Message { None = 0, Click = 1, Key = 2, Tab = 3 };

native::ControlEvents* ControlAt(int handle) {
  const auto it = state.controls.find(handle);
  return it == state.controls.end() ? nullptr : it->second;
}

FormRoute* FormAt(int handle) {
  const auto it = state.forms.find(handle);
  return it == state.forms.end() ? nullptr : it->second;
}

// A handler may start a run, which takes further messages itself before this returns, or make
// and destroy controls: each target is looked up when its message is taken.
void Dispatch(int kind, const int* field) {
  switch (kind) {
    case Click:
      if (native::ControlEvents* control = ControlAt(field[0])) control->NativeClick();
      break;
    case Key: {
      FormRoute* form = FormAt(field[0]);
      if (!form) break;
      char key = static_cast<char>(field[1]);
      const bool passedOn = form->Events().NativeKeyPress(key);
      // Space presses the focused button or box, once however long it is held.
      if (passedOn && field[1] == ' ' && !field[2])
        if (native::ControlEvents* control = ControlAt(web_focused_control()))
          control->NativeClick();
      break;
    }
    case Tab:
      if (FormRoute* form = FormAt(field[0])) form->MoveFocus(field[1] != 0);
      break;
    default:
      break;
  }
}

void PaintScheduled() {
  std::vector<Paintable*> now;
  now.swap(state.toPaint);
  for (Paintable* image : now) image->Paint();
}

}  // namespace

void Route(int control, native::ControlEvents& events) { state.controls[control] = &events; }
void Route(int form, FormRoute& route) { state.forms[form] = &route; }
void Unroute(int element) {
  state.controls.erase(element);
  state.forms.erase(element);
}

void SchedulePaint(Paintable& image) {
  auto& toPaint = state.toPaint;
  if (std::find(toPaint.begin(), toPaint.end(), &image) == toPaint.end()) toPaint.push_back(&image);
}
void CancelPaint(Paintable& image) {
  auto& toPaint = state.toPaint;
  toPaint.erase(std::remove(toPaint.begin(), toPaint.end(), &image), toPaint.end());
}

std::string CssColor(TColor color) {
  if (IsSystemColor(color)) {
    if (color == clBtnFace) return "ButtonFace";
    if (color == clWindowText) return "CanvasText";
    return "Canvas";
  }
  static const char digits[] = "0123456789abcdef";
  const auto c = static_cast<std::uint32_t>(color);
  // 0x00BBGGRR to #rrggbb.
  const std::uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  std::string css = "#";
  for (int shift = 20; shift >= 0; shift -= 4) css += digits[rgb >> shift & 0xF];
  return css;
}

void ApplyFont(int element, const TFontSpec& font) {
  // A negative height is the character height in pixels at 96 dpi, which is CSS's font size; a
  // positive one is the cell height, about a fifth more. The browser stands in a similar face
  // where the named one is missing.
  const int pixels = font.height < 0 ? -font.height : (font.height * 5 + 3) / 6;
  const std::string family = "\"" + font.name + "\", sans-serif";
  web_element_set_font(element, family.c_str(), pixels > 0 ? pixels : 11,
                       CssColor(font.color).c_str());
}

}  // namespace web_backend

namespace native {

void Initialize(ApplicationEvents&) {
  if (!web_page_init())
    throw std::runtime_error("Quorvel runs in a web page, and this one has no document body");
}

void Finalize() { web_page_ended(); }

void ProcessMessages() {
  int field[4] = {};
  while (const int kind = web_next_message(field)) web_backend::Dispatch(kind, field);
  web_backend::PaintScheduled();
}

void HandleMessage() {
  if (!web_has_message() && web_backend::state.toPaint.empty()) web_wait_message();
  ProcessMessages();
}

void WakeUp() { web_wake(); }

void Sleep(unsigned milliseconds) { web_sleep(milliseconds); }

void ShowError(const std::string& title, const std::string& message) {
  web_show_error(title.c_str(), message.c_str());
}

}  // namespace native
