// The image area: a widget of our own that paints the layer's bitmap.
//  [x] SetPicture only records the bitmap and schedules a repaint; painting happens later, when the
//      event loop delivers the paint event
//  [x] stretched: scaled to the widget by pixel repetition (nearest neighbour), done here rather
//      than by QPainter so that no smoothing can creep in; the scaling goes straight to device
//      pixels, so at a device-pixel ratio of 2 each frame pixel is a crisp 4 x 4 block
//  [x] a new frame repaints the image area alone: a stretched picture covers the widget, so the
//      form's background under it is not painted first
//  [x] the device-resolution image is kept and re-made only when its size changes, and re-scaled
//      only when the picture changed: a paint per frame allocates nothing, and an expose of the
//      same picture is a plain copy
//  [x] no picture: nothing painted, the form's background shows
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <vector>

#include "qt_backend.h"

namespace qtbackend {
namespace {

class ImageWidget : public QWidget {
 public:
  using QWidget::QWidget;

  void SetPicture(const native::Bitmap* picture, bool stretch) {
    picture_ = picture;
    stretch_ = stretch;
    scaledIsCurrent_ = false;
    // Only a picture that fills the widget may skip the background under it.
    setAttribute(Qt::WA_OpaquePaintEvent,
                 picture && stretch && picture->Width() > 0 && picture->Height() > 0);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!picture_ || picture_->Width() <= 0 || picture_->Height() <= 0) return;
    const qreal ratio = devicePixelRatioF();
    const int logicalWidth = stretch_ ? width() : picture_->Width();
    const int logicalHeight = stretch_ ? height() : picture_->Height();
    const int deviceWidth = static_cast<int>(std::lround(logicalWidth * ratio));
    const int deviceHeight = static_cast<int>(std::lround(logicalHeight * ratio));
    if (deviceWidth <= 0 || deviceHeight <= 0) return;

    if (scaled_.width() != deviceWidth || scaled_.height() != deviceHeight ||
        scaledSourceWidth_ != picture_->Width()) {
      Reshape(deviceWidth, deviceHeight, picture_->Width());
      scaledIsCurrent_ = false;
    }
    if (scaled_.isNull()) return;  // out of memory: the next frame tries again
    if (!scaledIsCurrent_) Scale(*picture_);
    scaledIsCurrent_ = true;
    // One image pixel per device pixel: drawn at this ratio, the painter copies instead of scaling.
    scaled_.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), scaled_);
  }

 private:
  void Reshape(int deviceWidth, int deviceHeight, int sourceWidth) {
    scaled_ = QImage(deviceWidth, deviceHeight, QImage::Format_RGB32);
    scaledSourceWidth_ = scaled_.isNull() ? 0 : sourceWidth;
    sourceColumn_.resize(static_cast<std::size_t>(deviceWidth));
    for (int x = 0; x < deviceWidth; ++x)
      sourceColumn_[static_cast<std::size_t>(x)] =
          static_cast<int>(static_cast<long long>(x) * sourceWidth / deviceWidth);
    sourceRow_.resize(static_cast<std::size_t>(sourceWidth));
  }

  // Device pixel (x, y) is source pixel (x * w / W, y * h / H): every source pixel becomes a
  // plain block. Each source row is spread across one device row; the device rows that show the
  // same source row are copies of the first.
  void Scale(const native::Bitmap& picture) {
    const int deviceWidth = scaled_.width(), deviceHeight = scaled_.height();
    const int sourceHeight = picture.Height();
    const auto rowBytes = static_cast<std::size_t>(deviceWidth) * sizeof(QRgb);
    int previousY = -1;
    for (int y = 0; y < deviceHeight; ++y) {
      const int sourceY = static_cast<int>(static_cast<long long>(y) * sourceHeight / deviceHeight);
      auto* out = reinterpret_cast<QRgb*>(scaled_.scanLine(y));
      if (sourceY == previousY) {
        std::memcpy(out, scaled_.constScanLine(y - 1), rowBytes);
        continue;
      }
      previousY = sourceY;
      SpreadRow(picture.Bits() + static_cast<std::ptrdiff_t>(sourceY) * picture.Stride(), out);
    }
  }

  void SpreadRow(const std::uint8_t* bgr, QRgb* out) {
    // The usual factors (1x and 2x stretched, at ratios 1 and 2) write each source pixel's block
    // row directly; any other width goes through the column table.
    switch (scaledSourceWidth_ ? scaled_.width() / scaledSourceWidth_ : 0) {
      case 1:
        if (scaled_.width() == scaledSourceWidth_) return Repeat<1>(bgr, out);
        break;
      case 2:
        if (scaled_.width() == 2 * scaledSourceWidth_) return Repeat<2>(bgr, out);
        break;
      case 4:
        if (scaled_.width() == 4 * scaledSourceWidth_) return Repeat<4>(bgr, out);
        break;
      default:
        break;
    }
    for (int x = 0; x < scaledSourceWidth_; ++x)
      sourceRow_[static_cast<std::size_t>(x)] = qRgb(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]);
    for (const int column : sourceColumn_) *out++ = sourceRow_[static_cast<std::size_t>(column)];
  }

  template <int Factor>
  void Repeat(const std::uint8_t* bgr, QRgb* out) const {
    for (int x = 0; x < scaledSourceWidth_; ++x, bgr += 3) {
      const QRgb pixel = qRgb(bgr[2], bgr[1], bgr[0]);
      for (int i = 0; i < Factor; ++i) *out++ = pixel;
    }
  }

  const native::Bitmap* picture_ = nullptr;
  bool stretch_ = false;
  // The picture at device resolution, and what it was made for.
  QImage scaled_;
  int scaledSourceWidth_ = 0;
  bool scaledIsCurrent_ = false;
  std::vector<int> sourceColumn_;
  std::vector<QRgb> sourceRow_;
};

class Image : public ControlOf<native::ImagePeer, ImageWidget> {
 public:
  explicit Image(QWidget& form) : ControlOf(new ImageWidget(&form)) {
    // Not a tab stop: Tab walks the buttons and boxes only.
    widget_->setFocusPolicy(Qt::NoFocus);
  }
  void SetPicture(const native::Bitmap* picture, bool stretch) override {
    widget_->SetPicture(picture, stretch);
  }
};

}  // namespace

std::unique_ptr<native::ImagePeer> MakeImage(QWidget& form) {
  return std::make_unique<Image>(form);
}

}  // namespace qtbackend
