// The form: a top-level QWidget whose children are the controls' widgets.
//  [x] caption and client size; a single frame: on X11 it cannot be dragged to another size but
//      can be maximised where the window manager allows that without allowing a resize, the
//      controls keeping their places; where the window manager would allow a resize, and on
//      Wayland, where Qt's own decorations let the user drag any other window to another size, a
//      fixed size; the window manager places the window
//  [x] colour and font; a Qt widget is always painted through a back buffer, so double buffering
//      needs nothing more (the interface's default)
//  [x] keys: every character goes to the layer before the focused control sees it, so Esc works
//      whichever control has the focus; a swallowed key never reaches the control
//  [x] Tab and Shift+Tab follow the layout's tab order; the first control has the focus at first
//  [x] a close request (window manager, WM_DELETE_WINDOW) is reported and the window stays
//  [x] to assistive technology a window (AT-SPI's frame) named by its caption
//  [ ] no taskbar arrangement: every top-level window has its own entry on a Linux desktop
//  [ ] no other frame or placement: the layout reader refuses any but the program's own
//  [ ] no menu bar and no icon of the form's own: the application's icon shows
#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QByteArray>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "qt_backend.h"

// The X11 connection Qt's platform plugin uses, for the one property Qt cannot be asked for and
// for what the window manager says of the window.
#include <xcb/xcb.h>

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

// A window manager learns from the Motif hints which functions a window offers. Qt always offers
// resizing there, and a fixed minimum and maximum size is its only way to refuse it, which also
// refuses maximising. These hints offer moving, minimising, maximising and closing, and no
// resizing; the size hints then give only the minimum. Returns false where that cannot be said
// (not on X11), so the caller fixes the size instead.
bool OfferMaximizeButNotResize(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* connection = x11->connection();
  static constexpr char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
  if (!atom) return false;
  // flags (functions, decorations), functions, decorations, input mode, status
  enum : std::uint32_t { kFunctions = 1, kDecorations = 2 };
  enum : std::uint32_t { kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
  enum : std::uint32_t { kBorder = 2, kTitle = 8, kMenu = 16, kMinimizeButton = 32 };
  enum : std::uint32_t { kMaximizeButton = 64 };
  const std::uint32_t hints[5] = {kFunctions | kDecorations, kMove | kMinimize | kMaximize | kClose,
                                  kBorder | kTitle | kMenu | kMinimizeButton | kMaximizeButton, 0,
                                  0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      atom->atom, atom->atom, 32, 5, hints);
  std::free(atom);
  xcb_flush(connection);
  return true;
}

// What the window manager lets the user do with the window, and who the window manager is. A
// window manager may ignore the Motif hints that refuse resizing when the size hints allow
// growth; then only a fixed size keeps the frame from being dragged to another size, and that
// refuses maximising too. It says which it does in _NET_WM_ALLOWED_ACTIONS, so that is read, not
// its name.
class WindowManagerWatch : public QAbstractNativeEventFilter {
 public:
  // What an event means for the window: what it is offered may have changed, or another window
  // manager has taken the screen.
  enum class Change { kActions, kManager };

  WindowManagerWatch(xcb_connection_t* connection, xcb_window_t window,
                     std::function<void(Change)> changed)
      : connection_(connection), window_(window), changed_(std::move(changed)) {
    root_ = RootOf(window);
    const std::string selection = "WM_S" + std::to_string(ScreenNumber(root_));
    const std::array<const char*, kAtomCount> names = {"_NET_WM_ALLOWED_ACTIONS",
                                                       "_NET_WM_ACTION_RESIZE",
                                                       "_NET_WM_STATE",
                                                       "_NET_WM_STATE_MAXIMIZED_VERT",
                                                       "_NET_WM_STATE_MAXIMIZED_HORZ",
                                                       "_NET_WM_STATE_FULLSCREEN",
                                                       "_NET_SUPPORTING_WM_CHECK",
                                                       "MANAGER",
                                                       selection.c_str()};
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies;
    for (int i = 0; i < kAtomCount; ++i)
      cookies[i] = xcb_intern_atom(connection_, 0,
                                   static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    for (int i = 0; i < kAtomCount; ++i) {
      xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookies[i], nullptr);
      atoms_[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
      std::free(reply);
    }
    // A new window manager announces itself on the root window; Qt listens there already, but
    // what this needs is made sure of without taking away anything Qt asked for.
    if (xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, root_), nullptr)) {
      const std::uint32_t wanted = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
      if ((attributes->your_event_mask & wanted) != wanted) {
        const std::uint32_t mask = attributes->your_event_mask | wanted;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
      }
      std::free(attributes);
    }
    manager_ = CurrentManager();
  }

  // Whether the window manager offers the user a resize of the window while it is neither
  // maximised nor full screen; a maximised window may well be resizable by the window manager's
  // own rules, and its size is the window manager's business then.
  bool OffersResizeOfNormalWindow() const {
    for (xcb_atom_t state : List(window_, atoms_[kState], XCB_ATOM_ATOM))
      if (state == atoms_[kMaximizedVert] || state == atoms_[kMaximizedHorz] ||
          state == atoms_[kFullScreen])
        return false;
    for (xcb_atom_t action : List(window_, atoms_[kAllowedActions], XCB_ATOM_ATOM))
      if (action == atoms_[kActionResize]) return true;
    return false;
  }

  // Only looks: every event goes on to Qt.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto& event = *static_cast<const xcb_generic_event_t*>(message);
    switch (event.response_type & 0x7f) {
      case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window == window_ && (e.atom == atoms_[kAllowedActions] || e.atom == atoms_[kState]))
          changed_(Change::kActions);
        else if (e.window == root_ && e.atom == atoms_[kSupportingWmCheck]) CheckManager();
        break;
      }
      case XCB_CLIENT_MESSAGE: {
        const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (e.window == root_ && e.type == atoms_[kManager] && e.format == 32 &&
            e.data.data32[1] == atoms_[kSelection])
          CheckManager();
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  enum {
    kAllowedActions,
    kActionResize,
    kState,
    kMaximizedVert,
    kMaximizedHorz,
    kFullScreen,
    kSupportingWmCheck,
    kManager,
    kSelection,
    kAtomCount
  };

  // A window manager that takes the screen both claims the WM_Sn selection and puts its own check
  // window on the root; either may come first, and the second one is no new window manager.
  void CheckManager() {
    const xcb_window_t now = CurrentManager();
    if (now == manager_) return;
    manager_ = now;
    changed_(Change::kManager);
  }

  // The window manager's check window: the selection's owner where there is one, so that a new
  // window manager is seen before it has written its check window.
  xcb_window_t CurrentManager() const {
    xcb_window_t owner = XCB_WINDOW_NONE;
    if (xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, atoms_[kSelection]), nullptr)) {
      owner = reply->owner;
      std::free(reply);
    }
    if (owner != XCB_WINDOW_NONE) return owner;
    const std::vector<xcb_atom_t> check = List(root_, atoms_[kSupportingWmCheck], XCB_ATOM_WINDOW);
    return check.empty() ? xcb_window_t{XCB_WINDOW_NONE} : check.front();
  }

  std::vector<std::uint32_t> List(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024), nullptr);
    if (!reply) return values;
    if (reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
  }

  xcb_window_t RootOf(xcb_window_t window) const {
    xcb_window_t root = XCB_WINDOW_NONE;
    if (xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr)) {
      root = reply->root;
      std::free(reply);
    }
    return root;
  }

  int ScreenNumber(xcb_window_t root) const {
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem;
         xcb_screen_next(&it), ++number)
      if (it.data->root == root) return number;
    return 0;
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_window_t manager_ = XCB_WINDOW_NONE;
  std::function<void(Change)> changed_;
  std::array<xcb_atom_t, kAtomCount> atoms_{};
};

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
    WatchWindowManager();
    window_->show();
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
    if (native && !fixedForWindowManager_ && OfferMaximizeButNotResize(*window_)) {
      window_->setMinimumSize(QSize(width_, height_));
      window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      if (!window_->isMaximized() && !window_->isFullScreen()) window_->resize(width_, height_);
    } else {
      window_->setFixedSize(width_, height_);
    }
  }

  void WatchWindowManager() {
    if (watch_) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    watch_ = std::make_unique<WindowManagerWatch>(
        x11->connection(), static_cast<xcb_window_t>(window_->winId()),
        [this](WindowManagerWatch::Change change) { WindowManagerChanged(change); });
    qApp->installNativeEventFilter(watch_.get());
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
