/*
 * Finds top-level X11 windows by WM_CLASS or by title and asks the window manager to close one.
 * Each public call opens its own display connection through OpenDisplay, and the unique_ptr closes
 * it with XCloseDisplay when the call returns. A failed open gives a null pointer, so the lookups
 * return 0 and CloseWindow does nothing. FindWindow walks TopLevelWindows in order and returns the
 * first window the predicate accepts, so among several matches the earliest in the list wins.
 */
#include "arkiva/system/X11WindowSystem.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <memory>
#include <vector>

#include "rtl/AnsiStrings.h"
#include "rtl/TextConv.h"

namespace vx {

namespace {

using TDisplay = std::unique_ptr<Display, int (*)(Display*)>;

TDisplay OpenDisplay() { return TDisplay(XOpenDisplay(nullptr), XCloseDisplay); }

// The window manager's list of top-level windows, else the root's children.
std::vector<Window> TopLevelWindows(Display* D) {
  std::vector<Window> windows;
  const Window root = DefaultRootWindow(D);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length 1 << 20 is counted in 32-bit units. Xlib hands format-32 items back as an array of
  // unsigned long even on 64-bit hosts, which is why the data is read as unsigned long.
  if (XGetWindowProperty(D, root, XInternAtom(D, "_NET_CLIENT_LIST", False), 0, 1 << 20, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    windows.assign(ids, ids + count);
  }
  if (data) XFree(data);
  // An absent or empty client list falls back to the root's direct children.
  if (windows.empty()) {
    Window rootBack = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(D, root, &rootBack, &parent, &children, &n) && children) windows.assign(children, children + n);
    if (children) XFree(children);
  }
  return windows;
}

// The window's title in code page 1250: _NET_WM_NAME (UTF-8), else WM_NAME.
std::string TitleOf(Display* D, Window W) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // A failed read, a non-8-bit format or an empty _NET_WM_NAME all leave the title empty, so
  // WM_NAME is tried next.
  if (XGetWindowProperty(D, W, XInternAtom(D, "_NET_WM_NAME", False), 0, 4096, False,
                         XInternAtom(D, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data && format == 8)
    title = Utf8ToAnsi(std::string(reinterpret_cast<const char*>(data), count));
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(D, W, &name) && name) title = Utf8ToAnsi(name);
    if (name) XFree(name);
  }
  return title;
}

bool HasClass(Display* D, Window W, const std::string& ClassName) {
  XClassHint hint{};
  // A window without WM_CLASS makes XGetClassHint return zero and counts as no match.
  if (!XGetClassHint(D, W, &hint)) return false;
  const bool match = (hint.res_name && AnsiSameText(Utf8ToAnsi(hint.res_name), ClassName)) ||
                     (hint.res_class && AnsiSameText(Utf8ToAnsi(hint.res_class), ClassName));
  // Both strings are freed whether or not they matched.
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return match;
}

TWindowId FindWindow(const std::function<bool(Display*, Window)>& Matches) {
  TDisplay display = OpenDisplay();
  if (!display) return 0;
  for (Window w : TopLevelWindows(display.get()))
    if (Matches(display.get(), w)) return w;
  return 0;
}

}  // namespace

TWindowId TX11WindowSystem::FindWindowByClass(const std::string& ClassName) {
  return FindWindow([&](Display* D, Window W) { return HasClass(D, W, ClassName); });
}

TWindowId TX11WindowSystem::FindWindowByTitle(const std::string& Title) {
  return FindWindow([&](Display* D, Window W) { return AnsiSameText(TitleOf(D, W), Title); });
}

void TX11WindowSystem::CloseWindow(TWindowId Window) {
  TDisplay display = OpenDisplay();
  // The display is opened before the zero-id check, so CloseWindow(0) still tries a connection and
  // then returns.
  if (!display || !Window) return;
  Display* d = display.get();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = Window;
  event.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // the request comes from a pager-like tool, not the program itself
  // Sent to the root with the substructure masks so the window manager gets the request rather
  // than the client. XFlush pushes it out before the connection closes on return.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(d);
}

}  // namespace vx
