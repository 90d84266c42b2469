// What the web backend's files share: the page's side (web_*.js) as C functions, the routing
// of the page's messages to the layer's objects, and the peers' common part.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "native.h"
#include "types.h"

// The page's side. Every element is known by a handle; 0 is none.
extern "C" {
int web_page_init();
void web_page_ended();
int web_form_create();
void web_form_set_caption(int form, const char* caption);
void web_form_set_main(int form);
void web_form_set_client_size(int form, int width, int height);
void web_form_set_tab_order(int form, const int* controls, int count);
void web_form_show(int form);
void web_form_move_focus(int form, int backwards);
int web_control_create(int form, int kind, const char* name);
void web_element_destroy(int element);
void web_element_set_bounds(int element, int left, int top, int width, int height);
void web_element_set_color(int element, const char* color);
void web_element_set_font(int element, const char* family, int pixels, const char* color);
void web_control_set_caption(int control, const char* caption);
void web_check_box_set_checked(int box, int checked);
void web_image_show(int image, const std::uint8_t* rgba, int width, int height, int stretch);
int web_next_message(int* fields);
int web_has_message();
int web_focused_control();
// These three hand the thread back to the browser until they return (Asyncify).
void web_wait_message();
void web_sleep(unsigned milliseconds);
void web_show_error(const char* title, const char* message);
void web_wake();
}

namespace web_backend {

enum class Kind { Button = 1, CheckBox = 2, Image = 3 };

// The CSS colour for a layout colour; system colours become CSS system colours.
std::string CssColor(TColor color);
void ApplyFont(int element, const TFontSpec& font);

// Where the page's messages go: controls hear their clicks, forms their keys.
class FormRoute {
 public:
  virtual native::FormEvents& Events() = 0;
  virtual void MoveFocus(bool backwards) = 0;

 protected:
  ~FormRoute() = default;
};
void Route(int control, native::ControlEvents& events);
void Route(int form, FormRoute& route);
void Unroute(int element);

// An image that has a new picture to show; painted from the next message processing.
class Paintable {
 public:
  virtual void Paint() = 0;

 protected:
  ~Paintable() = default;
};
void SchedulePaint(Paintable& image);

void CancelPaint(Paintable& image);

// Everything the backend keeps between calls.
struct State {
  std::map<int, native::ControlEvents*> controls;
  std::map<int, FormRoute*> forms;
  std::vector<Paintable*> toPaint;  // images with a picture not painted yet
  // The bitmap operations left before the next one fails (the page's fault hook); 0: none pending.
  int bitmapOperationsUntilFailure = 0;
};
inline State state;

// Every peer of a control is one element of the page.
class ElementPeer {
 public:
  virtual int Handle() const = 0;

 protected:
  ~ElementPeer() = default;
};

// The peers' common part: the element is removed with the peer.
template <class Peer>
class ControlOf : public Peer, public ElementPeer {
 public:
  ControlOf(int form, Kind kind, const std::string& name)
      : handle_(web_control_create(form, static_cast<int>(kind), name.c_str())) {}
  ~ControlOf() override {
    Unroute(handle_);
    web_element_destroy(handle_);
  }
  ControlOf(const ControlOf&) = delete;
  ControlOf& operator=(const ControlOf&) = delete;

  void SetBounds(const TBounds& b) override {
    web_element_set_bounds(handle_, b.left, b.top, b.width, b.height);
  }
  void SetFont(const TFontSpec& font) override { ApplyFont(handle_, font); }
  int Handle() const override { return handle_; }

 protected:
  const int handle_;
};

std::unique_ptr<native::ButtonPeer> MakeButton(int form, const std::string& name,
                                               native::ControlEvents& events);
std::unique_ptr<native::CheckBoxPeer> MakeCheckBox(int form, const std::string& name,
                                                   native::ControlEvents& events);
std::unique_ptr<native::ImagePeer> MakeImage(int form, const std::string& name);

}  // namespace web_backend
