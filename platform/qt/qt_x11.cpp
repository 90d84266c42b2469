// What only X11 says of a window, on the connection Qt's X11 plugin made.
// Implemented:
//  - Motif hints that offer moving, minimising, maximising and closing, and no resizing; their
//    atom asked for when the form is made, so no round trip waits before the map
//  - what the window manager allows the window (_NET_WM_ALLOWED_ACTIONS) and its state, read
//    again whenever either changes; a new window manager seen as soon as it takes the screen
// Left out:
//  - no EWMH helper library (libxcb-ewmh): nine atoms and two property reads are done here with
//    plain xcb, which the program links already, rather than with one more library to depend on
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qt_backend.h"

// The X11 connection Qt's platform plugin uses, for the one property Qt cannot be asked for and
// for what the window manager says of the window.
#include <xcb/xcb.h>

namespace qt_backend {

namespace {

xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

MotifHintsAtom::MotifHintsAtom() : connection_(X11Connection()) {
  static constexpr char kName[] = "_MOTIF_WM_HINTS";
  if (!connection_) return;
  sequence_ = xcb_intern_atom(connection_, 0, sizeof kName - 1, kName).sequence;
  xcb_flush(connection_);
}

MotifHintsAtom::~MotifHintsAtom() {
  if (connection_ && !answered_) xcb_discard_reply(connection_, sequence_);
}

std::uint32_t MotifHintsAtom::Get() {
  if (connection_ && !answered_) {
    answered_ = true;
    if (xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection_, xcb_intern_atom_cookie_t{sequence_}, nullptr)) {
      atom_ = reply->atom;
      std::free(reply);
    }
  }
  return atom_;
}

bool OfferMaximizeButNotResize(QWidget& window, MotifHintsAtom& motifHints) {
  xcb_connection_t* connection = X11Connection();
  const xcb_atom_t atom = motifHints.Get();
  if (!connection || atom == XCB_ATOM_NONE) return false;
  // flags (functions, decorations), functions, decorations, input mode, status
  enum : std::uint32_t { kFunctions = 1, kDecorations = 2 };
  enum : std::uint32_t { kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
  enum : std::uint32_t { kBorder = 2, kTitle = 8, kMenu = 16, kMinimizeButton = 32 };
  enum : std::uint32_t { kMaximizeButton = 64 };
  const std::uint32_t hints[5] = {kFunctions | kDecorations, kMove | kMinimize | kMaximize | kClose,
                                  kBorder | kTitle | kMenu | kMinimizeButton | kMaximizeButton, 0,
                                  0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      atom, atom, 32, 5, hints);
  xcb_flush(connection);
  return true;
}

namespace {

// What the window manager lets the user do with the window, and who the window manager is. A
// window manager may ignore the Motif hints that refuse resizing when the size hints allow
// growth; then only a fixed size keeps the frame from being dragged to another size, and that
// refuses maximising too. It says which it does in _NET_WM_ALLOWED_ACTIONS, so that is read, not
// its name.
class X11WindowManagerWatch : public WindowManagerWatch, public QAbstractNativeEventFilter {
 public:
  X11WindowManagerWatch(xcb_connection_t* connection, xcb_window_t window,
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
  bool OffersResizeOfNormalWindow() const override {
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

}  // namespace

std::unique_ptr<WindowManagerWatch> WatchWindowManager(
    QWidget& window, std::function<void(WindowManagerWatch::Change)> changed) {
  xcb_connection_t* connection = X11Connection();
  if (!connection) return nullptr;
  auto watch = std::make_unique<X11WindowManagerWatch>(
      connection, static_cast<xcb_window_t>(window.winId()), std::move(changed));
  qApp->installNativeEventFilter(watch.get());
  return watch;
}

}  // namespace qt_backend
