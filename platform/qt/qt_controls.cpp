// Push button and check box peers on real Qt controls.
// Implemented:
//  - QPushButton: a click, or Space while it has the focus, reports NativeClick once
//  - QCheckBox: the layer owns the checked state. A click or Space leaves the box as it is and
//    reports NativeClick once; the layer then sets the state, and setting it never reports back
// Left out:
//  - a check box has two states, no third (grey) one
//  - no control is ever disabled or hidden: the layer has no such property
#include <QCheckBox>
#include <QPushButton>
#include <QString>
#include <algorithm>

#include "qt_backend.h"

namespace qt_backend {
namespace {

class Button : public ControlOf<native::ButtonPeer, QPushButton> {
 public:
  Button(QWidget& form, native::ControlEvents& events) : ControlOf(new QPushButton(&form)) {
    QObject::connect(widget_.data(), &QAbstractButton::clicked,
                     [&events] { events.NativeClick(); });
  }
  void SetCaption(const std::string& caption) override {
    widget_->setText(QString::fromStdString(caption));
  }
};

// A box whose own click does not toggle it. QAbstractButton changes the state through this hook
// before it emits clicked(); with the hook empty there is nothing to revert, and toggled() is not
// emitted either. clicked() comes only from the user, never from setChecked().
class LayerOwnedCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void nextCheckState() override {}
};

class CheckBox : public ControlOf<native::CheckBoxPeer, LayerOwnedCheckBox> {
 public:
  CheckBox(QWidget& form, native::ControlEvents& events)
      : ControlOf(new LayerOwnedCheckBox(&form)) {
    QObject::connect(widget_.data(), &QAbstractButton::clicked,
                     [&events] { events.NativeClick(); });
  }
  void SetBounds(const TBounds& bounds) override {
    bounds_ = bounds;
    Fit();
  }
  void SetFont(const TFontSpec& font) override {
    ControlOf::SetFont(font);
    Fit();
  }
  void SetCaption(const std::string& caption) override {
    widget_->setText(QString::fromStdString(caption));
    Fit();
  }
  void SetChecked(bool checked) override { widget_->setChecked(checked); }

 private:
  // The layout's width was measured with the designer's font and its indicator. Where the face
  // that stands in for it, or the style's indicator, is wider, the box grows to the right, up to
  // the form's edge, so its caption stays whole.
  void Fit() {
    int width = std::max(bounds_.width, widget_->sizeHint().width());
    if (const QWidget* form = widget_->parentWidget(); form && form->width() > bounds_.left)
      width = std::min(width, std::max(bounds_.width, form->width() - bounds_.left));
    widget_->setGeometry(bounds_.left, bounds_.top, width, bounds_.height);
  }

  TBounds bounds_;
};

}  // namespace

std::unique_ptr<native::ButtonPeer> MakeButton(QWidget& form, native::ControlEvents& events) {
  return std::make_unique<Button>(form, events);
}

std::unique_ptr<native::CheckBoxPeer> MakeCheckBox(QWidget& form, native::ControlEvents& events) {
  return std::make_unique<CheckBox>(form, events);
}

}  // namespace qt_backend
