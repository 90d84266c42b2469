// What the Qt backend's files share: how the layer's colours and fonts become Qt's, and the one
// QApplication of the program.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "native.h"
#include "types.h"

namespace qt_backend {

// A plain colour as it is, a system colour from the application's palette.
QColor ToQColor(TColor color);
QFont ToQFont(const TFontSpec& font);
// Font and text colour of one widget, as the layout gives them.
void ApplyFont(QWidget& widget, const TFontSpec& font);

// Every peer of a control is one Qt widget, a child of its form's window.
class WidgetPeer {
 public:
  virtual QWidget* Widget() const = 0;

 protected:
  ~WidgetPeer() = default;
};

template <class Peer, class W>
class ControlOf : public Peer, public WidgetPeer {
 public:
  explicit ControlOf(W* widget) : widget_(widget) {}
  // The form's window deletes its children when it goes first; the pointer then reads null.
  ~ControlOf() override { delete widget_.data(); }
  void SetBounds(const TBounds& b) override {
    widget_->setGeometry(b.left, b.top, b.width, b.height);
  }
  void SetFont(const TFontSpec& font) override { ApplyFont(*widget_, font); }
  QWidget* Widget() const override { return widget_.data(); }

 protected:
  QPointer<W> widget_;
};

std::unique_ptr<native::ButtonPeer> MakeButton(QWidget& form, native::ControlEvents& events);
std::unique_ptr<native::CheckBoxPeer> MakeCheckBox(QWidget& form, native::ControlEvents& events);
std::unique_ptr<native::ImagePeer> MakeImage(QWidget& form);

}  // namespace qt_backend
