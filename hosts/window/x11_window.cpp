// The window system on Linux: X11 under freeglut (x11_extras.cpp does the
// close button, the keys, the hints and the icon; x_selection.cpp the
// clipboard), GLX for partial copies
// to the front buffer, and the display thread's sleep: a poll on both X
// connections, the open message box and an eventfd that other threads
// write to wake it.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/window/host_dialogs.h"
#include "hosts/window/window_host.h"
#include "hosts/window/window_system.h"
#include "hosts/window/x11_extras.h"
#include "hosts/window/x_selection.h"

namespace {

std::atomic<int> g_wake_fd{-1};

// glXCopySubBufferMESA: -1 not asked yet, 0 none, 1 found.
int g_copy_support = -1;
void (*g_copy_sub_buffer)(Display*, GLXDrawable, int, int, int, int) = nullptr;

}  // namespace

bool window_display_available(bool say_why) {
  const char* name = std::getenv("DISPLAY");
  Display* probe = XOpenDisplay(name);
  if (!probe) {
    if (say_why)
      std::fprintf(stderr,
                   "wcmerge: cannot open the X display \"%s\"; nothing to show the window on "
                   "(use --terminal or --script)\n",
                   name ? name : "");
    return false;
  }
  XCloseDisplay(probe);
  return true;
}

void window_system_prepare() {
  // A software OpenGL driver would wake its worker threads for each render
  // of this one small rectangle; drawing it on the display thread costs
  // less. Hardware drivers ignore the setting, and a user's own value stays.
  setenv("LP_NUM_THREADS", "0", 0);
}

void window_system_start() {
  g_x11.glut_display = glXGetCurrentDisplay();
  g_x11.window = glXGetCurrentDrawable();
  x11_extras_start();
  x11_set_size_limits(640, 400, true);
  g_wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  host_dialogs_start(XDisplayString(g_x11.glut_display), g_x11.window, window_wake);
}

int window_scale() { return 1; }

void window_set_size_limits(int width, int height, bool fixed) {
  x11_set_size_limits(width, height, fixed);
}

void window_enter_fullscreen() {
  if (g_x11.wm_fullscreen)
    glutFullScreen();
  else
    x11_cover_screen();
}

void window_leave_fullscreen() {
  if (g_x11.wm_fullscreen) glutLeaveFullScreen();
}

void window_take_input() {
  x11_take_close_requests();
  x11_pump_keys();
}

bool window_events_waiting() {
  // Read while waiting for a reply, these sit in the queue, not on the socket.
  return XEventsQueued(g_x11.glut_display, QueuedAlready) ||
         (g_x11.key_display && XEventsQueued(g_x11.key_display, QueuedAlready));
}

void window_wait(int wait_ms) {
  XFlush(g_x11.glut_display);
  if (g_x11.key_display) XFlush(g_x11.key_display);
  const int wake_fd = g_wake_fd.load();
  pollfd fds[4] = {{ConnectionNumber(g_x11.glut_display), POLLIN, 0},
                   {g_x11.key_display ? ConnectionNumber(g_x11.key_display) : -1, POLLIN, 0},
                   {host_dialogs_fd(), POLLIN, 0},
                   {wake_fd, POLLIN, 0}};
  poll(fds, 4, wait_ms);
  if (fds[3].revents & POLLIN) {
    uint64_t count = 0;
    ssize_t ignored = read(wake_fd, &count, sizeof count);
    (void)ignored;
  }
}

void window_wake() {
  const int fd = g_wake_fd.load();
  if (fd < 0) return;
  const uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
}

bool window_can_copy_to_front() {
  if (g_copy_support < 0) {
    g_copy_support = 0;
    Display* display = glXGetCurrentDisplay();
    const char* extensions =
        display ? glXQueryExtensionsString(display, DefaultScreen(display)) : nullptr;
    if (extensions && std::strstr(extensions, "GLX_MESA_copy_sub_buffer")) {
      g_copy_sub_buffer = reinterpret_cast<decltype(g_copy_sub_buffer)>(
          glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
      if (g_copy_sub_buffer) g_copy_support = 1;
    }
  }
  return g_copy_support == 1;
}

void window_copy_to_front(int x, int y, int width, int height) {
  g_copy_sub_buffer(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, width, height);
}

void window_clipboard_paste(bool primary) { x_selection_paste(primary); }

void window_clipboard_copy(const std::string& text) { x_selection_copy(text, g_x11.last_key_time); }
