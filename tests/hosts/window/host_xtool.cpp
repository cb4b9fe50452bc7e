// Xlib helper of the window tests.
//   host_xtool close WINDOW   sends WM_DELETE_WINDOW as a window manager does
//                             for the close button (the window is not destroyed)
//   host_xtool frame WINDOW [TEXT]
//                             waits up to 10 s until the window shows exactly
//                             the probe's render, rendered here by the runtime
//                             (with TEXT printed after the probe's screen, as
//                             the probe echoes typed keys)
//   host_xtool text WINDOW X Y TEXT
//                             waits up to 10 s until TEXT shows at (X, Y) in
//                             the window in the 8x16 glyphs, black on a
//                             lighter ground (a message box's lettering)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/plat_time.h"
#include "runtime/display/glyph.h"
#include "runtime/display/canvas.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/screen/text_page.h"
#include "runtime/strings/str_store.h"
#include "tests/hosts/window/probe_screen.h"

namespace {

int send_close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

// The probe's render as the runtime renders it.
const render_canvas* expected_frame(const char* text) {
  lowmem_reset();
  strings_init();
  text_screen_init();
  canvases_reset();
  probe_draw_screen();
  if (text) print_str(str_from_cstring(text), false);
  screen_update();
  const render_canvas* best = nullptr;
  for (const render_canvas& s : g_canvases.canvases)
    if (s.state.load() == canvas_complete && (!best || s.order.load() > best->order.load()))
      best = &s;
  return best;
}

int check_frame(Display* display, Window window, const char* text) {
  const render_canvas* want = expected_frame(text);
  if (!want) {
    std::fprintf(stderr, "no frame rendered\n");
    return 2;
  }
  long mismatches = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    XImage* image = XGetImage(display, window, 0, 0, want->width, want->height, AllPlanes, ZPixmap);
    if (image) {
      mismatches = 0;
      for (uint32_t y = 0; y < want->height; ++y)
        for (uint32_t x = 0; x < want->width; ++x) {
          const uint32_t got = uint32_t(XGetPixel(image, int(x), int(y))) & 0xFFFFFF;
          const uint32_t expect = want->pixels[y * want->width + x] & 0xFFFFFF;
          if (got != expect) ++mismatches;
        }
      XDestroyImage(image);
      if (mismatches == 0) {
        std::printf("frame matches: %ux%u pixels\n", want->width, want->height);
        return 0;
      }
    }
    plat_sleep_ms(100);
  }
  std::fprintf(stderr, "frame differs in %ld pixels\n", mismatches);
  return 1;
}

int check_text(Display* display, Window window, int x0, int y0, const char* text) {
  glyph_load();
  const int width = int(std::strlen(text)) * 8;
  long wrong = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    XImage* image = XGetImage(display, window, x0, y0, unsigned(width), 16, AllPlanes, ZPixmap);
    if (image) {
      wrong = 0;
      for (int i = 0; text[i]; ++i) {
        const uint8_t* glyph = g_glyphs.glyphs_8x16 + size_t(uint8_t(text[i])) * 128;
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 8; ++x) {
            const bool black = (XGetPixel(image, i * 8 + x, y) & 0xFFFFFF) == 0;
            if (black != (glyph[y * 8 + x] != 0)) ++wrong;
          }
      }
      XDestroyImage(image);
      if (wrong == 0) {
        std::printf("text shows: %s\n", text);
        return 0;
      }
    }
    plat_sleep_ms(100);
  }
  std::fprintf(stderr, "\"%s\" does not show at (%d, %d): %ld pixels differ\n", text, x0, y0,
               wrong);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "text") == 0) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    return check_text(display, std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]),
                      std::atoi(argv[4]), argv[5]);
  }
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[1], "frame") == 0)) {
    std::fprintf(stderr,
                 "usage: host_xtool close WINDOW | frame WINDOW [TEXT] | text WINDOW X Y TEXT\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "host_xtool: no display\n");
    return 2;
  }
  const Window window = std::strtoul(argv[2], nullptr, 0);
  if (std::strcmp(argv[1], "close") == 0) return send_close(display, window);
  if (std::strcmp(argv[1], "frame") == 0)
    return check_frame(display, window, argc == 4 ? argv[3] : nullptr);
  return 2;
}
