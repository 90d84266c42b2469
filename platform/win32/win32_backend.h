// What the files of the Win32 backend share.
// Implemented:
//  - windows.h behind our own headers, with the names it would break put right
//  - UTF-8 to UTF-16 for every string handed to a wide API
//  - colours and fonts of the class layer as GDI sees them
//  - the backend's state in one place
//  - lengths designed at 96 dpi, scaled to the DPI of the window they are on
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "native.h"
#include "picture_name.h"
#include "types.h"

// After our headers: wingdi.h makes DEFAULT_CHARSET a macro, which types.h uses as a name.
#include <windows.h>

// windows.h spells FindResource as FindResourceW, which would rename native::FindResource.
#undef FindResource

namespace win32_backend {

// Everything the backend keeps between calls.
struct State {
  // Where a request to end the application goes; set from Initialize to Finalize.
  native::ApplicationEvents* application = nullptr;
  // The main form's window, or null before there is one: it owns the error box.
  HWND mainWindow = nullptr;
  // The forms' window class, while it is registered: what tells a form's window from others.
  ATOM formClass = 0;
  // Whether the 1 ms timer resolution is being asked for (see native::Sleep).
  bool fineTimer = false;
  // Functions of newer Windows, looked up at start-up (ResolveDpiFunctions); null where the
  // system has none, so the program still starts there.
  decltype(&::GetDpiForWindow) getDpiForWindow = nullptr;                    // Windows 10 1607
  decltype(&::AdjustWindowRectExForDpi) adjustWindowRectExForDpi = nullptr;  // Windows 10 1607
  HRESULT(WINAPI* getDpiForMonitor)(HMONITOR, int, UINT*, UINT*) = nullptr;  // Windows 8.1
  HMODULE shcore = nullptr;
  // Whether COM was made ready on this thread for a screen reader (win32_accessible.cpp).
  bool com = false;
};
inline State state;

inline HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

std::wstring Widen(const std::string& text);

// A plain 0x00BBGGRR colour is a COLORREF already; a system colour carries its COLOR_* index.
COLORREF Resolve(TColor color);
// Never null: when the font cannot be made, the stock GUI font stands in. Its height is scaled
// from 96 dpi to dpi.
HFONT MakeFont(const TFontSpec& font, UINT dpi);

// ---- Pixel density (win32_application.cpp). The layout's lengths are pixels at 96 dpi; on a
// window at another DPI each is scaled by dpi / 96, rounded to the nearest pixel.
inline constexpr UINT kDesignDpi = 96;
inline int Scale(int length, UINT dpi) {
  return MulDiv(length, static_cast<int>(dpi), static_cast<int>(kDesignDpi));
}
void ResolveDpiFunctions();
void ReleaseDpiFunctions();
// The DPI of the monitor the window is on, where the system tells it per window or per monitor;
// else the system's DPI.
UINT WindowDpi(HWND hwnd);
// AdjustWindowRectEx with the frame's metrics at that DPI, where the system can say them.
void AdjustForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

// ---- Forms (win32_form.cpp)
void RegisterFormClass();
void UnregisterFormClass();
// Keyboard handling done before a message is translated and dispatched: the form sees every
// character first, and Tab walks the tab order. Returns true when msg was used up here.
bool PreTranslate(MSG& msg);

// ---- Controls that are windows of their own (win32_controls.cpp)
class ChildWindow {
 public:
  ChildWindow(HWND parent, DWORD style, native::ControlEvents& events);
  virtual ~ChildWindow();
  ChildWindow(const ChildWindow&) = delete;
  ChildWindow& operator=(const ChildWindow&) = delete;

  // The control whose window this is, or null.
  static ChildWindow* From(HWND hwnd);
  HWND Handle() const { return hwnd_; }
  TColor TextColor() const { return textColor_; }
  void Clicked() { events_.NativeClick(); }
  // The form moved to a monitor of another DPI: bounds and font again, scaled to it.
  void Rescale(UINT dpi);

 protected:
  // Both keep what the layout gave (at 96 dpi) and apply it scaled to the form's DPI.
  void Place(const TBounds& b);
  void ApplyFont(const TFontSpec& font);
  void ApplyCaption(const std::string& caption);

  HWND hwnd_ = nullptr;

 private:
  native::ControlEvents& events_;
  HFONT font_ = nullptr;
  TColor textColor_ = clWindowText;
  UINT dpi_ = kDesignDpi;
  TBounds bounds_;
  TFontSpec fontSpec_;  // what font_ was made from, for a change of DPI
};

std::unique_ptr<native::ButtonPeer> MakeButton(HWND form, native::ControlEvents& events);
std::unique_ptr<native::CheckBoxPeer> MakeCheckBox(HWND form, native::ControlEvents& events);

// ---- Image areas (win32_image.cpp), which their form paints

// The form's back buffer: a 32-bit top-down DIB section the size of the client area, made once and
// kept until that size changes. Made afresh in every WM_PAINT (a new 350 kB bitmap, whose pages
// fault in on first touch), it cost more under Wine than the rest of the paint together.
class BackBuffer {
 public:
  BackBuffer() = default;
  ~BackBuffer() { Release(); }
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;

  // Null when GDI cannot make one: the caller then paints straight onto the screen.
  HDC Prepare(HDC screen, int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // 0x00RRGGBB pixels; GdiFlush first, so no GDI drawing is still pending on them.
  std::uint32_t* Row(int y) const { return bits_ + static_cast<std::ptrdiff_t>(y) * width_; }

 private:
  void Release();

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_ = 0, height_ = 0;
};

// An image as its form sees it when painting.
class ImageArea {
 public:
  // Where the picture lands on the form, inside the image's bounds; empty without a picture.
  virtual RECT Covered() const = 0;
  // Only the part inside area is drawn; into the buffer's memory when there is one.
  virtual void Paint(HDC dc, const RECT& area, const BackBuffer* buffer) const = 0;
  // The image's bounds on the form, with a picture or without.
  virtual RECT Place() const = 0;
  // What a screen reader calls it.
  virtual const PictureName& Name() const = 0;

 protected:
  ~ImageArea() = default;
};

// What an image needs of its form.
class ImageHost {
 public:
  virtual HWND Handle() const = 0;
  // What the image's bounds are scaled to.
  virtual UINT Dpi() const = 0;
  virtual void AddImage(const ImageArea* image) = 0;
  virtual void RemoveImage(const ImageArea* image) = 0;
  // The image's Name() changed: screen readers are told.
  virtual void NameChanged(const ImageArea* image) = 0;

 protected:
  ~ImageHost() = default;
};

std::unique_ptr<native::ImagePeer> MakeImage(ImageHost& form);

// ---- The form to a screen reader (win32_accessible.cpp): MSAA's object of its client area, the
// standard one with the form's images among its children.
class FormAccessible {
 public:
  // images is the form's own list, read as it is at each request.
  FormAccessible(HWND form, const std::vector<const ImageArea*>& images)
      : form_(form), images_(images) {}
  // Readers that still hold the object hear that it is gone.
  ~FormAccessible();
  FormAccessible(const FormAccessible&) = delete;
  FormAccessible& operator=(const FormAccessible&) = delete;

  // WM_GETOBJECT: true with result for the client area; false where the default answer stands.
  bool Answer(WPARAM wParam, LPARAM lParam, LRESULT& result);
  void NameChanged(const ImageArea* image) const;

 private:
  class Client;
  HWND form_;
  const std::vector<const ImageArea*>& images_;
  Client* client_ = nullptr;
};
// COM given back at the end, if a screen reader made it ready.
void ReleaseCom();

}  // namespace win32_backend
