// The Win32 window system: the application's side.
// Implemented:
//  - common controls version 6 (with the manifest) and the form window class, set up once
//  - ProcessMessages drains the thread's queue with PeekMessage; HandleMessage waits first
//  - WM_QUIT, wherever it turns up, only asks the application to end (NativeQuit)
//  - WakeUp posts WM_NULL to the thread
//  - Sleep at 1 ms timer resolution while the program paces itself
//  - the error box: MessageBoxW with the error icon, owned by the main form
//  - resources: the executable's RCDATA, by name
//  - strings, colours and fonts of the class layer in the wide API's and GDI's terms
//  - per-monitor DPI (declared in the manifest): the window's DPI from GetDpiForWindow
//    (Windows 10 1607 on) or GetDpiForMonitor (8.1 on), looked up at start-up, else the
//    system's DPI; the frame's size at that DPI from AdjustWindowRectExForDpi where there is one
// Left out:
//  - no hidden application window: the main form carries the taskbar button itself
//  - no keyboard accelerators and no dialog messages (IsDialogMessage): the form routes keys
#include <stdexcept>

#include "win32_backend.h"
// After windows.h, which they build on.
#include <commctrl.h>
#include <mmsystem.h>

namespace win32_backend {
namespace {

// The system timer ticks every 15.6 ms unless someone asks for better, and Sleep(25) then takes
// 31 ms. The finer resolution is asked for at the first pause and given back when the
// application's own loop waits for input again, and at the end: so it lasts exactly as long as
// an animation runs. Asking around every single pause would change a machine-wide setting 40
// times a second; asking for the whole life of the program would keep the machine's timer (and
// its power use) up while the program sits idle.
void CoarseTimer() {
  if (state.fineTimer) timeEndPeriod(1);
  state.fineTimer = false;
}

void Deliver(MSG& msg) {
  if (msg.message == WM_QUIT) {
    if (state.application) state.application->NativeQuit();
    return;
  }
  if (PreTranslate(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

COLORREF Resolve(TColor color) {
  if (IsSystemColor(color)) return GetSysColor(static_cast<int>(color & 0xFF));
  return static_cast<COLORREF>(color) & 0xFFFFFF;
}

HFONT MakeFont(const TFontSpec& font, UINT dpi) {
  const HFONT made =
      CreateFontW(Scale(font.height, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                  static_cast<BYTE>(font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Widen(font.name).c_str());
  return made ? made : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

namespace {

// A function found by GetProcAddress, as the type it has. The detour through void* keeps GCC from
// warning about a cast between unrelated function types, which this is meant to be.
template <class Function>
void Find(Function& function, HMODULE module, const char* name) {
  function = module
                 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                 : nullptr;
}

}  // namespace

void ResolveDpiFunctions() {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  Find(state.getDpiForWindow, user32, "GetDpiForWindow");
  Find(state.adjustWindowRectExForDpi, user32, "AdjustWindowRectExForDpi");
  // Only from the system directory, never from beside the program. Windows before 8.1 have no
  // shcore.dll (and some refuse the flag): then there is none.
  state.shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  Find(state.getDpiForMonitor, state.shcore, "GetDpiForMonitor");
}

void ReleaseDpiFunctions() {
  state.getDpiForWindow = nullptr;
  state.adjustWindowRectExForDpi = nullptr;
  state.getDpiForMonitor = nullptr;
  if (state.shcore) FreeLibrary(state.shcore);
  state.shcore = nullptr;
}

UINT WindowDpi(HWND hwnd) {
  if (hwnd && state.getDpiForWindow)
    if (const UINT dpi = state.getDpiForWindow(hwnd)) return dpi;
  UINT x = 0, y = 0;
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  if (hwnd && state.getDpiForMonitor &&
      SUCCEEDED(state.getDpiForMonitor(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST),
                                       kEffectiveDpi, &x, &y)) &&
      y > 0)
    return y;
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

void AdjustForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
  if (!state.adjustWindowRectExForDpi ||
      !state.adjustWindowRectExForDpi(&rect, style, FALSE, exStyle, dpi))
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

}  // namespace win32_backend

namespace native {

void Initialize(ApplicationEvents& events) {
  win32_backend::state.application = &events;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
  if (!InitCommonControlsEx(&controls)) throw std::runtime_error("Cannot load the common controls");
  win32_backend::ResolveDpiFunctions();
  win32_backend::RegisterFormClass();
}

void Finalize() {
  win32_backend::CoarseTimer();
  win32_backend::UnregisterFormClass();
  win32_backend::ReleaseCom();
  win32_backend::ReleaseDpiFunctions();
  win32_backend::state.application = nullptr;
}

void ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) win32_backend::Deliver(msg);
}

void HandleMessage() {
  win32_backend::CoarseTimer();
  MSG msg;
  // -1 only for an invalid window handle, which a null one is not.
  if (GetMessageW(&msg, nullptr, 0, 0) != -1) win32_backend::Deliver(msg);
  ProcessMessages();
}

void WakeUp() { PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0); }

void Sleep(unsigned milliseconds) {
  if (!win32_backend::state.fineTimer)
    win32_backend::state.fineTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
  // The DWORD overload is the system's; the unsigned one would be the class layer's own Sleep.
  ::Sleep(static_cast<DWORD>(milliseconds));
}

void ShowError(const std::string& title, const std::string& message) {
  // A box owned by a window nobody can see would have no taskbar button to find it by.
  HWND owner = win32_backend::state.mainWindow;
  if (owner && !IsWindowVisible(owner)) owner = nullptr;
  const std::wstring caption = win32_backend::Widen(title);
  MessageBoxW(owner, win32_backend::Widen(message).c_str(),
              caption.empty() ? nullptr : caption.c_str(),
              MB_OK | MB_ICONERROR | (owner ? 0u : static_cast<UINT>(MB_TASKMODAL)));
}

bool FindResource(const std::string& name, std::string_view& text) {
  const HRSRC found = FindResourceW(nullptr, win32_backend::Widen(name).c_str(), RT_RCDATA);
  const HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return false;
  text = std::string_view(static_cast<const char*>(data), SizeofResource(nullptr, found));
  return true;
}

}  // namespace native
