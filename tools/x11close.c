/* x11close: asks a top-level window to close, exactly as a window manager's close button does,
 * so end-to-end tests can exercise the program's real close path on a server without a window
 * manager. It sends the ICCCM ClientMessage WM_PROTOCOLS / WM_DELETE_WINDOW, stamped with a
 * real server time, and only to a window that lists WM_DELETE_WINDOW in its WM_PROTOCOLS.
 *
 *   x11close WINDOW      (decimal or 0x-prefixed id; the display comes from $DISPLAY)
 *
 * Exit status: 0 sent, 2 usage or X error, 3 the window does not take part in WM_DELETE_WINDOW
 * (a window manager would then kill the client; that is not a close request, so we refuse). */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

#include "x11_client_lib.h"

/* The server time of now: ICCCM wants a real timestamp, not CurrentTime, in WM_DELETE_WINDOW.
 * A zero-length append to a property of a window of our own yields a PropertyNotify that
 * carries it. */
static Time ServerTime(Display* display) {
  Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XEvent event;
  Atom name = XInternAtom(display, "X11CLOSE_TIMESTAMP", False);
  XSelectInput(display, probe, PropertyChangeMask);
  XChangeProperty(display, probe, name, XA_STRING, 8, PropModeAppend, NULL, 0);
  XWindowEvent(display, probe, PropertyChangeMask, &event);
  XDestroyWindow(display, probe);
  return event.xproperty.time;
}

int main(int argc, char** argv) {
  Display* display;
  Window window;
  Atom wmProtocols, wmDeleteWindow;
  Atom* protocols = NULL;
  int count = 0, supported = 0, i;
  XEvent event;

  if (argc != 2) {
    fprintf(stderr, "usage: x11close WINDOW\n");
    return 2;
  }
  display = OpenClient("x11close", argv[1], &window);
  if (display == NULL) return 2;

  wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
  wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  if (XGetWMProtocols(display, window, &protocols, &count)) {
    for (i = 0; i < count; ++i) supported |= protocols[i] == wmDeleteWindow;
    XFree(protocols);
  }
  XSync(display, False);
  if (xError) return 2;
  if (!supported) {
    fprintf(stderr, "x11close: window 0x%lx does not list WM_DELETE_WINDOW in WM_PROTOCOLS\n",
            window);
    return 3;
  }

  event.xclient.type = ClientMessage;
  event.xclient.serial = 0;
  event.xclient.send_event = True;
  event.xclient.display = display;
  event.xclient.window = window;
  event.xclient.message_type = wmProtocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)wmDeleteWindow;
  event.xclient.data.l[1] = (long)ServerTime(display);
  event.xclient.data.l[2] = event.xclient.data.l[3] = event.xclient.data.l[4] = 0;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return xError ? 2 : 0;
}
