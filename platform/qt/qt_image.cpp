// The image area: a widget of our own that paints the layer's bitmap.
//  [x] SetPicture only records the bitmap and schedules a repaint; painting happens later, when the
//      event loop delivers the paint event
//  [x] stretched: scaled to the widget by pixel repetition (nearest neighbour), done here rather
//      than by QPainter so that no smoothing can creep in; the scaling goes straight to device
//      pixels, so at a device-pixel ratio of 2 each frame pixel is a crisp 4 x 4 block
//  [x] no picture: nothing painted, the form's background shows
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>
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

    const int sourceWidth = picture_->Width(), sourceHeight = picture_->Height();
    std::vector<int> sourceColumn(static_cast<std::size_t>(deviceWidth));
    for (int x = 0; x < deviceWidth; ++x)
      sourceColumn[static_cast<std::size_t>(x)] =
          static_cast<int>(static_cast<long long>(x) * sourceWidth / deviceWidth);

    QImage scaled(deviceWidth, deviceHeight, QImage::Format_RGB32);
    for (int y = 0; y < deviceHeight; ++y) {
      const int sourceY = static_cast<int>(static_cast<long long>(y) * sourceHeight / deviceHeight);
      const std::uint8_t* row =
          picture_->Bits() + static_cast<std::ptrdiff_t>(sourceY) * picture_->Stride();
      auto* out = reinterpret_cast<QRgb*>(scaled.scanLine(y));
      for (int x = 0; x < deviceWidth; ++x) {
        const std::uint8_t* bgr = row + 3 * sourceColumn[static_cast<std::size_t>(x)];
        out[x] = qRgb(bgr[2], bgr[1], bgr[0]);
      }
    }
    // One image pixel per device pixel: drawn at this ratio, the painter copies instead of scaling.
    scaled.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), scaled);
  }

 private:
  const native::Bitmap* picture_ = nullptr;
  bool stretch_ = false;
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
