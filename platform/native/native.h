// The one interface every window-system backend implements: headless/, qt/, win32/ and web/ each
// define these functions and peers, and a build links exactly one of them. The class layer above
// talks to the window system only through this file. A backend includes nothing of the layer: what
// it needs from above (a control's name, a request to end) reaches it through these calls and the
// *Events interfaces, its only way back up; and no exception ever comes back out of one of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "types.h"

namespace native {

// One byte of a bitmap's pixels. Deliberately char8_t: a character type, but unlike char,
// unsigned char and std::byte not one that may alias objects of other types. A store through a
// char8_t cannot change a pointer or an int, so a canvas keeps its pointer and stride in registers
// across a frame's 49,152 byte stores instead of reloading both after each (and the loop can
// vectorise). The pixels are char8_t objects; anyone may read them as bytes through Bits().
using PixelByte = char8_t;

// ---- Pixel storage of a bitmap: 24 bits per pixel, rows top-down, bytes B, G, R.
class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  virtual ~Bitmap() = default;
  // Contents after a resize are unspecified. May throw (out of resources).
  virtual void SetSize(int width, int height) = 0;
  // Makes this the same size as source and copies its pixels. May throw.
  virtual void CopyFrom(const Bitmap& source) = 0;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  const std::uint8_t* Bits() const { return reinterpret_cast<const std::uint8_t*>(bits_); }
  // Where the canvas writes.
  PixelByte* Pixels() { return bits_; }

 protected:
  int width_ = 0, height_ = 0, stride_ = 0;
  PixelByte* bits_ = nullptr;
};
std::unique_ptr<Bitmap> CreateBitmap();  // may throw

// ---- What the layer's objects hear from the window system. Each call returns normally.
class ApplicationEvents {
 public:
  // The window system asks the application to end (WM_QUIT, say). It ends once control is back
  // in its message loop.
  virtual void NativeQuit() = 0;

 protected:
  ~ApplicationEvents() = default;
};

class ControlEvents {
 public:
  // The user pressed the button or toggled the box (mouse, Space, ...). For a check box the
  // backend must not change the box itself: the layer owns the checked state and sets it back down.
  virtual void NativeClick() = 0;

 protected:
  ~ControlEvents() = default;
};

class FormEvents {
 public:
  // A character typed while the form or one of its controls has the focus, before the control
  // acts on it. Returns false when the key was swallowed (set to #0 by a handler).
  virtual bool NativeKeyPress(char& key) = 0;
  // The user or the window manager asked the window to close. The window stays until the layer
  // says otherwise.
  virtual void NativeCloseRequest() = 0;

 protected:
  ~FormEvents() = default;
};

// ---- Peers: the native side of each control, owned by the layer object they belong to. A peer
// owns window-system resources, so none is ever copied. Where a backend has nothing to do for a
// call, the default does nothing.
class ControlPeer {
 public:
  ControlPeer() = default;
  ControlPeer(const ControlPeer&) = delete;
  ControlPeer& operator=(const ControlPeer&) = delete;
  virtual ~ControlPeer() = default;
  virtual void SetBounds(const TBounds& bounds) = 0;
  virtual void SetFont(const TFontSpec&) {}
};

class ButtonPeer : public ControlPeer {
 public:
  virtual void SetCaption(const std::string& caption) = 0;
};

class CheckBoxPeer : public ControlPeer {
 public:
  virtual void SetCaption(const std::string& caption) = 0;
  // Shows the state; never reports it back as a click.
  virtual void SetChecked(bool checked) = 0;
};

class ImagePeer : public ControlPeer {
 public:
  // The bitmap to show from now on (nullptr: none), scaled to the control's size when stretch is
  // set. It stays alive and unchanged until the next call; the backend repaints later, from its
  // own message processing, never inside this call.
  virtual void SetPicture(const Bitmap* picture, bool stretch) = 0;
};

// A top-level window with a single-line frame that cannot be dragged to another size, placed
// where the window system puts a new window.
class FormPeer {
 public:
  FormPeer() = default;
  FormPeer(const FormPeer&) = delete;
  FormPeer& operator=(const FormPeer&) = delete;
  virtual ~FormPeer() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual void SetColor(TColor color) = 0;
  virtual void SetFont(const TFontSpec&) {}
  // Paint the client area through an off-screen buffer, copied to the screen in one piece.
  virtual void SetDoubleBuffered(bool) {}
  // The form hears every character typed to its controls before they do. A backend whose form
  // hears every key anyway (NativeKeyPress leaves the rest to the layer) needs nothing here.
  virtual void SetKeyPreview(bool) {}
  // Controls in the order Tab walks through them; the first one gets the focus when shown.
  virtual void SetTabOrder(const std::vector<ControlPeer*>& controls) = 0;
  // The main form carries the application's taskbar button itself.
  virtual void SetMainForm(bool /*carriesTaskbarButton*/) {}
  virtual void Show() = 0;

  // The form's controls, in the order the layout makes them. name is the control's name in the
  // layout, unique on the form.
  virtual std::unique_ptr<ButtonPeer> CreateButton(const std::string& name,
                                                   ControlEvents& events) = 0;
  virtual std::unique_ptr<CheckBoxPeer> CreateCheckBox(const std::string& name,
                                                       ControlEvents& events) = 0;
  virtual std::unique_ptr<ImagePeer> CreateImage(const std::string& name) = 0;
};
std::unique_ptr<FormPeer> CreateForm(FormEvents& events);

// ---- The application: one thread, one message queue. events lives until Finalize.
void Initialize(ApplicationEvents& events);
void Finalize();
// Dispatches every message already waiting and returns when the queue is empty; never waits.
void ProcessMessages();
// Waits until at least one message arrives, then dispatches what is waiting.
void HandleMessage();
// Makes a HandleMessage that is waiting return, e.g. after the application was told to end.
void WakeUp();
void Sleep(unsigned milliseconds);
// The standard error message box; returns when the user has dismissed it.
void ShowError(const std::string& title, const std::string& message);
// A resource built into the executable (the form layouts, the icon), by name: true with text
// viewing its bytes, which last as long as the program; false when there is none, and text is left
// as it was.
bool FindResource(const std::string& name, std::string_view& text);

}  // namespace native
