// The application on Qt 6 Widgets.
// Implemented:
//  - one QApplication, made from a command line of our own: the program takes no options, and
//    none of Qt's (-platform, -style, ...) can reach it
//  - no display: a clear error that says how to use Xvfb, instead of Qt's abort
//  - the display going away: Qt says so and calls exit(1), which destroys nothing of ours; a
//    connection the server stops reading is the same, not a silent SIGPIPE
//  - a display of 256 colours or fewer: a clear error at start-up
//  - ProcessMessages / HandleMessage / WakeUp on Qt's event loop; Sleep blocks the thread
//  - the program's icon on every window; the error box is QMessageBox::critical
//  - colours and fonts of the layout in Qt's terms
//  - on Wayland, a round trip before the QApplication goes, so Qt's event threads end at exit,
//    and a window goes only once Qt's thread has done with its last frame callback
// Left out:
//  - no request to end from the window system: a Linux desktop ends a program by closing its
//    window, which is the form's close request
#include <sys/prctl.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "native.h"
#include "qt_backend.h"

// The X11 and Wayland connections Qt's platform plugins use, for a round trip.
#include <wayland-client.h>
#include <xcb/xcb.h>
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
// Before 6.5 Qt tells its Wayland connection only through the platform plugin's own interface.
#include <qpa/qplatformnativeinterface.h>
#endif

namespace {

using qt_backend::state;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ProgramPath() {
  std::error_code ignored;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ignored);
  return path.empty() ? std::string("quorvel") : path.string();
}

std::string XvfbHint() {
  return "On a machine without a screen, run it on a virtual X server (packages xvfb and xauth):\n"
         "  xvfb-run -a " +
         ProgramPath();
}

// Qt ends the process with abort() when its platform plugin cannot start (a DISPLAY that nobody
// serves, say). While the QApplication is being made, its messages are kept and a fatal one is
// turned into our own short report and exit status 1.

void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    state.startupMessages += "  " + message.toStdString() + "\n";
    return;
  }
  std::string report = "error: Quorvel could not open its display (DISPLAY=\"" + Env("DISPLAY") +
                       "\", WAYLAND_DISPLAY=\"" + Env("WAYLAND_DISPLAY") + "\").\n";
  report +=
      state.startupMessages.empty() ? "  " + message.toStdString() + "\n" : state.startupMessages;
  report += "It needs a running X11 or Wayland display. " + XvfbHint() + "\n";
  std::fputs(report.c_str(), stderr);
  std::_Exit(1);
}

// The window icon, each size made when it is asked for, from the picture built into the program,
// and kept by no one: window systems read the sizes once, when a window is made, and a QIcon of
// seven ready pixmaps held them (about 360 kB, with the decoded picture) for the program's life.
// The picture is decoded once for all the sizes asked for together, and let go when the event
// loop next runs. Pixel repetition keeps every size a crisp checkerboard.
class IconEngine : public QIconEngine {
 public:
  explicit IconEngine(std::string_view png) : png_(png) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    const QImage& picture = Decoded(png_);
    if (picture.isNull()) return {};
    return QPixmap::fromImage(picture.size() == size ? picture
                                                     : picture.scaled(size, Qt::IgnoreAspectRatio,
                                                                      Qt::FastTransformation));
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
             QIcon::State iconState) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, iconState));
  }
  // Window managers and task bars pick the size they show from these.
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) sizes.append(QSize(size, size));
    return sizes;
  }
  QIconEngine* clone() const override { return new IconEngine(png_); }

 private:
  static const QImage& Decoded(std::string_view png) {
    static QImage decoded;
    if (decoded.isNull() && decoded.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                                 static_cast<int>(png.size()), "PNG"))
      QTimer::singleShot(0, QApplication::instance(), [] { decoded = QImage(); });
    return decoded;
  }

  std::string_view png_;  // the executable's own data, there for the program's life
};

void LoadIcon() {
  std::string_view png;
  if (native::FindResource("MAINICON", png))
    QApplication::setWindowIcon(QIcon(new IconEngine(png)));
}

// Returns once the X server has carried out every request sent so far, the first picture's
// included. The server draws a picture only when it gets the CPU, and the kernel lets the client
// that woke it run on first: a burst of work right after the first paint kept that picture from
// the screen for about 5 ms on a busy machine, while a program that waits shows it at once.
void WaitForDisplay() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

wl_display* WaylandDisplay() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  auto* wayland = qGuiApp->nativeInterface<QNativeInterface::QWaylandApplication>();
  return wayland ? wayland->display() : nullptr;
#else
  QPlatformNativeInterface* plugin = QGuiApplication::platformNativeInterface();
  return plugin ? static_cast<wl_display*>(plugin->nativeResourceForIntegration("wl_display"))
                : nullptr;
#endif
}

// Qt's Wayland plugin reads the connection on two threads of its own. The first reads only once
// this thread has handed it a read (libwayland's wl_display_prepare_read), which the event loop
// does whenever it runs, and libwayland lets a read go ahead only when every read handed out has
// been taken up. At exit the QApplication tells that thread to stop, and one told so before it
// woke for a read handed to it just before ends with that read still counted: the other thread's
// next read waits for it for ever, and so does the QApplication's destructor, which waits for that
// thread. On a busy machine, where threads wake late, that was a third to a half of the exits on
// Qt 6.4 and 6.8 alike. A round trip from this thread ends with a read that every read handed out
// took part in, and nothing after it runs the event loop to hand out another.
void SettleWaylandReads() {
  if (wl_display* display = WaylandDisplay()) wl_display_roundtrip(display);
}

// Catches the update requests of a window that is about to go, so that none paints it again.
class UpdateCatcher : public QObject {
 public:
  bool caught = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::UpdateRequest) return false;
    caught = true;
    return true;
  }
};

// Gives the application its icon once its first window is on screen, not before: making the sizes
// and handing them to the X server took about a fifth of the time from start to the first window.
// Window managers take the icon as a change to a shown window.
class IconOnFirstExpose : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Expose) {
      QApplication::instance()->removeEventFilter(this);
      // After this expose is painted and on the screen, so the first picture does not wait for
      // the icon either.
      QTimer::singleShot(0, QApplication::instance(), [] {
        WaitForDisplay();
        LoadIcon();
      });
      deleteLater();
    }
    return false;
  }
};

}  // namespace

namespace qt_backend {

QColor ToQColor(TColor color) {
  if (IsSystemColor(color)) {
    const QPalette palette = QApplication::palette();
    if (color == clBtnFace) return palette.color(QPalette::Button);
    if (color == clWindowText) return palette.color(QPalette::WindowText);
    return palette.color(QPalette::Window);
  }
  const auto c = static_cast<std::uint32_t>(color);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                static_cast<int>(c >> 16 & 0xFF));
}

QFont ToQFont(const TFontSpec& wanted) {
  // Qt asks fontconfig, which stands in a similar face where the named one is missing.
  QFont font(QString::fromStdString(wanted.name));
  // A negative height is the character height in pixels at 96 dpi, which is Qt's pixel size; a
  // positive one is the cell height, about a fifth more.
  const int pixels = wanted.height < 0 ? -wanted.height : (wanted.height * 5 + 3) / 6;
  if (pixels > 0) font.setPixelSize(pixels);
  return font;
}

// Qt's Wayland plugin (6.4) handles a window's frame callback on a thread of its own, which
// destroys the callback and then takes the window's lock, while destroying the window on this
// thread destroys the same callback again, unlocked: a callback whose "done" came just as the
// window went was destroyed twice (libwayland's "proxy->refcount > 0" abort), or the thread used
// the window after it was gone: 1 exit in about 2,000 under load, right after a run's last
// frame. So the window goes only once no callback of it is in flight: an update request is
// delivered only once the frame callback has been handled, unless an earlier one was still on its
// way; the second is proof. Only Qt's posted calls are run meanwhile, so neither input nor a close
// request reaches a form that is going, and the caught requests paint nothing, so no frame asks
// for another callback. The request after them takes the window's lock, which the callback's
// thread holds until it has done with the window. A window the compositor stops drawing (hidden,
// or on another workspace) gets no callback, and is not waited for longer than a second.
void LetFrameCallbacksEnd(QWidget& window) {
  wl_display* display = WaylandDisplay();
  QWindow* handle = window.windowHandle();
  if (!display || !handle || !handle->isExposed()) return;
  // The last frame's request for a callback may still be in the program.
  wl_display_flush(display);
  UpdateCatcher catcher;
  handle->installEventFilter(&catcher);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (int round = 0; round < 2; ++round) {
    catcher.caught = false;
    handle->requestUpdate();
    while (!catcher.caught && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
      if (!catcher.caught) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  handle->requestUpdate();
  handle->removeEventFilter(&catcher);
}

void ApplyFont(QWidget& widget, const TFontSpec& font) {
  widget.setFont(ToQFont(font));
  QPalette palette = widget.palette();
  const QColor text = ToQColor(font.color);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  widget.setPalette(palette);
}

}  // namespace qt_backend

namespace native {

void Initialize(ApplicationEvents&) {
  if (Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty() && Env("QT_QPA_PLATFORM").empty())
    throw std::runtime_error(
        "Quorvel needs a graphical display, and there is none: neither DISPLAY nor "
        "WAYLAND_DISPLAY is set.\n" +
        XvfbHint());
  // The X connection is written with writev, which raises SIGPIPE once the server has stopped
  // reading it (a connection half closed, or a server dying between xcb's poll and its write):
  // the program would end with no word said. Ignored, the write fails, and Qt reports the broken
  // connection as for a server that has gone.
  std::signal(SIGPIPE, SIG_IGN);
  state.startupMessages.clear();
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  state.app = new QApplication(state.argc, state.argv);
  qInstallMessageHandler(previous);
  // Qt draws nothing usable on a display of 256 colours or fewer: a black window and a stream
  // of painter warnings. Better to say so and end.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (const int depth = screen ? screen->depth() : 0; screen && depth <= 8) {
    Finalize();
    throw std::runtime_error("Quorvel needs a display of more than 256 colours, and this one has " +
                             std::to_string(1 << depth) + " (" + std::to_string(depth) +
                             " bits per pixel).");
  }
  // Only the layer ends the program; a window going away is not a reason to.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName("quorvel");
  QApplication::setDesktopFileName("quorvel");
  state.app->installEventFilter(new IconOnFirstExpose(state.app));
  // The kernel lets a sleeping thread wake up to 50 us late by default to batch wake-ups; each
  // frame's 25 ms pause should be 25 ms, so this thread asks for the least slack.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void Finalize() {
  SettleWaylandReads();
  delete state.app;
  state.app = nullptr;
}

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void HandleMessage() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

void WakeUp() {
  if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher())
    dispatcher->wakeUp();
}

void Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ShowError(const std::string& title, const std::string& message) {
  QMessageBox::critical(QApplication::activeWindow(), QString::fromStdString(title),
                        QString::fromStdString(message));
}

}  // namespace native
