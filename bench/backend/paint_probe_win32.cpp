// The paint probe on Win32: the form draws its image areas itself in WM_PAINT, so the probe
// subclasses the form's window and reports each WM_PAINT whose update region reaches the image.
#include <stdexcept>
#include <utility>

#include "paint_probe.h"

// After our headers: wingdi.h makes DEFAULT_CHARSET a macro, which they use as a name.
#include <windows.h>

namespace {

struct Watch {
  HWND form = nullptr;
  WNDPROC previous = nullptr;
  RECT image{};
  std::function<void()> onPaint;
} watch;

LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    RECT update, common;
    if (GetUpdateRect(hwnd, &update, FALSE) && IntersectRect(&common, &update, &watch.image))
      watch.onPaint();
  }
  return CallWindowProcW(watch.previous, hwnd, message, wparam, lparam);
}

BOOL CALLBACK Candidate(HWND hwnd, LPARAM) {
  RECT client;
  if (IsWindowVisible(hwnd) && GetClientRect(hwnd, &client) && client.right >= watch.image.right &&
      client.bottom >= watch.image.bottom) {
    watch.form = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

namespace probe {

void WatchPaints(const TImage& image, std::function<void()> onPaint) {
  const TBounds& b = image.Bounds();
  watch.image = RECT{b.left, b.top, b.left + b.width, b.top + b.height};
  watch.onPaint = std::move(onPaint);
  EnumThreadWindows(GetCurrentThreadId(), Candidate, 0);
  if (!watch.form) throw std::runtime_error("no visible window of this thread holds the image");
  watch.previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(watch.form, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
}

const char* Backend() { return "Win32 (Wine)"; }

}  // namespace probe
