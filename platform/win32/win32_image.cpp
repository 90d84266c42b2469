// Image areas: not windows, places on the form, which paints them in its WM_PAINT.
// Implemented:
//  - SetPicture only invalidates; the picture is drawn later, from the message loop
//  - into the form's back buffer by pixel repetition (pixel_repeat.h), straight into its memory;
//    without one, StretchDIBits with COLORONCOLOR onto the screen
//  - stretched: the picture fills the bounds; otherwise it is drawn at its size, cut at them
//  - bounds and picture scaled to the form's DPI: at 192 dpi a stretched 128 x 128 frame fills
//    512 x 512 pixels, each of its pixels a plain 4 x 4 block
//  - to a screen reader a graphic named as every build names it, saying whether it is animating
//    (picture_name.h, on GetTickCount64's clock); its form tells readers of each change; the
//    timer that sees an animation stop runs only while one runs, set again only when it fires
// Left out:
//  - no smoothing (HALFTONE) and no other scaling than pixel repetition, whatever the factor
//  - no window of its own: no focus, no mouse, no painting outside the form's WM_PAINT

#include <cstdint>

#include "picture_name.h"
#include "pixel_repeat.h"
#include "win32_backend.h"

namespace win32_backend {

HDC BackBuffer::Prepare(HDC screen, int width, int height) {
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

void BackBuffer::Release() {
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

namespace {

class Image : public native::ImagePeer, public ImageArea {
 public:
  explicit Image(ImageHost& form) : form_(form) { form_.AddImage(this); }
  ~Image() override {
    if (watching_) KillTimer(form_.Handle(), TimerId());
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
    if (name_.Shown(Now())) form_.NameChanged(this);
    if (!watching_) Watch();
  }

  RECT Place() const override { return Bounds(); }
  const PictureName& Name() const override { return name_; }

  RECT Covered() const override {
    RECT r{0, 0, 0, 0};
    if (!picture_ || picture_->Width() <= 0 || picture_->Height() <= 0) return r;
    const RECT bounds = Bounds(), placed = Placed();
    if (!IntersectRect(&r, &bounds, &placed)) r = RECT{0, 0, 0, 0};
    return r;
  }

  void Paint(HDC dc, const RECT& area, const BackBuffer* buffer) const override {
    RECT covered = Covered(), common;
    if (!IntersectRect(&common, &covered, &area)) return;
    if (buffer) Repeat(*buffer, Placed(), common);
    else Stretch(dc, Placed(), covered);
  }

 private:
  // The image's bounds on the form, in the form's pixels.
  RECT Bounds() const {
    const UINT dpi = form_.Dpi();
    const int left = Scale(bounds_.left, dpi), top = Scale(bounds_.top, dpi);
    return RECT{left, top, left + Scale(bounds_.width, dpi), top + Scale(bounds_.height, dpi)};
  }
  // Where the whole picture is drawn: the bounds when stretched, else the picture at its size
  // (scaled to the DPI) from the bounds' top-left corner, cut at the bounds (Covered).
  RECT Placed() const {
    RECT r = Bounds();
    if (!stretch_) {
      const UINT dpi = form_.Dpi();
      r.right = r.left + Scale(picture_->Width(), dpi);
      r.bottom = r.top + Scale(picture_->Height(), dpi);
    }
    return r;
  }

  // Pixel repetition into the buffer's memory (pixel_repeat.h, as the Qt image does it): at twice
  // the size every picture pixel is a plain 2x2 block. Under Wine, StretchDIBits (a scaled 24-bit
  // copy, then converted to the buffer's format) cost several times this.
  void Repeat(const BackBuffer& buffer, const RECT& dst, RECT clip) const {
    RECT inside{0, 0, buffer.Width(), buffer.Height()};
    if (!IntersectRect(&clip, &clip, &inside)) return;
    repeat_.Plan(picture_->Width(), picture_->Height(), dst.right - dst.left, dst.bottom - dst.top);
    GdiFlush();
    repeat_.Draw(picture_->Bits(), picture_->Stride(), buffer.Row(clip.top) + clip.left,
                 buffer.Width(), clip.left - dst.left, clip.top - dst.top, clip.right - dst.left,
                 clip.bottom - dst.top, 0);
  }

  void Stretch(HDC dc, const RECT& dst, const RECT& clip) const {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture_->Width();
    info.bmiHeader.biHeight = -picture_->Height();  // rows top-down, as the bitmap keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    // COLORONCOLOR drops or repeats whole pixels: at twice the size every pixel is a 2x2 block.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, 0, 0,
                  picture_->Width(), picture_->Height(), picture_->Bits(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
    RestoreDC(dc, saved);
  }

  void Invalidate() {
    const RECT r = Bounds();
    InvalidateRect(form_.Handle(), &r, FALSE);
  }

  static std::int64_t Now() { return static_cast<std::int64_t>(GetTickCount64()); }
  // The form's timer for this image: no other timer runs on the form.
  UINT_PTR TimerId() const { return reinterpret_cast<UINT_PTR>(this); }
  // The timer for the end of an animation, while one runs.
  void Watch() {
    const int due = name_.Due(Now());
    watching_ = due >= 0 && SetTimer(form_.Handle(), TimerId(), static_cast<UINT>(due), Still);
  }
  static void CALLBACK Still(HWND form, UINT, UINT_PTR id, DWORD) {
    auto* self = reinterpret_cast<Image*>(id);
    KillTimer(form, id);
    self->watching_ = false;
    if (self->name_.Check(Now())) self->form_.NameChanged(self);
    self->Watch();
  }

  ImageHost& form_;
  TBounds bounds_;
  const native::Bitmap* picture_ = nullptr;
  bool stretch_ = false;
  mutable PixelRepeat repeat_;
  PictureName name_;
  bool watching_ = false;
};

}  // namespace

std::unique_ptr<native::ImagePeer> MakeImage(ImageHost& form) {
  return std::make_unique<Image>(form);
}

}  // namespace win32_backend
