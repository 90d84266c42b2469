// The Win32 form when its DPI changes while it is open (moved to a monitor of another DPI, or the
// user changed the scale): WM_DPICHANGED, sent here as Windows sends it, must leave the client
// area, the controls, their font and the picture exactly as they are when the window is made at
// that DPI. Wine never sends the message itself, so this is the only way to see it under Wine. Runs
// on a display (tests/windows/on_display.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "native.h"
#include "win32_backend.h"

namespace {

struct Quiet : native::ApplicationEvents, native::FormEvents, native::ControlEvents {
  void NativeQuit() override {}
  bool NativeKeyPress(char&) override { return true; }
  void NativeCloseRequest() override {}
  void NativeClick() override {}
};

// The layout's START and image, at 96 dpi.
constexpr TBounds kButton{262, 8, 75, 25};
constexpr TBounds kImage{0, 0, 256, 256};
constexpr int kClientWidth = 343, kClientHeight = 259;

// Rounded to the nearest pixel, halves away from zero: what the window's lengths must be.
int At(int length, int dpi) { return (2 * length * dpi + 96) / 192; }

class DpiChange : public ::testing::Test {
 protected:
  void SetUp() override {
    native::Initialize(events_);
    form_ = native::CreateForm(events_);
    form_->SetClientSize(kClientWidth, kClientHeight);
    form_->SetColor(clBtnFace);
    form_->SetFont(TFontSpec{});
    form_->SetDoubleBuffered(true);
    form_->SetMainForm(true);
    button_ = form_->CreateButton("Button1", events_);
    button_->SetBounds(kButton);
    button_->SetFont(TFontSpec{});
    button_->SetCaption("START");
    // A checkerboard of single pixels: every block of the enlarged picture shows where it is.
    picture_ = native::CreateBitmap();
    picture_->SetSize(128, 128);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x)
        for (int c = 0; c < 3; ++c)
          picture_->Pixels()[y * picture_->Stride() + 3 * x + c] = (x + y) % 2 ? 0 : 0xFF;
    image_ = form_->CreateImage("Image1");
    image_->SetBounds(kImage);
    image_->SetPicture(picture_.get(), true);
    form_->Show();
    window_ = win32_backend::state.mainWindow;
    ASSERT_NE(window_, nullptr);
    button_window_ = GetWindow(window_, GW_CHILD);
    ASSERT_NE(button_window_, nullptr);
    native::ProcessMessages();
  }
  void TearDown() override {
    image_.reset();
    button_.reset();
    form_.reset();
    native::Finalize();
  }

  RECT ClientRect() const {
    RECT r;
    GetClientRect(window_, &r);
    return r;
  }
  RECT ButtonRect() const {
    RECT r;
    GetWindowRect(button_window_, &r);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  LONG FontHeight(HWND window) const {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    LOGFONTW description{};
    return font && GetObjectW(font, sizeof description, &description) ? description.lfHeight : 0;
  }
  // The client area as it is on the screen, 0x00RRGGBB, rows top-down.
  std::vector<std::uint32_t> Painted(int width, int height) const {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HDC screen = GetDC(window_);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    std::copy_n(static_cast<const std::uint32_t*>(bits), pixels.size(), pixels.begin());
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window_, screen);
    return pixels;
  }

  Quiet events_;
  std::unique_ptr<native::FormPeer> form_;
  std::unique_ptr<native::ButtonPeer> button_;
  std::unique_ptr<native::ImagePeer> image_;
  std::unique_ptr<native::Bitmap> picture_;
  HWND window_ = nullptr;
  HWND button_window_ = nullptr;
};

TEST_F(DpiChange, EverythingFollowsTheNewDpiExactly) {
  // From the system's DPI (96 under these tests) to others and back again.
  for (const int dpi : {192, 144, 120, 96}) {
    SCOPED_TRACE(dpi);
    SIZE asked{0, 0};
    ASSERT_TRUE(SendMessageW(window_, WM_GETDPISCALEDSIZE, static_cast<WPARAM>(dpi),
                             reinterpret_cast<LPARAM>(&asked)));
    RECT suggested{40 + dpi / 8, 30, 40 + dpi / 8 + 200, 30 + 100};
    SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    native::ProcessMessages();

    const RECT client = ClientRect();
    EXPECT_EQ(client.right, At(kClientWidth, dpi));
    EXPECT_EQ(client.bottom, At(kClientHeight, dpi));
    RECT frame;
    GetWindowRect(window_, &frame);
    // Where the system suggested. (The size the form tells beforehand includes a frame drawn at
    // the new DPI, which Wine does not draw, so only its client part can be checked here.)
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.top, suggested.top);
    EXPECT_GT(asked.cx, At(kClientWidth, dpi));
    EXPECT_GT(asked.cy, At(kClientHeight, dpi));

    const RECT button = ButtonRect();
    EXPECT_EQ(button.left, At(kButton.left, dpi));
    EXPECT_EQ(button.top, At(kButton.top, dpi));
    EXPECT_EQ(button.right - button.left, At(kButton.width, dpi));
    EXPECT_EQ(button.bottom - button.top, At(kButton.height, dpi));
    EXPECT_EQ(FontHeight(button_window_), -At(11, dpi));

    // Device pixel (x, y) of the image shows picture pixel (x * 128 / w, y * 128 / h), taken at
    // the pixel's centre; right of and below the picture the form's colour.
    const int side = At(kImage.width, dpi);
    const std::vector<std::uint32_t> pixels = Painted(client.right, client.bottom);
    const std::uint32_t face = GetSysColor(COLOR_BTNFACE);
    const std::uint32_t faceRgb = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
    int wrong = 0;
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < side && x < At(kButton.left, dpi); ++x) {
        std::uint32_t want = faceRgb;
        if (y < side) {
          const int sx = (2 * x + 1) * 128 / (2 * side), sy = (2 * y + 1) * 128 / (2 * side);
          want = (sx + sy) % 2 ? 0x000000 : 0xFFFFFF;
        }
        wrong += (pixels[static_cast<std::size_t>(y) * client.right + x] & 0xFFFFFF) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
