// The form: a top-level QWidget whose children are the controls' widgets.
// Implemented:
//  - caption and client size; a single frame: on X11 it cannot be dragged to another size but
//    can be maximised where the window manager allows that without allowing a resize, the
//    controls keeping their places; where the window manager would allow a resize, and on
//    Wayland, where Qt's own decorations let the user drag any other window to another size, a
//    fixed size; the window manager places the window
//  - colour and font; a Qt widget is always painted through a back buffer, so double buffering
//    needs nothing more (the interface's default)
//  - keys: every character goes to the layer before the focused control sees it, so Esc works
//    whichever control has the focus; a swallowed key never reaches the control
//  - Tab and Shift+Tab follow the layout's tab order; the first control has the focus at first
//  - a close request (window manager, WM_DELETE_WINDOW) is reported and the window stays
//  - to assistive technology a window (AT-SPI's frame) named by its caption
// Left out:
//  - no taskbar arrangement: every top-level window has its own entry on a Linux desktop
//  - no other frame or placement: the layout reader refuses any but the program's own
//  - no menu bar and no icon of the form's own: the application's icon shows
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "qt_backend.h"

namespace qt_backend {
namespace {

// The character a key press types, as the layer's key events carry it. Tab and Shift+Tab move the
// focus instead and type nothing.
bool TypedCharacter(const QKeyEvent& key, char& typed) {
  switch (key.key()) {
    case Qt::Key_Escape:
      typed = 27;
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      typed = 13;
      return true;
    case Qt::Key_Backspace:
      typed = 8;
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return false;
    default:
      break;
  }
  const QString text = key.text();
  if (text.size() != 1) return false;
  const char16_t c = text.at(0).unicode();
  if (c == 0 || c >= 128) return false;
  typed = static_cast<char>(c);
  return true;
}

class FormWindow : public QWidget {
 public:
  explicit FormWindow(native::FormEvents& events) : events_(events) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    events_.NativeCloseRequest();
  }

  // Watches the form and each of its controls.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    // A key the focused control ignores travels on to its parent, the form; the layer heard it
    // already when the control got it.
    QWidget* first = QApplication::focusWidget();
    if (!first || first->window() != this) first = this;
    if (watched != first) return false;
    char typed = 0;
    if (!TypedCharacter(*static_cast<QKeyEvent*>(event), typed)) return false;
    return !events_.NativeKeyPress(typed);
  }

 private:
  native::FormEvents& events_;
};

// Qt makes a plain client area of a top-level widget of its own; a reader wants the window.
QAccessibleInterface* WindowAccessible(const QString&, QObject* object) {
  auto* window = dynamic_cast<FormWindow*>(object);
  return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

class Form : public native::FormPeer {
 public:
  explicit Form(native::FormEvents& events) : window_(new FormWindow(events)) {
    static const bool installed = (QAccessible::installFactory(WindowAccessible), true);
    (void)installed;
    window_->installEventFilter(window_);
    window_->setAutoFillBackground(true);
    ApplyBorder();
  }
  ~Form() override {
    watch_.reset();
    LetFrameCallbacksEnd(*window_);
    delete window_;
  }

  void SetCaption(const std::string& caption) override {
    window_->setWindowTitle(QString::fromStdString(caption));
  }
  void SetClientSize(int width, int height) override {
    width_ = width;
    height_ = height;
    ApplyBorder();
  }
  void SetColor(TColor color) override {
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    window_->setPalette(palette);
  }
  void SetFont(const TFontSpec& font) override { ApplyFont(*window_, font); }

  void SetTabOrder(const std::vector<native::ControlPeer*>& controls) override {
    tabOrder_.clear();
    for (native::ControlPeer* control : controls)
      if (auto* peer = dynamic_cast<WidgetPeer*>(control); peer && peer->Widget())
        tabOrder_.push_back(peer->Widget());
    for (std::size_t i = 1; i < tabOrder_.size(); ++i)
      QWidget::setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
  }

  void Show() override {
    ApplyBorder(true);
    window_->show();
    // Its round trips to the X server come after the map request, not before the window shows;
    // Qt hands on no event before the event loop runs again, so the watch misses none.
    WatchWindowManager();
    if (!tabOrder_.empty() && !window_->focusWidget())
      tabOrder_.front()->setFocus(Qt::TabFocusReason);
    window_->activateWindow();
  }

  // Nothing on a Qt desktop shows a control's name.
  std::unique_ptr<native::ButtonPeer> CreateButton(const std::string&,
                                                   native::ControlEvents& events) override {
    return Watched(MakeButton(*window_, events));
  }
  std::unique_ptr<native::CheckBoxPeer> CreateCheckBox(const std::string&,
                                                       native::ControlEvents& events) override {
    return Watched(MakeCheckBox(*window_, events));
  }
  std::unique_ptr<native::ImagePeer> CreateImage(const std::string&) override {
    return Watched(MakeImage(*window_));
  }

 private:
  template <class Peer>
  std::unique_ptr<Peer> Watched(std::unique_ptr<Peer> peer) {
    if (auto* w = dynamic_cast<WidgetPeer*>(peer.get()); w && w->Widget())
      w->Widget()->installEventFilter(window_);
    return peer;
  }

  // The window's flags and size go together: a fixed frame is one whose minimum and maximum size
  // are its size, which is how a window manager learns that it must not be resized. The single
  // frame is fixed that way only where nothing else can say it, or where the window manager would
  // let the user resize it otherwise; before the window is shown (when it has no native window
  // yet) it is fixed for now.
  void ApplyBorder(bool showing = false) {
    const Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                  Qt::WindowCloseButtonHint;
    if (window_->windowFlags() != flags) window_->setWindowFlags(flags);
    // Qt writes its own Motif hints whenever it makes the native window or changes its flags.
    const bool native = showing || window_->testAttribute(Qt::WA_WState_Created);
    if (native && !fixedForWindowManager_ && OfferMaximizeButNotResize(*window_, motifHints_)) {
      window_->setMinimumSize(QSize(width_, height_));
      window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      if (!window_->isMaximized() && !window_->isFullScreen()) window_->resize(width_, height_);
    } else {
      window_->setFixedSize(width_, height_);
    }
  }

  void WatchWindowManager() {
    if (watch_) return;
    watch_ = qt_backend::WatchWindowManager(
        *window_, [this](WindowManagerWatch::Change change) { WindowManagerChanged(change); });
  }

  // Fixing the size takes the resize, and with it the maximise, off what the window manager
  // offers; so once fixed the size stays fixed for as long as that window manager runs, or the
  // two would take turns. A new one is first given the window as it was meant, and decides anew.
  void WindowManagerChanged(WindowManagerWatch::Change change) {
    if (change == WindowManagerWatch::Change::kManager) {
      if (!fixedForWindowManager_) return;
      fixedForWindowManager_ = false;
      ApplyBorder();
    } else if (!fixedForWindowManager_ && watch_->OffersResizeOfNormalWindow()) {
      fixedForWindowManager_ = true;
      ApplyBorder();
    }
  }

  FormWindow* window_;
  MotifHintsAtom motifHints_;
  std::unique_ptr<WindowManagerWatch> watch_;
  bool fixedForWindowManager_ = false;
  std::vector<QWidget*> tabOrder_;
  int width_ = 0, height_ = 0;
};

}  // namespace
}  // namespace qt_backend

std::unique_ptr<native::FormPeer> native::CreateForm(FormEvents& events) {
  return std::make_unique<qt_backend::Form>(events);
}
