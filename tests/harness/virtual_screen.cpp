/*
 * Runs a private Xvfb server as a child process, connects to it as an X client, and drives another
 * program's window there with synthetic input while reading back its title, place and pixels.
 * Start has to succeed first, because most later calls use m_display directly; FindWindowOf then
 * gives the window id that the window calls take. Requests are queued and can fail late, so the
 * calls end in Check, which waits for the server and turns the noted error into text. That note is
 * one global, shared by all instances in the process.
 */
#include "tests/harness/virtual_screen.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace harness {
namespace virtual_screen {

// X errors arrive asynchronously; the handler only notes the first, and
// every request that may fail is followed by a round trip that asks for it.
int g_firstError = 0;

int NoteError(Display*, XErrorEvent* event) {
  if (g_firstError == 0) g_firstError = event->error_code;
  return 0;
}

// Returns the first executable match in PATH order, or an empty string. With "/usr/bin:/bin" the
// first pass ends at 8, the second at 13, the string's length, and start = 14 then stops the loop.
std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    // Empty PATH entries are skipped instead of standing for the current folder.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Reads the display number Xvfb writes once it accepts connections.
bool ReadDisplayNumber(int descriptor, double seconds, std::string& number) {
  // One deadline covers all the polls and reads, so interruptions or digits arriving piecemeal
  // cannot stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{descriptor, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[32];
    const ssize_t got = read(descriptor, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes means every write end is closed, so no number can follow.
    if (got <= 0) return false;
    for (ssize_t i = 0; i < got; ++i) {
      // The newline marks the number as complete: "99\n" yields "99", while a lone newline fails.
      // Digits without one keep the loop waiting, since more may come in the next read.
      if (buffer[i] == '\n') return !number.empty();
      // At most nine digits are accepted; a tenth finds size() at 9 and is refused.
      if (buffer[i] < '0' || buffer[i] > '9' || number.size() > 8) return false;
      number += buffer[i];
    }
  }
}

// A mask's lowest bit and the value it scales to 0..255 from.
void MaskShape(unsigned long mask, int& shift, unsigned long& maximum) {
  // For 0xF800 this gives shift 11 and maximum 31. A zero mask gives 0 and 0, so users of maximum
  // must not divide by it unchecked.
  shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  maximum = mask;
}

}  // namespace virtual_screen

namespace vs = virtual_screen;

VirtualScreen::~VirtualScreen() {
  // The connection closes before the server ends, because Xlib treats a broken connection as fatal
  // to the process.
  if (m_display != nullptr) XCloseDisplay(m_display);
  m_display = nullptr;
  m_server.End(10.0);
}

bool VirtualScreen::Start(int32_t width, int32_t height, const std::string& logPath, std::string& error) {
  const std::string program = vs::FindInPath("Xvfb");
  if (program.empty()) {
    error = "Xvfb is not installed (Debian's xvfb package)";
    return false;
  }
  int numberPipe[2];
  if (pipe2(numberPipe, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  ChildProcess::Launch launch;
  // With -displayfd the server picks a free display number itself and writes it to descriptor 3,
  // so parallel runs need not agree on one. -noreset keeps the server from resetting when its last
  // client disconnects.
  launch.arguments = {program,     "-displayfd", "3",
                      "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
                      "-nolisten", "tcp",        "-noreset"};
  launch.environment = CurrentEnvironment();
  launch.outputPath = logPath;
  launch.passedDescriptor = numberPipe[1];
  // Lets the server remove its lock and socket.
  launch.parentDeathSignal = SIGTERM;
  if (!m_server.Start(launch, error)) {
    close(numberPipe[0]);
    return false;
  }
  std::string number;
  const bool named = vs::ReadDisplayNumber(numberPipe[0], 60.0, number);
  close(numberPipe[0]);
  if (!named) {
    m_server.End(5.0);
    error = "Xvfb did not name its display (it " + m_server.DescribeEnd() + "; its messages are in " + logPath + ")";
    return false;
  }
  m_displayName = ":" + number;
  m_display = XOpenDisplay(m_displayName.c_str());
  if (m_display == nullptr) {
    m_server.End(5.0);
    error = "cannot connect to Xvfb on " + m_displayName;
    return false;
  }
  // Xlib's default handler exits the process on an X error. This replacement applies to every
  // connection in the process.
  XSetErrorHandler(&vs::NoteError);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor)) {
    // The connection and the server stay up on this path; the destructor ends both.
    error = "the X server on " + m_displayName + " lacks the XTEST extension";
    return false;
  }
  return true;
}

bool VirtualScreen::Check(const char* what, std::string& error) {
  // Blocks until the server has handled all queued requests, so their errors have reached
  // NoteError before the test below.
  XSync(m_display, False);
  if (vs::g_firstError == 0) return true;
  char text[256] = {};
  XGetErrorText(m_display, vs::g_firstError, text, sizeof(text));
  // Cleared so that the next Check reports only later errors. On success error is left untouched,
  // which callers use to tell whether a reason was given.
  vs::g_firstError = 0;
  error = std::string(what) + ": X error " + text;
  return false;
}

// Searches only direct children of the root window, and takes the first viewable one whose
// _NET_WM_PID equals pid. A window nested inside another, such as a window manager's frame, would
// not be found.
bool VirtualScreen::FindWindowOf(pid_t pid, WindowId& window, std::string& error) {
  if (m_display == nullptr) {
    error = "no X server";
    return false;
  }
  const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
    error = "the X server's window tree cannot be read";
    return false;
  }
  int32_t shown = 0;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    // A window can vanish after the tree was read; it is passed over like an unmapped one.
    if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    ++shown;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr && format == 32 && items == 1) {
      // Xlib hands out format 32 items as longs, even where a long has 64 bits, hence the read as
      // unsigned long.
      found = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
      if (found) window = children[i];
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  // Errors from windows that vanished during the walk are expected, and would otherwise be blamed
  // on the next checked request.
  vs::g_firstError = 0;
  if (!found) {
    error = "no shown window of process " + std::to_string(pid) + " (" + std::to_string(shown) + " shown windows)";
  }
  return found;
}

bool VirtualScreen::Geometry(WindowId window, int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                             std::string& error) {
  XWindowAttributes attributes;
  Window child = 0;
  int rootX = 0, rootY = 0;
  // The attributes give a position relative to the parent, so the window's own corner (0, 0) is
  // translated to root coordinates, the ones MovePointer takes.
  if (!XGetWindowAttributes(m_display, window, &attributes) ||
      !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &rootX, &rootY, &child)) {
    Check("window geometry", error);
    if (error.empty()) error = "the game window is gone";
    return false;
  }
  x = rootX;
  y = rootY;
  width = attributes.width;
  height = attributes.height;
  return Check("window geometry", error);
}

std::string VirtualScreen::Title(WindowId window) {
  // The title as window managers show it: _NET_WM_NAME (UTF-8), else WM_NAME.
  std::string title;
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes of title.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, property, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &items, &after, &data) == Success &&
        data != nullptr && format == 8) {
      title.assign(reinterpret_cast<const char*>(data), items);
    }
    if (data != nullptr) XFree(data);
    if (!title.empty()) break;
  }
  std::string ignored;
  // Drops any error, so a vanished window simply has an empty title.
  Check("window title", ignored);
  return title;
}

bool VirtualScreen::MovePointer(int32_t x, int32_t y, std::string& error) {
  // Screen -1 means the one the pointer is on. The last argument is a delay in milliseconds, and
  // CurrentTime is 0, so the event goes out at once.
  XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
  return Check("pointer motion", error);
}

// A press stays held until a second call with down false releases it.
bool VirtualScreen::Button(uint32_t button, bool down, std::string& error) {
  XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
  return Check("mouse button", error);
}

// Sends the bare key without modifiers. For a character that KeyOfCharacter marks with shift, the
// caller has to hold a shift key around this call.
bool VirtualScreen::Key(uint32_t keySymbol, bool down, std::string& error) {
  const KeyCode code = XKeysymToKeycode(m_display, keySymbol);
  if (code == 0) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%x", keySymbol);
    error = std::string("the virtual keyboard has no key for the symbol ") + hex;
    return false;
  }
  XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
  return Check("key", error);
}

bool VirtualScreen::KeyOfCharacter(char character, uint32_t& keySymbol, bool& shift) {
  if (character == '\n') {
    keySymbol = XK_Return;
  } else if (character == '\t') {
    keySymbol = XK_Tab;
  } else if (character >= 0x20 && character <= 0x7E) {
    // Printable ASCII characters are their own key symbols.
    keySymbol = static_cast<uint32_t>(character);
  } else {
    return false;
  }
  const KeyCode code = XKeysymToKeycode(m_display, keySymbol);
  if (code == 0) return false;
  // Level 0 is the plain key and level 1 the shifted one: 'a' matches at level 0, while 'A' shares
  // its key code and matches at level 1. Symbols reachable only through other levels are refused.
  for (const int level : {0, 1}) {
    if (XkbKeycodeToKeysym(m_display, code, 0, level) == keySymbol) {
      shift = level == 1;
      return true;
    }
  }
  return false;
}

bool VirtualScreen::Focus(WindowId window, std::string& error) {
  // Key events go to the focused window. The server refuses focus for a window that is not
  // viewable, and Check reports that.
  XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
  return Check("keyboard focus", error);
}

// Asks the client to close its window, as a window manager's close button does. True means the
// message was sent, not that the window has closed.
bool VirtualScreen::RequestClose(WindowId window, std::string& error) {
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask delivers the event to the client that created the window.
  XSendEvent(m_display, window, False, NoEventMask, &event);
  return Check("close request", error);
}

// Fills picture row by row from the top, each pixel as 0xRRGGBB.
bool VirtualScreen::Capture(WindowId window, Picture& picture, std::string& error) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(m_display, window, &attributes)) {
    Check("picture", error);
    if (error.empty()) error = "the game window is gone";
    return false;
  }
  XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    // XGetImage fails for a window that is unmapped or reaches off the screen. Check normally
    // supplies the reason; the general text is used only when no X error was noted.
    if (Check("picture", error)) error = "the window's picture cannot be read";
    return false;
  }
  int shifts[3];
  unsigned long maxima[3];
  vs::MaskShape(image->red_mask, shifts[0], maxima[0]);
  vs::MaskShape(image->green_mask, shifts[1], maxima[1]);
  vs::MaskShape(image->blue_mask, shifts[2], maxima[2]);
  picture.width = image->width;
  picture.height = image->height;
  picture.pixels.assign(static_cast<size_t>(image->width) * image->height, 0);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      uint32_t color = 0;
      for (int channel = 0; channel < 3; ++channel) {
        const unsigned long value = (pixel >> shifts[channel]) & maxima[channel];
        // Stretches the channel to the full 0..255 range: with maximum 31, 31 becomes 255 and 16
        // becomes 131.
        const uint32_t scaled = maxima[channel] != 0 ? static_cast<uint32_t>(value * 255 / maxima[channel]) : 0;
        // Red lands at bit 16, green at 8 and blue at 0, whatever order the server's masks use.
        color |= scaled << (16 - 8 * channel);
      }
      picture.pixels[static_cast<size_t>(y) * image->width + x] = color;
    }
  }
  XDestroyImage(image);
  return Check("picture", error);
}

}  // namespace harness
