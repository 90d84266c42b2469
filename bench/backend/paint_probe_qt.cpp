// The paint probe on Qt: an event filter on the image's widget, found among the children of the
// top-level windows by the bounds the layout gave it.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QRect>
#include <QWidget>
#include <stdexcept>
#include <utility>

#include "paint_probe.h"

namespace {

class PaintFilter : public QObject {
 public:
  explicit PaintFilter(std::function<void()> onPaint) : onPaint_(std::move(onPaint)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) onPaint_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onPaint_;
};

}  // namespace

namespace probe {

void WatchPaints(const TImage& image, std::function<void()> onPaint) {
  const TBounds& b = image.Bounds();
  const QRect bounds(b.left, b.top, b.width, b.height);
  QWidget* found = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (child->geometry() == bounds && !qobject_cast<QAbstractButton*>(child)) found = child;
  if (!found) throw std::runtime_error("no widget with the image's bounds");
  // Lives as long as the widget, which the form deletes.
  found->installEventFilter(new PaintFilter(std::move(onPaint)));
}

const char* Backend() { return "Qt " QT_VERSION_STR; }

}  // namespace probe
