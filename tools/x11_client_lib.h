/* What the small X11 clients among the tools share: the window named on their command line, the
 * display from $DISPLAY, and X errors reported under the tool's name and remembered. */
#ifndef QUORVEL_TOOLS_X11_CLIENT_LIB_H
#define QUORVEL_TOOLS_X11_CLIENT_LIB_H

#include <X11/Xlib.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

static const char* clientName = "";
static int xError = 0;

static int OnXError(Display* display, XErrorEvent* event) {
  char text[256];
  XGetErrorText(display, event->error_code, text, sizeof text);
  fprintf(stderr, "%s: X error: %s\n", clientName, text);
  xError = 1;
  return 0;
}

/* Reads the window id (decimal or 0x-prefixed) and opens the display, reporting errors as name.
 * Returns NULL, having said why, when either fails. */
static Display* OpenClient(const char* name, const char* id, Window* window) {
  char* end;
  Display* display;
  clientName = name;
  errno = 0;
  *window = (Window)strtoul(id, &end, 0);
  if (errno != 0 || *end != '\0' || *window == 0) {
    fprintf(stderr, "%s: bad window id %s\n", name, id);
    return NULL;
  }
  display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "%s: cannot open display %s\n", name, XDisplayName(NULL));
    return NULL;
  }
  XSetErrorHandler(OnXError);
  return display;
}

#endif
