// The image area: a widget of our own that paints the layer's bitmap.
// Implemented:
//  - SetPicture only records the bitmap and schedules a repaint; painting happens later, when the
//    event loop delivers the paint event
//  - stretched: scaled to the widget by pixel repetition (pixel_repeat.h, as the Win32 image
//    does it), done here rather than by QPainter so that no smoothing can creep in; the scaling
//    goes straight to device pixels, so at a device-pixel ratio of 2 each frame pixel is a crisp
//    4 x 4 block
//  - a new frame repaints the image area alone: a stretched picture covers the widget, so the
//    form's background under it is not painted first
//  - the device-resolution image is kept and re-made only when its size changes, and re-scaled
//    only when the picture changed: a paint per frame allocates nothing, and an expose of the
//    same picture is a plain copy
//  - no picture: nothing painted, the form's background shows
//  - to assistive technology a picture named as every build names it, saying whether it is
//    animating (picture_name.h); the timer runs only during an animation, to see it stop
// Left out:
//  - no smoothing and no other scaling than pixel repetition, whatever the factor
//  - not stretched: no centring and no fit, the picture sits at the top-left corner, cut at the
//    widget's edges
#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdint>

#include "picture_name.h"
#include "pixel_repeat.h"
#include "qt_backend.h"

namespace qt_backend {
namespace {

QAccessibleInterface* PictureAccessible(const QString&, QObject* object);

class ImageWidget : public QWidget {
 public:
  explicit ImageWidget(QWidget* parent) : QWidget(parent) {
    // Before the first name is given: that makes the widget's accessible object.
    static const bool installed = (QAccessible::installFactory(PictureAccessible), true);
    (void)installed;
    clock_.start();
    still_.setSingleShot(true);
    QObject::connect(&still_, &QTimer::timeout, this, [this] {
      if (name_.Check(clock_.elapsed())) Rename();
      Watch();
    });
    Rename();
  }

  void SetPicture(const native::Bitmap* picture, bool stretch) {
    if (name_.Shown(clock_.elapsed())) Rename();
    if (!still_.isActive()) Watch();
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

    if (scaled_.width() != deviceWidth || scaled_.height() != deviceHeight) {
      scaled_ = QImage(deviceWidth, deviceHeight, QImage::Format_RGB32);
      scaledIsCurrent_ = false;
    }
    if (scaled_.isNull()) return;  // out of memory: the next frame tries again
    if (!scaledIsCurrent_) {
      repeat_.Plan(picture_->Width(), picture_->Height(), deviceWidth, deviceHeight);
      repeat_.Draw(picture_->Bits(), picture_->Stride(),
                   reinterpret_cast<std::uint32_t*>(scaled_.bits()), scaled_.bytesPerLine() / 4, 0,
                   0, deviceWidth, deviceHeight, 0xFF000000u);
    }
    scaledIsCurrent_ = true;
    // One image pixel per device pixel: drawn at this ratio, the painter copies instead of scaling.
    scaled_.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), scaled_);
  }

 private:
  void Rename() { setAccessibleName(QString::fromStdString(name_.Text())); }
  // The timer for the end of an animation, when one is running.
  void Watch() {
    const int due = name_.Due(clock_.elapsed());
    if (due >= 0) still_.start(due);
  }

  const native::Bitmap* picture_ = nullptr;
  bool stretch_ = false;
  PictureName name_;
  QElapsedTimer clock_;
  QTimer still_;
  // The picture at device resolution, and whether it shows the current picture.
  QImage scaled_;
  bool scaledIsCurrent_ = false;
  PixelRepeat repeat_;
};

// A picture (AT-SPI's image), not the plain client area Qt makes of a widget of its own.
QAccessibleInterface* PictureAccessible(const QString&, QObject* object) {
  auto* image = dynamic_cast<ImageWidget*>(object);
  return image ? new QAccessibleWidget(image, QAccessible::Graphic) : nullptr;
}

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

}  // namespace qt_backend
