// Presentation on the display thread: orthographic projection with y down,
// the render uploaded as an RGBA texture from BGRA bytes (padded to powers of
// two, then built with GLU, when the plain upload fails), one textured
// rectangle, and black bars for the letterbox.
//
// A render drawn over the one the texture holds replaces only the texels
// that changed; where the driver can copy part of the back buffer to the
// front (window_system.h), such a render is also drawn and shown only where
// it changed.
#include "hosts/window/gl_present.h"

#include <GL/glew.h>
// GLU through freeglut's header, which puts the system's own headers first.
#include <GL/freeglut.h>

#include "hosts/window/window_system.h"
#include "runtime/run/host_api.h"

namespace {

struct present_state {
  bool mode_ready = false;  // projection set up for the current window size
  GLuint texture = 0;       // the render texture; 0 before the first render
  int texture_w = 0;        // texture size used for the coordinates
  int texture_h = 0;
  bool full_texture = false;   // the texture is exactly the render's size, made by glTexImage2D
  int64_t texture_order = -1;  // the render the texture holds; -1 for none
};
present_state g_present;

void set_up_mode(int window_w, int window_h) {
  glViewport(0, 0, window_w, window_h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, window_w, window_h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // One axis-aligned rectangle of texels: sampling each pixel more than once
  // changes nothing on the screen and costs a software driver dearly.
  glDisable(GL_MULTISAMPLE);
  g_present.mode_ready = true;
}

// Replaces the texels of `rect` in the texture in use (made at the render's
// own size) with the render's pixels; false when the driver refused.
bool replace_texels(const render_canvas& canvas, const pixel_rect& rect) {
  glBindTexture(GL_TEXTURE_2D, g_present.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, int(canvas.width));
  while (glGetError() != GL_NO_ERROR) {
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, int(rect.x0), int(rect.y0), int(rect.x1 - rect.x0),
                  int(rect.y1 - rect.y0), GL_BGRA, GL_UNSIGNED_BYTE,
                  canvas.pixels + size_t(rect.y0) * canvas.width + rect.x0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return glGetError() == GL_NO_ERROR;
}

// The texture is the render's size and holds the render `canvas` was drawn
// over: only the pixels that differ need to go.
bool holds_base(const render_canvas& canvas) {
  return g_present.texture && g_present.full_texture && canvas.base_order != 0 &&
         canvas.base_order == g_present.texture_order && g_present.texture_w == int(canvas.width) &&
         g_present.texture_h == int(canvas.height);
}

bool dirty_empty(const render_canvas& canvas) { return canvas.dirty.x0 >= canvas.dirty.x1; }

void upload(const render_canvas& canvas) {
  const int w = int(canvas.width), h = int(canvas.height);
  g_present.texture_order = canvas.order.load();
  if (holds_base(canvas) && (dirty_empty(canvas) || replace_texels(canvas, canvas.dirty))) return;
  // The same size as the texture in use: its pixels are replaced in place,
  // which costs a software driver far less than a new texture per render.
  if (g_present.texture && g_present.full_texture && g_present.texture_w == w &&
      g_present.texture_h == h &&
      replace_texels(canvas, pixel_rect{0, 0, canvas.width, canvas.height}))
    return;
  g_present.full_texture = false;
  if (g_present.texture) glDeleteTextures(1, &g_present.texture);
  glGenTextures(1, &g_present.texture);
  glBindTexture(GL_TEXTURE_2D, g_present.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  while (glGetError() != GL_NO_ERROR) {
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, canvas.pixels);
  g_present.texture_w = w;
  g_present.texture_h = h;
  if (glGetError() == GL_NO_ERROR) {
    g_present.full_texture = true;
    return;
  }
  padded_frame padded = view_pad_pow2(canvas.pixels, canvas.width, canvas.height);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, int(padded.width), int(padded.height), 0, GL_BGRA,
               GL_UNSIGNED_BYTE, padded.pixels.data());
  g_present.texture_w = int(padded.width);
  g_present.texture_h = int(padded.height);
  if (glGetError() == GL_NO_ERROR) return;
  // GLU scales the image itself: the whole texture is the render.
  g_present.texture_w = w;
  g_present.texture_h = h;
  const GLint error =
      gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_BGRA, GL_UNSIGNED_BYTE, canvas.pixels);
  if (error != 0) {
    alert_text("gluBuild2DMipmaps failed");
    alert_number(error);
  }
}

void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
          bool textured) {
  const GLfloat vertices[12] = {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
  const GLfloat coords[12] = {u0, v0, u1, v0, u1, v1, u0, v0, u1, v1, u0, v1};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  if (textured) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
  }
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// The render's texture, brought up to date, drawn as one rectangle into
// `view`.
void draw_render(const render_canvas& canvas, const view_rect& view) {
  glEnable(GL_TEXTURE_2D);
  if (!g_present.texture || canvas.order.load() != g_present.texture_order) upload(canvas);
  glBindTexture(GL_TEXTURE_2D, g_present.texture);
  const GLint filter = view.smooth ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glColor4f(1, 1, 1, 1);
  const view_tex_coords tc = view_tex_coords_compute(int(canvas.width), int(canvas.height),
                                                     g_present.texture_w, g_present.texture_h);
  const float x0 = float(view.x), y0 = float(view.y);
  const float x1 = x0 + float(view.width), y1 = y0 + float(view.height);
  quad(x0, y0, x1, y1, tc.u0, tc.v0, tc.u1, tc.v1, true);
  glDisable(GL_TEXTURE_2D);
}

}  // namespace

void present_reset_mode() { g_present.mode_ready = false; }

void present_draw(const render_canvas& canvas, const view_rect& view, int window_w, int window_h) {
  if (!g_present.mode_ready) set_up_mode(window_w, window_h);
  const bool drawable = canvas.pixels && canvas.width != 0 && canvas.height != 0;
  // Nothing tests depth; and a render covering the whole window leaves no
  // pixel of the clear to be seen, so a software driver is spared both.
  const bool covers = drawable && view.x <= 0 && view.y <= 0 && view.x + view.width >= window_w &&
                      view.y + view.height >= window_h;
  if (!covers) glClear(GL_COLOR_BUFFER_BIT);
  if (!drawable) return;
  draw_render(canvas, view);
  if (view.bars) {
    glColor4f(0, 0, 0, 1);
    const float w = float(window_w), h = float(window_h);
    const float x0 = float(view.x), y0 = float(view.y);
    const float x1 = x0 + float(view.width), y1 = y0 + float(view.height);
    if (view.x > 0) {  // bars left and right
      quad(0, 0, x0, h, 0, 0, 0, 0, false);
      quad(x1, 0, w, h, 0, 0, 0, 0, false);
    } else {  // bars top and bottom
      quad(0, 0, w, y0, 0, 0, 0, 0, false);
      quad(0, y1, w, h, 0, 0, 0, 0, false);
    }
  }
}

bool present_changes(const render_canvas& canvas, const view_rect& view, int window_w,
                     int window_h) {
  if (!g_present.mode_ready || !canvas.pixels || !holds_base(canvas) || !window_can_copy_to_front())
    return false;
  const window_box box = view_window_box(canvas.dirty, int(canvas.width), int(canvas.height), view,
                                         window_w, window_h);
  if (box.width == 0) {  // nothing changed that the window shows
    upload(canvas);
    return true;
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(box.x, box.y, box.width, box.height);
  draw_render(canvas, view);
  glDisable(GL_SCISSOR_TEST);
  window_copy_to_front(box.x, box.y, box.width, box.height);
  return true;
}
