// The image area: a <canvas> of the picture's own size, drawn at the control's size by the page's
// style with nearest-neighbour scaling.
// Implemented:
//  - SetPicture only records the bitmap and schedules a paint; the pixels go to the canvas from
//    the next message processing
//  - stretched: every frame pixel a plain block of device pixels (2 x 2 at a device-pixel ratio
//    of 1, 4 x 4 at 2); the browser does the scaling, so the canvas holds the picture itself
//  - the RGBA buffer is kept and re-made only when the picture's size changes
//  - no picture: the canvas has no pixels and the form's background shows
//  - to assistive technology a picture with the page's name for it, saying whether it is
//    animating (web_image.js)
// Left out:
//  - no smoothing and no other scaling than pixel repetition, whatever the factor
//  - no focus, no mouse and no keys of its own: the image is only drawn
#include <cstddef>
#include <vector>

#include "web_backend.h"

namespace web_backend {
namespace {

class Image : public ControlOf<native::ImagePeer>, public Paintable {
 public:
  Image(int form, const std::string& name) : ControlOf(form, Kind::Image, name) {}
  ~Image() override { CancelPaint(*this); }

  void SetPicture(const native::Bitmap* picture, bool stretch) override {
    picture_ = picture;
    stretch_ = stretch;
    SchedulePaint(*this);
  }

  void Paint() override {
    if (!picture_ || picture_->Width() <= 0 || picture_->Height() <= 0) {
      web_image_show(handle_, nullptr, 0, 0, stretch_);
      return;
    }
    const int width = picture_->Width(), height = picture_->Height();
    rgba_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* out = rgba_.data();
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* bgr =
          picture_->Bits() + static_cast<std::ptrdiff_t>(y) * picture_->Stride();
      for (int x = 0; x < width; ++x, bgr += 3, out += 4) {
        out[0] = bgr[2];
        out[1] = bgr[1];
        out[2] = bgr[0];
        out[3] = 0xFF;
      }
    }
    web_image_show(handle_, rgba_.data(), width, height, stretch_);
  }

 private:
  const native::Bitmap* picture_ = nullptr;
  bool stretch_ = false;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace

std::unique_ptr<native::ImagePeer> MakeImage(int form, const std::string& name) {
  return std::make_unique<Image>(form, name);
}

}  // namespace web_backend
