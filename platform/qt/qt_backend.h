// What the Qt backend's files share: its state (the one QApplication of the program), how the
// layer's colours and fonts become Qt's, the controls' widgets, and what only X11 can say of a
// window.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "native.h"
#include "types.h"

class QApplication;
struct xcb_connection_t;

namespace qt_backend {

// Everything the backend keeps between calls.
struct State {
  // The command line QApplication is made from; it keeps references to it for its whole life.
  int argc = 1;
  char arg0[8] = "quorvel";
  char* argv[2] = {arg0, nullptr};
  // Made by Initialize and deleted by Finalize only. Qt itself calls exit() when its display
  // goes away, and the exit handlers must not destroy a QApplication that windows still hang on.
  QApplication* app = nullptr;
  // Qt's messages while the QApplication is being made (see StartupMessageHandler).
  std::string startupMessages;
};
inline State state;

// A plain colour as it is, a system colour from the application's palette.
QColor ToQColor(TColor color);
QFont ToQFont(const TFontSpec& font);
// Font and text colour of one widget, as the layout gives them.
void ApplyFont(QWidget& widget, const TFontSpec& font);

// Returns once a top-level window may be destroyed without racing Qt's Wayland frame thread;
// at once anywhere else.
void LetFrameCallbacksEnd(QWidget& window);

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

// ---- What only X11 can say of a window (qt_x11.cpp)

// The atom the Motif hints are written under, asked for when the form is made and read when it
// is first needed, by then long answered: waiting for the X server's answer before the window
// is mapped delayed the first picture by 2-3 ms on a busy machine.
class MotifHintsAtom {
 public:
  MotifHintsAtom();
  ~MotifHintsAtom();
  MotifHintsAtom(const MotifHintsAtom&) = delete;
  MotifHintsAtom& operator=(const MotifHintsAtom&) = delete;

  // 0 (XCB_ATOM_NONE) where there is no X11 connection or no answer.
  std::uint32_t Get();

 private:
  xcb_connection_t* connection_;
  unsigned int sequence_ = 0;
  bool answered_ = false;
  std::uint32_t atom_ = 0;
};

// A window manager learns from the Motif hints which functions a window offers. Qt always offers
// resizing there, and a fixed minimum and maximum size is its only way to refuse it, which also
// refuses maximising. These hints offer moving, minimising, maximising and closing, and no
// resizing; the size hints then give only the minimum. Returns false where that cannot be said
// (not on X11), so the caller fixes the size instead.
bool OfferMaximizeButNotResize(QWidget& window, MotifHintsAtom& motifHints);

// What the window manager lets the user do with a window, watched for as long as this lives.
class WindowManagerWatch {
 public:
  // What an event means for the window: what it is offered may have changed, or another window
  // manager has taken the screen.
  enum class Change { kActions, kManager };
  virtual ~WindowManagerWatch() = default;
  // Whether the window manager offers the user a resize of the window while it is neither
  // maximised nor full screen.
  virtual bool OffersResizeOfNormalWindow() const = 0;
};
// Null where the window is not on X11. The window must have its native window.
std::unique_ptr<WindowManagerWatch> WatchWindowManager(
    QWidget& window, std::function<void(WindowManagerWatch::Change)> changed);

}  // namespace qt_backend
