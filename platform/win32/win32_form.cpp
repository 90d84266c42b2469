// Forms: top-level windows of one window class of our own.
// Implemented:
//  - a single-line frame that cannot be dragged to another size, with the system menu and the
//    minimise and maximise buttons; the client size exact through AdjustWindowRectEx; the
//    default position; the main form carries the taskbar button
//  - image areas drawn by the form in WM_PAINT: with double buffering on, into a back buffer
//    kept for the form's life (remade only when the client size changes) and onto the screen
//    with one BitBlt; without it, straight onto the screen
//  - a paint fills with the form colour only what no picture covers; the form colour behind
//    the check boxes
//  - every character reaches the form first; Tab / Shift+Tab walk the tab order; Space stays
//    the button's own; the focus comes back to the control that had it
//  - a click runs from the queue, once the button's own handling of it has returned
//  - WM_CLOSE reported as a close request; the window stays
//  - per-monitor DPI: client size, font, controls and images scaled to the window's DPI when
//    it is made, and again at WM_DPICHANGED (moved to a monitor of another DPI, or the scale
//    changed); WM_GETDPISCALEDSIZE tells the system the size that will be asked for
//  - to a screen reader, the client area's object with the images among its children
//    (win32_accessible.cpp), made at the first WM_GETOBJECT that asks for it
// Left out:
//  - no other frame or placement: the layout reader refuses any but the program's own
//  - no menu: the system menu only
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "win32_backend.h"

namespace win32_backend {
namespace {

constexpr wchar_t kFormClass[] = L"QuorvelForm";
// A click, handed on from BN_CLICKED once the button's own message handling has returned.
constexpr UINT kDeferredClick = WM_APP + 1;

class Form : public native::FormPeer, public ImageHost {
 public:
  explicit Form(native::FormEvents& events) : events_(events) {
    // Hidden until Show; the controls are made on it meanwhile. Where it appears is the window
    // system's choice (poDefaultPosOnly); SetClientSize gives the size.
    hwnd_ = CreateWindowExW(0, kFormClass, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, Instance(), this);
    if (!hwnd_) throw std::runtime_error("Error creating window");
    dpi_ = WindowDpi(hwnd_);
    brush_ = CreateSolidBrush(Resolve(color_));
    accessible_ = std::make_unique<FormAccessible>(hwnd_, images_);
  }
  ~Form() override {
    if (state.mainWindow == hwnd_) state.mainWindow = nullptr;
    accessible_.reset();
    DestroyWindow(hwnd_);
    DeleteObject(brush_);
    if (font_) DeleteObject(font_);
  }

  void SetCaption(const std::string& caption) override {
    SetWindowTextW(hwnd_, Widen(caption).c_str());
  }
  void SetClientSize(int width, int height) override {
    clientWidth_ = width;
    clientHeight_ = height;
    Resize(nullptr);
  }
  void SetColor(TColor color) override {
    color_ = color;
    DeleteObject(brush_);
    brush_ = CreateSolidBrush(Resolve(color));
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void SetFont(const TFontSpec& font) override {
    HFONT made = MakeFont(font, dpi_);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(made), FALSE);
    if (font_) DeleteObject(font_);
    font_ = made;
    fontSpec_ = font;
  }
  void SetDoubleBuffered(bool on) override { doubleBuffered_ = on; }
  void SetTabOrder(const std::vector<native::ControlPeer*>& controls) override {
    tabOrder_.clear();
    for (native::ControlPeer* c : controls)
      if (auto* w = dynamic_cast<ChildWindow*>(c)) tabOrder_.push_back(w->Handle());
  }
  void SetMainForm(bool carriesTaskbarButton) override {
    // An unowned top-level window has a taskbar button of its own, and there is no hidden
    // application window to hand it to, so the main form carries it either way.
    (void)carriesTaskbarButton;
    state.mainWindow = hwnd_;
    exStyle_ |= WS_EX_APPWINDOW;
    ApplyStyles();
  }
  void Show() override {
    ShowWindow(hwnd_, SW_SHOWDEFAULT);
    if (!tabOrder_.empty() && !IsChild(hwnd_, GetFocus())) SetFocus(tabOrder_.front());
  }

  // Nothing on a Windows desktop shows a control's name.
  std::unique_ptr<native::ButtonPeer> CreateButton(const std::string&,
                                                   native::ControlEvents& events) override {
    return MakeButton(hwnd_, events);
  }
  std::unique_ptr<native::CheckBoxPeer> CreateCheckBox(const std::string&,
                                                       native::ControlEvents& events) override {
    return MakeCheckBox(hwnd_, events);
  }
  std::unique_ptr<native::ImagePeer> CreateImage(const std::string&) override {
    return MakeImage(*this);
  }

  HWND Handle() const override { return hwnd_; }
  UINT Dpi() const override { return dpi_; }
  void AddImage(const ImageArea* image) override { images_.push_back(image); }
  void RemoveImage(const ImageArea* image) override {
    images_.erase(std::find(images_.begin(), images_.end(), image));
  }
  void NameChanged(const ImageArea* image) override {
    if (accessible_) accessible_->NameChanged(image);
  }

  // Typed characters: the form first; a swallowed Space must not press the button after all.
  bool KeyPress(MSG& msg) {
    char key = 0;
    const auto unit = static_cast<wchar_t>(msg.wParam);
    if (unit < 0x80) {
      key = static_cast<char>(unit);
    } else {
      // Characters beyond ASCII reach the form as the ANSI code page has them, if it can.
      char ansi[2];
      BOOL lossy = FALSE;
      if (WideCharToMultiByte(CP_ACP, 0, &unit, 1, ansi, 2, nullptr, &lossy) != 1 || lossy)
        return false;
      key = ansi[0];
    }
    if (!events_.NativeKeyPress(key)) {
      if (unit == L' ' && msg.hwnd != hwnd_) SendMessageW(msg.hwnd, BM_SETSTATE, FALSE, 0);
      return true;
    }
    msg.wParam = static_cast<unsigned char>(key);
    return false;
  }

  void MoveFocus(bool backwards) {
    if (tabOrder_.empty()) return;
    const auto n = static_cast<long>(tabOrder_.size());
    long i = std::find(tabOrder_.begin(), tabOrder_.end(), GetFocus()) - tabOrder_.begin();
    if (i == n) i = backwards ? 0 : -1;
    SetFocus(tabOrder_[static_cast<std::size_t>(((i + (backwards ? -1 : 1)) % n + n) % n)]);
    // The keyboard is in use: show where the focus is, as dialogs do.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return self ? self->Handle(hwnd, message, wParam, lParam)
                : DefWindowProcW(hwnd, message, wParam, lParam);
  }

 private:
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();
  void PaintContents(HDC dc, const RECT& area, const BackBuffer* buffer);
  void ApplyStyles() {
    SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(kStyle));
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle_));
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SetClientSize(clientWidth_, clientHeight_);
  }
  // The window's outer size for the designed client area at that DPI.
  SIZE FrameSize(UINT dpi) const {
    RECT r{0, 0, Scale(clientWidth_, dpi), Scale(clientHeight_, dpi)};
    AdjustForDpi(r, kStyle, exStyle_, dpi);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  // The window at the size that makes its client area the designed one at its DPI, at its
  // place or at a new one. The frame's own size at that DPI is the system's to say, and not every
  // system draws it at the window's DPI (per-monitor v1 and Wine keep the system's caption), so
  // the client area is measured afterwards and what is still off is put right.
  void Resize(const POINT* at) {
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (at ? 0u : static_cast<UINT>(SWP_NOMOVE));
    const POINT place = at ? *at : POINT{0, 0};
    SIZE frame = FrameSize(dpi_);
    SetWindowPos(hwnd_, nullptr, place.x, place.y, frame.cx, frame.cy, flags);
    RECT client;
    if (IsIconic(hwnd_) || IsZoomed(hwnd_) || !GetClientRect(hwnd_, &client)) return;
    frame.cx += Scale(clientWidth_, dpi_) - client.right;
    frame.cy += Scale(clientHeight_, dpi_) - client.bottom;
    SetWindowPos(hwnd_, nullptr, place.x, place.y, frame.cx, frame.cy, flags);
  }
  // Everything again at the new DPI; the window where the system suggests.
  void ChangeDpi(UINT dpi, const RECT& suggested) {
    dpi_ = dpi;
    if (font_) SetFont(fontSpec_);
    for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (ChildWindow* control = ChildWindow::From(child)) control->Rescale(dpi);
    if (IsZoomed(hwnd_) || IsIconic(hwnd_)) {
      SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      const POINT at{suggested.left, suggested.top};
      Resize(&at);
    }
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  void FocusControl() {
    if (IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_)) SetFocus(lastFocus_);
    else if (!tabOrder_.empty()) SetFocus(tabOrder_.front());
  }

  native::FormEvents& events_;
  HWND hwnd_ = nullptr;
  // A caption gives a one-line frame that cannot be dragged to another size; the form's painting
  // leaves the controls alone.
  static constexpr DWORD kStyle =
      WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
  DWORD exStyle_ = 0;
  int clientWidth_ = 0, clientHeight_ = 0;
  TColor color_ = clBtnFace;
  HBRUSH brush_ = nullptr;
  HFONT font_ = nullptr;
  TFontSpec fontSpec_;
  UINT dpi_ = kDesignDpi;
  bool doubleBuffered_ = false;
  std::vector<HWND> tabOrder_;
  HWND lastFocus_ = nullptr;
  std::vector<const ImageArea*> images_;
  BackBuffer buffer_;
  std::unique_ptr<FormAccessible> accessible_;
};

LRESULT Form::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      events_.NativeCloseRequest();
      return 0;
    case WM_COMMAND:
      // The button sends BN_CLICKED from inside its own mouse-up or key-up handling, and a click
      // on START runs the whole animation. Run there, the button stays half-way through its
      // handler meanwhile; under Wine a button re-entered that way, level upon level by further
      // clicks, stopped validating its paint, and its WM_PAINT then came back for ever. So the
      // click is posted, and runs from the queue once the button is done.
      if (HIWORD(wParam) == BN_CLICKED && lParam) {
        PostMessageW(hwnd, kDeferredClick, 0, lParam);
        return 0;
      }
      break;
    case kDeferredClick: {
      const auto button = reinterpret_cast<HWND>(lParam);
      if (IsWindow(button) && IsChild(hwnd, button))
        if (ChildWindow* child = ChildWindow::From(button)) child->Clicked();
      return 0;
    }
    case WM_DPICHANGED:
      ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_GETDPISCALEDSIZE: {
      *reinterpret_cast<SIZE*>(lParam) = FrameSize(static_cast<UINT>(wParam));
      return TRUE;
    }
    case WM_GETOBJECT: {
      LRESULT object = 0;
      if (accessible_ && accessible_->Answer(wParam, lParam, object)) return object;
      break;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel; erasing first would flicker
    case WM_PAINT:
      Paint();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      const auto dc = reinterpret_cast<HDC>(wParam);
      const ChildWindow* child = ChildWindow::From(reinterpret_cast<HWND>(lParam));
      SetTextColor(dc, Resolve(child ? child->TextColor() : clWindowText));
      SetBkColor(dc, Resolve(color_));
      return reinterpret_cast<LRESULT>(brush_);
    }
    // A plain window gives the focus to itself when activated; a form gives it back to the
    // control that had it, as dialogs do.
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (IsChild(hwnd, focus)) lastFocus_ = focus;
      } else if (!HIWORD(wParam)) {
        FocusControl();
      }
      return 0;
    case WM_SETFOCUS:
      FocusControl();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Form::Paint() {
  PAINTSTRUCT ps;
  const HDC screen = BeginPaint(hwnd_, &ps);
  const RECT& area = ps.rcPaint;
  HDC memory = nullptr;
  if (doubleBuffered_) {
    RECT client;
    GetClientRect(hwnd_, &client);
    memory = buffer_.Prepare(screen, client.right, client.bottom);
  }
  if (memory) {
    PaintContents(memory, area, &buffer_);
    BitBlt(screen, area.left, area.top, area.right - area.left, area.bottom - area.top, memory,
           area.left, area.top, SRCCOPY);
  } else {
    // Out of GDI memory for the buffer, or not asked for one: straight onto the screen.
    PaintContents(screen, area, nullptr);
  }
  EndPaint(hwnd_, &ps);
}

void Form::PaintContents(HDC dc, const RECT& area, const BackBuffer* buffer) {
  // A frame repaints exactly the image, which its picture covers: then there is nothing to fill.
  const int saved = SaveDC(dc);
  bool covered = false;
  for (const ImageArea* image : images_) {
    const RECT r = image->Covered();
    if (r.left <= area.left && r.top <= area.top && r.right >= area.right &&
        r.bottom >= area.bottom) {
      covered = true;
      break;
    }
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
  if (!covered) FillRect(dc, &area, brush_);
  RestoreDC(dc, saved);
  for (const ImageArea* image : images_) image->Paint(dc, area, buffer);
}

// The form a window belongs to: the top-level window around it, when that is one of ours.
Form* FormOf(HWND hwnd) {
  const HWND root = GetAncestor(hwnd, GA_ROOT);
  if (!root || GetClassLongPtrW(root, GCW_ATOM) != static_cast<ULONG_PTR>(state.formClass))
    return nullptr;
  return reinterpret_cast<Form*>(GetWindowLongPtrW(root, GWLP_USERDATA));
}

}  // namespace

void RegisterFormClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Form::Proc;
  wc.hInstance = Instance();
  wc.hIcon = static_cast<HICON>(LoadImageW(Instance(), L"MAINICON", IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                           LR_DEFAULTCOLOR));
  wc.hIconSm = static_cast<HICON>(LoadImageW(Instance(), L"MAINICON", IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kFormClass;
  state.formClass = RegisterClassExW(&wc);
  if (!state.formClass) throw std::runtime_error("Cannot register the form window class");
}

void UnregisterFormClass() {
  UnregisterClassW(kFormClass, Instance());
  state.formClass = 0;
}

bool PreTranslate(MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
  Form* form = msg.hwnd ? FormOf(msg.hwnd) : nullptr;
  if (!form) return false;
  if (msg.message == WM_CHAR) return form->KeyPress(msg);
  if (msg.wParam != VK_TAB || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  // Not translated, so no Tab character follows: Tab moves the focus and is not a key press.
  form->MoveFocus(GetKeyState(VK_SHIFT) < 0);
  return true;
}

}  // namespace win32_backend

namespace native {

std::unique_ptr<FormPeer> CreateForm(FormEvents& events) {
  return std::make_unique<win32_backend::Form>(events);
}

}  // namespace native
