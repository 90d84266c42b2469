// The Win32 window system: forms and the controls on them.
//  [x] one window class for forms; frame style from the border style; the client size exact
//      through AdjustWindowRectEx; default position; the main form carries the taskbar button
//  [x] push button and check boxes as system BUTTON windows: BN_CLICKED is the click; a check box
//      is BS_CHECKBOX, so the box never toggles itself and BM_SETCHECK shows the layer's state
//  [x] the layout's font on every control (WM_SETFONT), the form colour behind the check boxes
//  [x] image areas drawn by the form in WM_PAINT: with double buffering on, into a back buffer
//      kept for the form's life (remade only when the client size changes), by our own pixel
//      repetition straight into its memory, and onto the screen with one BitBlt; without it,
//      StretchDIBits with COLORONCOLOR onto the screen
//  [x] a paint fills with the form colour only what no picture covers
//  [x] every character reaches the form first; Tab / Shift+Tab walk the tab order; Space stays
//      the button's own; the focus comes back to the control that had it
//  [x] WM_CLOSE reported as a close request; the window stays
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "win32.h"

namespace win32 {
namespace {

constexpr wchar_t kFormClass[] = L"QuorvelForm";
// A click, handed on from BN_CLICKED once the button's own message handling has returned.
constexpr UINT kDeferredClick = WM_APP + 1;

class Form;
std::vector<Form*> forms;
HWND mainWindow = nullptr;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The common part of the controls that are windows of their own.
class ChildWindow {
 public:
  ChildWindow(HWND parent, DWORD style, native::ControlEvents& events) : events_(events) {
    hwnd_ = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0,
                            0, parent, nullptr, Instance(), nullptr);
    if (!hwnd_) throw std::runtime_error("Error creating window");
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  virtual ~ChildWindow() {
    DestroyWindow(hwnd_);
    if (font_) DeleteObject(font_);
  }
  ChildWindow(const ChildWindow&) = delete;
  ChildWindow& operator=(const ChildWindow&) = delete;

  static ChildWindow* From(HWND hwnd) {
    return hwnd ? reinterpret_cast<ChildWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
  }
  HWND Handle() const { return hwnd_; }
  TColor TextColor() const { return textColor_; }
  void Clicked() { events_.NativeClick(); }

 protected:
  void Place(const TBounds& b) { MoveWindow(hwnd_, b.left, b.top, b.width, b.height, TRUE); }
  void ApplyFont(const TFontSpec& font) {
    HFONT made = MakeFont(font);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    if (font_) DeleteObject(font_);
    font_ = made;
    textColor_ = font.color;
  }
  void ApplyCaption(const std::string& caption) { SetWindowTextW(hwnd_, Widen(caption).c_str()); }

  HWND hwnd_ = nullptr;

 private:
  native::ControlEvents& events_;
  HFONT font_ = nullptr;
  TColor textColor_ = clWindowText;
};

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
  HDC Prepare(HDC screen, int width, int height) {
    if (dc_ && width == width_ && height == height_) return dc_;
    Release();
    if (width <= 0 || height <= 0) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = dc_ ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!bitmap_ || !bits) {
      Release();
      return nullptr;
    }
    old_ = SelectObject(dc_, bitmap_);
    bits_ = static_cast<std::uint32_t*>(bits);
    width_ = width;
    height_ = height;
    return dc_;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // 0x00RRGGBB pixels; GdiFlush first, so no GDI drawing is still pending on them.
  std::uint32_t* Row(int y) const { return bits_ + static_cast<std::ptrdiff_t>(y) * width_; }

 private:
  void Release() {
    if (dc_) {
      if (old_) SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    old_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
  }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_ = 0, height_ = 0;
};

class Image;

class Form : public native::FormPeer {
 public:
  explicit Form(native::FormEvents& events) : events_(events) {
    // Hidden until Show; the controls are made on it meanwhile. Where it appears is the window
    // system's choice (poDefaultPosOnly); SetClientSize gives the size.
    hwnd_ = CreateWindowExW(0, kFormClass, L"", style_, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, Instance(), this);
    if (!hwnd_) throw std::runtime_error("Error creating window");
    brush_ = CreateSolidBrush(Resolve(color_));
    forms.push_back(this);
  }
  ~Form() override {
    forms.erase(std::find(forms.begin(), forms.end(), this));
    if (mainWindow == hwnd_) mainWindow = nullptr;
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
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style_, FALSE, exStyle_);
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void SetBorderStyle(TFormBorderStyle style) override {
    switch (style) {
      case TFormBorderStyle::bsNone:
        style_ = WS_POPUP;
        break;
      // A caption gives a one-line frame that cannot be dragged to another size.
      case TFormBorderStyle::bsSingle:
        style_ = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        break;
      case TFormBorderStyle::bsSizeable:
        style_ = WS_OVERLAPPEDWINDOW;
        break;
      case TFormBorderStyle::bsDialog:
        style_ = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
        break;
    }
    style_ |= WS_CLIPCHILDREN;  // the form's painting leaves the controls alone
    if (style == TFormBorderStyle::bsDialog) exStyle_ |= WS_EX_DLGMODALFRAME;
    else exStyle_ &= ~static_cast<DWORD>(WS_EX_DLGMODALFRAME);
    ApplyStyles();
  }
  void SetPosition(TPosition position) override { position_ = position; }
  void SetColor(TColor color) override {
    color_ = color;
    DeleteObject(brush_);
    brush_ = CreateSolidBrush(Resolve(color));
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void SetFont(const TFontSpec& font) override {
    HFONT made = MakeFont(font);
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(made), FALSE);
    if (font_) DeleteObject(font_);
    font_ = made;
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
    mainWindow = hwnd_;
    exStyle_ |= WS_EX_APPWINDOW;
    ApplyStyles();
  }
  void Show() override {
    if (position_ == TPosition::poScreenCenter) CenterOnScreen();
    ShowWindow(hwnd_, SW_SHOWDEFAULT);
    if (!tabOrder_.empty() && !IsChild(hwnd_, GetFocus())) SetFocus(tabOrder_.front());
  }

  std::unique_ptr<native::ButtonPeer> CreateButton(native::ControlEvents& events) override {
    return std::make_unique<Button>(hwnd_, events);
  }
  std::unique_ptr<native::CheckBoxPeer> CreateCheckBox(native::ControlEvents& events) override {
    return std::make_unique<CheckBox>(hwnd_, events);
  }
  std::unique_ptr<native::ImagePeer> CreateImage() override;

  HWND Handle() const { return hwnd_; }
  void AddImage(Image* image) { images_.push_back(image); }
  void RemoveImage(Image* image) {
    images_.erase(std::find(images_.begin(), images_.end(), image));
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
    SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(style_));
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle_));
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SetClientSize(clientWidth_, clientHeight_);
  }
  void CenterOnScreen() {
    RECT work, frame;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(hwnd_, &frame);
    SetWindowPos(hwnd_, nullptr, (work.left + work.right - (frame.right - frame.left)) / 2,
                 (work.top + work.bottom - (frame.bottom - frame.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void FocusControl() {
    if (IsWindow(lastFocus_) && IsChild(hwnd_, lastFocus_)) SetFocus(lastFocus_);
    else if (!tabOrder_.empty()) SetFocus(tabOrder_.front());
  }

  native::FormEvents& events_;
  HWND hwnd_ = nullptr;
  DWORD style_ = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  DWORD exStyle_ = 0;
  int clientWidth_ = 0, clientHeight_ = 0;
  TPosition position_ = TPosition::poDefaultPosOnly;
  TColor color_ = clBtnFace;
  HBRUSH brush_ = nullptr;
  HFONT font_ = nullptr;
  bool doubleBuffered_ = false;
  std::vector<HWND> tabOrder_;
  HWND lastFocus_ = nullptr;
  std::vector<Image*> images_;
  BackBuffer buffer_;
};

// Not a window: a place on the form, which paints it.
class Image : public native::ImagePeer {
 public:
  explicit Image(Form& form) : form_(form) { form_.AddImage(this); }
  ~Image() override {
    form_.RemoveImage(this);
    Invalidate();
  }
  void SetBounds(const TBounds& bounds) override {
    Invalidate();
    bounds_ = bounds;
    Invalidate();
  }
  void SetFont(const TFontSpec&) override {}
  void SetPicture(const native::Bitmap* picture, bool stretch) override {
    picture_ = picture;
    stretch_ = stretch;
    Invalidate();  // painted from the message loop, as WM_PAINT
  }

  // Where the picture lands on the form, inside the image's bounds; empty without a picture.
  RECT Covered() const {
    RECT r{0, 0, 0, 0};
    if (!picture_ || picture_->Width() <= 0 || picture_->Height() <= 0) return r;
    r.left = bounds_.left;
    r.top = bounds_.top;
    r.right =
        bounds_.left + (stretch_ ? bounds_.width : std::min(picture_->Width(), bounds_.width));
    r.bottom =
        bounds_.top + (stretch_ ? bounds_.height : std::min(picture_->Height(), bounds_.height));
    if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, 0, 0};
    return r;
  }

  // Only the part inside area is drawn; into the buffer's memory when there is one.
  void Paint(HDC dc, const RECT& area, const BackBuffer* buffer) const {
    RECT dst = Covered(), common;
    if (!IntersectRect(&common, &dst, &area)) return;
    if (buffer) Repeat(*buffer, dst, common);
    else Stretch(dc, dst);
  }

 private:
  // Pixel repetition by hand: each device pixel takes the picture pixel under its centre, so at
  // twice the size every picture pixel is a plain 2x2 block. A device row whose source row is the
  // one before's (every second row at 2x) is a copy of it. Under Wine, StretchDIBits (a scaled
  // 24-bit copy, then converted to the buffer's format) cost several times this.
  void Repeat(const BackBuffer& buffer, const RECT& dst, RECT clip) const {
    RECT inside{0, 0, buffer.Width(), buffer.Height()};
    if (!IntersectRect(&clip, &clip, &inside)) return;
    const int dstWidth = dst.right - dst.left, dstHeight = dst.bottom - dst.top;
    const int srcWidth = stretch_ ? picture_->Width() : dstWidth;
    const int srcHeight = stretch_ ? picture_->Height() : dstHeight;
    columns_.resize(static_cast<std::size_t>(clip.right - clip.left));
    for (int x = clip.left; x < clip.right; ++x)
      columns_[static_cast<std::size_t>(x - clip.left)] =
          3 * static_cast<int>((2LL * (x - dst.left) + 1) * srcWidth / (2LL * dstWidth));
    GdiFlush();
    const std::uint8_t* bits = picture_->Bits();
    const std::ptrdiff_t stride = picture_->Stride();
    const auto rowBytes = columns_.size() * sizeof(std::uint32_t);
    long previous = -1;
    for (int y = clip.top; y < clip.bottom; ++y) {
      const long source =
          static_cast<long>((2LL * (y - dst.top) + 1) * srcHeight / (2LL * dstHeight));
      std::uint32_t* out = buffer.Row(y) + clip.left;
      if (source == previous) {
        std::memcpy(out, buffer.Row(y - 1) + clip.left, rowBytes);
        continue;
      }
      previous = source;
      const std::uint8_t* row = bits + source * stride;  // B, G, R
      for (const int offset : columns_) {
        const std::uint8_t* p = row + offset;
        *out++ =
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
      }
    }
  }

  void Stretch(HDC dc, const RECT& dst) const {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture_->Width();
    info.bmiHeader.biHeight = -picture_->Height();  // rows top-down, as the bitmap keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, dst.left, dst.top, dst.right, dst.bottom);
    // COLORONCOLOR drops or repeats whole pixels: at twice the size every pixel is a 2x2 block.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, bounds_.left, bounds_.top, stretch_ ? bounds_.width : picture_->Width(),
                  stretch_ ? bounds_.height : picture_->Height(), 0, 0, picture_->Width(),
                  picture_->Height(), picture_->Bits(), &info, DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(dc, saved);
  }

  void Invalidate() {
    const RECT r{bounds_.left, bounds_.top, bounds_.left + bounds_.width,
                 bounds_.top + bounds_.height};
    InvalidateRect(form_.Handle(), &r, FALSE);
  }

  Form& form_;
  TBounds bounds_;
  const native::Bitmap* picture_ = nullptr;
  bool stretch_ = false;
  mutable std::vector<int> columns_;  // byte offset in a picture row of each device column
};

std::unique_ptr<native::ImagePeer> Form::CreateImage() { return std::make_unique<Image>(*this); }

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
  for (const Image* image : images_) {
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
  for (const Image* image : images_) image->Paint(dc, area, buffer);
}

Form* FormOf(HWND hwnd) {
  const HWND root = GetAncestor(hwnd, GA_ROOT);
  for (Form* form : forms)
    if (form->Handle() == root) return form;
  return nullptr;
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

HFONT MakeFont(const TFontSpec& font) {
  const HFONT made =
      CreateFontW(font.height, 0, 0, 0, font.style.bold ? FW_BOLD : FW_NORMAL, font.style.italic,
                  font.style.underline, font.style.strikeOut, static_cast<BYTE>(font.charset),
                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                  DEFAULT_PITCH | FF_DONTCARE, Widen(font.name).c_str());
  return made ? made : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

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
  if (!RegisterClassExW(&wc)) throw std::runtime_error("Cannot register the form window class");
}

void UnregisterFormClass() { UnregisterClassW(kFormClass, Instance()); }

HWND MainWindow() { return mainWindow; }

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

}  // namespace win32

namespace native {

std::unique_ptr<FormPeer> CreateForm(FormEvents& events) {
  return std::make_unique<win32::Form>(events);
}

}  // namespace native
