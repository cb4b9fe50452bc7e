// The window system on Windows: freeglut's Win32 window with its window
// procedure wrapped. The wrapper takes from freeglut what it would do
// otherwise for this program: the close button (WM_CLOSE) becomes a close
// request and the window stays; key messages go to the runtime with their
// raw scan codes, Pause and Break included, and never to freeglut or the
// system menu (Alt and F10 open no menu; Alt+F4 and Alt+Enter are the
// program's own); the size stays fixed (WM_GETMINMAXINFO) except in full
// screen. The window has no sizing border and no maximise box, and carries
// the program's icon, drawn by the same code as on X. Its window menu has
// "Copy screen text" and "Paste" (win32_clipboard.cpp does the clipboard).
// The program is aware of each monitor's scale (its manifest): the window
// shows the render at the scale's whole factor, so the system never blurs
// it, and takes the new factor when it moves to another monitor
// (WM_DPICHANGED).
//
// The display thread sleeps in MsgWaitForMultipleObjectsEx on its messages
// and an event other threads set to wake it; while a message box is open,
// a wake also asks for WM_PAINT, which draws the newest render.
#include <windows.h>
#include <GL/glew.h>
#include <GL/freeglut.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "hosts/window/host_dialogs.h"
#include "hosts/window/win32_clipboard.h"
#include "hosts/window/win32_keys.h"
#include "hosts/window/window_host.h"
#include "hosts/window/window_icon.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/window_paste.h"
#include "hosts/window/window_system.h"
#include "platform/plat_keys.h"
#include "runtime/run/host_api.h"

namespace {

// The window menu's own items (system command ids are multiples of 16
// below 0xF000).
constexpr UINT menu_copy = 0x0010;
constexpr UINT menu_paste = 0x0020;

struct win32_window {
  HWND handle = nullptr;
  WNDPROC glut_proc = nullptr;  // freeglut's window procedure
  std::atomic<HANDLE> wake{nullptr};
  bool fixed = true;  // the client size is held at limit_w x limit_h
  int limit_w = 640;
  int limit_h = 400;
  int scale = 1;                   // the whole factor the render is shown at while windowed
  uint32_t key_of_scan[512] = {};  // the key code each held key went down as
};
win32_window g_win;

// GetKeyState is in step with the key messages this thread was given.
void report_locks() {
  plat_keys_locks_seen((GetKeyState(VK_CAPITAL) & 1) != 0, (GetKeyState(VK_NUMLOCK) & 1) != 0,
                       (GetKeyState(VK_SCROLL) & 1) != 0);
}

void on_key(WPARAM vk, LPARAM flags, bool down) {
  const uint32_t scan = win32_scan_code(flags);
  key_device_event(scan, down);
  report_locks();
  if (!down) {
    // The key goes up as the code it went down as, whatever is held now.
    const uint32_t code = g_win.key_of_scan[scan];
    g_win.key_of_scan[scan] = 0;
    if (code) window_key(code, false);
    return;
  }
  const uint32_t code = win32_key_code(vk, flags);
  if (code == 0) return;
  // Held modifiers and locks repeat on Windows, not on X: once is enough.
  const bool repeat = (flags & (1 << 30)) != 0;
  if (repeat && code > 0xFFFF) return;
  g_win.key_of_scan[scan] = code;
  window_key(code, true);
}

// The whole factor for `dpi` dots per inch (96 is 100 %) on the window's
// monitor: rounded down, and no larger than the monitor's work area holds
// a 640 x 400 screen.
int scale_for(HWND window, unsigned dpi) {
  int factor = int(dpi / 96);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const int fits = std::min<int>((monitor.rcWork.right - monitor.rcWork.left) / 640,
                                   (monitor.rcWork.bottom - monitor.rcWork.top) / 400);
    factor = std::min(factor, fits);
  }
  return std::max(factor, 1);
}

// The window's dots per inch: its monitor's (Windows 10 1607 and later),
// or the system's.
unsigned window_dpi(HWND window) {
  using dpi_for_window = UINT(WINAPI*)(HWND);
  static const auto for_window = reinterpret_cast<dpi_for_window>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
  if (for_window) {
    if (const UINT dpi = for_window(window)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? unsigned(dpi) : 96u;
}

// The outer size of a window whose client area is width x height.
SIZE frame_size(HWND window, int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongPtrA(window, GWL_EXSTYLE)));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == menu_copy) {
        window_copy_menu();
        return 0;
      }
      if ((wparam & 0xFFF0) == menu_paste) {
        window_paste_menu();
        return 0;
      }
      break;
    case WM_CLOSE:
      // The program decides; a box open on the window does not close under it.
      if (!host_dialog_open()) request_close(1);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      on_key(wparam, lparam, true);
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      on_key(wparam, lparam, false);
      return 0;
    case WM_PAINT:
      // freeglut only notes that the window needs drawing, for its loop;
      // while a box runs its own loop, the window is drawn here.
      if (host_dialog_open()) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        window_expose();
        return 0;
      }
      break;
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
      return 0;  // characters were taken with their key
    case WM_DPICHANGED:
      // The window is drawn again, and made the size the new factor gives.
      g_win.scale = scale_for(window, LOWORD(wparam));
      glutPostRedisplay();
      return 0;
    case WM_GETMINMAXINFO:
      if (g_win.fixed) {
        const SIZE size = frame_size(window, g_win.limit_w, g_win.limit_h);
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = POINT{size.cx, size.cy};
        info->ptMaxTrackSize = POINT{size.cx, size.cy};
        return 0;
      }
      break;
    default:
      break;
  }
  return CallWindowProcA(g_win.glut_proc, window, message, wparam, lparam);
}

// The icon at size x size: 32-bit colour with alpha (the pixels' byte order
// is a DIB's, blue first) over an empty mask.
HICON make_icon(int size) {
  const std::vector<uint32_t> argb = window_icon_argb(size);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour) return nullptr;
  std::memcpy(bits, argb.data(), argb.size() * sizeof argb[0]);
  const std::vector<uint8_t> mask_bits(size_t((size + 15) / 16 * 2) * size, 0);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, mask_bits.data());
  ICONINFO icon_info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&icon_info);
  DeleteObject(mask);
  DeleteObject(colour);
  return icon;
}

// "Copy screen text" and "Paste" at the end of the window menu, with the
// keys that do the same.
void add_menu_items(HWND window) {
  HMENU menu = GetSystemMenu(window, FALSE);
  if (!menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, menu_copy, L"Copy screen text\tCtrl+Ins");
  AppendMenuW(menu, MF_STRING, menu_paste, L"Paste\tShift+Ins");
}

void set_icons(HWND window) {
  if (HICON big = make_icon(GetSystemMetrics(SM_CXICON)))
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small = make_icon(GetSystemMetrics(SM_CXSMICON)))
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

}  // namespace

// Windows always has a desktop to show the window on.
bool window_display_available(bool) { return true; }

// freeglut measures the screen by the display a DISPLAY setting names, which
// is no Windows display (Wine, and X servers for Windows, set it): the
// program's own copy of the environment goes without it.
void window_system_prepare() { _putenv_s("DISPLAY", ""); }

void window_system_start() {
  HWND window = WindowFromDC(wglGetCurrentDC());
  g_win.handle = window;
  // Title bar, system menu, minimise box; no sizing border, no maximise box.
  const LONG_PTR style =
      GetWindowLongPtrA(window, GWL_STYLE) & ~LONG_PTR(WS_THICKFRAME | WS_MAXIMIZEBOX);
  SetWindowLongPtrA(window, GWL_STYLE, style);
  g_win.glut_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_proc)));
  set_icons(window);
  add_menu_items(window);
  g_win.scale = scale_for(window, window_dpi(window));
  window_set_size_limits(640 * g_win.scale, 400 * g_win.scale, true);
  const SIZE size = frame_size(window, 640 * g_win.scale, 400 * g_win.scale);
  SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  g_win.wake.store(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  report_locks();
  host_dialogs_start(nullptr, reinterpret_cast<uintptr_t>(window), window_wake);
}

int window_scale() { return g_win.scale; }

void window_set_size_limits(int width, int height, bool fixed) {
  g_win.fixed = fixed;
  g_win.limit_w = width;
  g_win.limit_h = height;
}

void window_enter_fullscreen() { glutFullScreen(); }

void window_leave_fullscreen() { glutLeaveFullScreen(); }

// Keys and close requests come through the window procedure.
void window_take_input() {}

// The wait below also returns for messages already in the queue.
bool window_events_waiting() { return false; }

void window_wait(int wait_ms) {
  HANDLE wake = g_win.wake.load();
  MsgWaitForMultipleObjectsEx(wake ? 1 : 0, &wake, wait_ms < 0 ? INFINITE : DWORD(wait_ms),
                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void window_wake() {
  HANDLE wake = g_win.wake.load();
  if (!wake) return;
  SetEvent(wake);
  // While a box is open its own message loop runs on the display thread and
  // the event above waits for the box: a render published meanwhile is drawn
  // by the window's WM_PAINT, which the box's loop dispatches.
  if (host_dialog_open()) InvalidateRect(g_win.handle, nullptr, FALSE);
}

// Whole pictures only: SwapBuffers has no partial form.
bool window_can_copy_to_front() { return false; }

void window_copy_to_front(int, int, int, int) {}

// Windows has no selection of the middle button.
void window_clipboard_paste(bool primary) {
  std::string text;
  if (!primary && win32_clipboard_get(g_win.handle, text)) window_paste_start(text);
}

void window_clipboard_copy(const std::string& text) { win32_clipboard_put(g_win.handle, text); }
