// The text pages and the statements that write them.
//
//   - cell access (atomic bytes: the main-loop thread reads while we write)
//   - text_screen_init, put_cell, new_line and the region scroll
//   - make_fit and print_str with the control characters
//   - clear_screen and view_print
#include "runtime/screen/text_page.h"

#include <cstring>

#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/screen/palette.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/screen/screen_tap.h"
#include "runtime/strings/str_store.h"

// Eight pages; text_screen_init points both write_page and display_page back at page 0.
text_page g_text_pages[8];
text_page* write_page = &g_text_pages[0];
text_page* display_page = &g_text_pages[0];

namespace {

constexpr uint32_t page_count = 8;
// text_screen_init blanks this whole area at once, 32768 cells, covering every page laid over it.
constexpr uint32_t text_area_bytes = 65536;  // 0xB8000 up to 0xC8000
constexpr uint32_t bell_pause_ms = 250;

// Each page has a colour table of its own, filled from the start-up table.
uint32_t page_palettes[page_count][256];

// The const_cast is needed because atomic_ref takes a non-const reference. Relaxed order makes
// each byte atomic on its own, so a reader may see a cell's character and attribute from different
// writes.
uint8_t load_byte(const uint8_t* p) {
  return std::atomic_ref<uint8_t>(*const_cast<uint8_t*>(p)).load(std::memory_order_relaxed);
}
void store_byte(uint8_t* p, uint8_t value) {
  std::atomic_ref<uint8_t>(*p).store(value, std::memory_order_relaxed);
}

// first is a cell index, not a byte offset; each cell becomes a space (32) with attr.
void fill_cells(text_page* page, uint32_t first, uint32_t count, uint8_t attr) {
  uint8_t* cell = page->cells + 2 * first;
  for (uint32_t i = 0; i < count; ++i, cell += 2) {
    store_byte(cell, 32);
    store_byte(cell + 1, attr);
  }
}

// Rows first..last (1-based, inclusive) become clear cells.
void fill_rows(text_page* page, int32_t first, int32_t last, uint8_t attr) {
  // Out-of-range rows are clamped, so fill_rows(p, 0, 30) on a 25-row page clears cells 0 to 1999.
  if (first < 1) first = 1;
  if (last > page->rows) last = page->rows;
  if (first > last) return;
  fill_cells(page, uint32_t(first - 1) * page->columns, uint32_t(last - first + 1) * page->columns,
             attr);
}

// Prints one byte that shows its glyph, with the wrap rule. Returns true
// when the byte wrapped onto a new row.
bool print_glyph(text_page* page, uint8_t c, bool last_byte, bool new_line_after) {
  // On an 80-column page, writing in column 80 moves the cursor to 81. When this is the last byte
  // of a PRINT that keeps its line, the cursor goes back to 80 with wrap_pending set, and the next
  // print_str starts the new row. Otherwise the row ends now.
  put_cell(c);
  page->cursor_column += 1;
  if (page->cursor_column.load() <= int32_t(page->columns)) return false;
  if (!new_line_after && last_byte) {
    page->cursor_column = int16_t(page->columns);
    page->wrap_pending = 1;
    return false;
  }
  new_line();
  return true;
}

}  // namespace

// The low 4 bits of fg become bits 0-3, bg's low 3 bits become bits 4-6, and fg's bit 4 (blink)
// becomes bit 7. For example, fg 18 with bg 1 gives 2 + 16 + 128 = 146.
uint8_t text_attribute(uint32_t fg_color, uint32_t bg_color) {
  return uint8_t((fg_color & 15) + 16 * (bg_color & 7) + 128 * ((fg_color & 16) / 16));
}

uint8_t page_cell_char(const text_page* page, uint32_t index) {
  return load_byte(page->cells + 2 * index);
}
uint8_t page_cell_attr(const text_page* page, uint32_t index) {
  return load_byte(page->cells + 2 * index + 1);
}

// out must hold 2 * count bytes.
void page_cells_read(const text_page* page, uint8_t* out, uint32_t count) {
  const uint8_t* cells = page->cells;
  for (uint32_t i = 0; i < 2 * count; ++i) out[i] = load_byte(cells + i);
}

void text_screen_init() {
  if (g_error.error_pending) return;
  palette_load();
  for (uint32_t n = 0; n < page_count; ++n) {
    text_page& p = g_text_pages[n];
    p.is_text = 1;
    p.columns = 80;
    p.rows = 25;
    p.fg_color = 7;
    p.bg_color = 0;
    p.font = 16;
    p.cursor_column = 1;
    p.cursor_row = 1;
    p.top_row = 1;
    // At start-up the print region ends at row 24; VIEW PRINT without arguments widens it to all
    // 25 rows.
    p.bottom_row = int16_t(p.rows - 1);
    p.cursor_visible = 0;
    p.cursor_start_line = 4;
    p.cursor_end_line = 4;
    p.wrap_pending = 0;
    p.owns_cells = 0;
    // owns_cells 0 marks a page over low memory, which is what lets print_str feed the screen tap.
    p.cells = lowmem_ptr(lowmem_text_pages + lowmem_text_page_stride * n);
    // Every page gets its own copy of the start-up table, filled just above by palette_load, so
    // changing one page's colours leaves the others alone.
    std::memcpy(page_palettes[n], g_palettes.colors_256, sizeof page_palettes[n]);
    p.palette = page_palettes[n];
  }
  for (uint32_t a = 0; a < text_area_bytes; a += 2) {
    lowmem_store(lowmem_text_pages + a, 32);
    lowmem_store(lowmem_text_pages + a + 1, 7);
  }
  write_page = display_page = &g_text_pages[0];
}

void put_cell(uint32_t c) {
  text_page* p = write_page;
  int32_t row = p->cursor_row, column = p->cursor_column;
  // The cursor never leaves the page with these operations; a cursor that
  // did must not write into the next page.
  if (row < 1 || row > p->rows || column < 1 || column > p->columns) return;
  // For example, row 2, column 3 on 80 columns is cell 82, byte 164.
  uint8_t* cell = p->cells + 2 * (uint32_t(row - 1) * p->columns + uint32_t(column - 1));
  store_byte(cell, uint8_t(c & 255));
  store_byte(cell + 1, text_attribute(p->fg_color, p->bg_color));
}

void new_line() {
  text_page* p = write_page;
  p->cursor_row += 1;
  p->cursor_column = 1;
  // Scrolling happens only once the cursor passes bottom_row; rows outside the region stay put.
  if (p->cursor_row.load() <= p->bottom_row) return;
  // Scroll the print region up one row: one forward block move (the source
  // lies above the destination), then a clear last row.
  uint32_t width = p->columns;
  uint8_t* to = p->cells + 2 * uint32_t(p->top_row - 1) * width;
  const uint8_t* from = to + 2 * width;
  // With rows 1-24 on 80 columns, 3680 bytes move rows 2-24 up to rows 1-23.
  uint32_t bytes = 2 * uint32_t(p->bottom_row - p->top_row) * width;
  for (uint32_t i = 0; i < bytes; ++i) store_byte(to + i, load_byte(from + i));
  fill_rows(p, p->bottom_row, p->bottom_row, text_attribute(p->fg_color, p->bg_color));
  p->cursor_row = p->bottom_row;
}

void make_fit(str_desc* s) {
  text_page* p = write_page;
  // Nothing is done while a wrap is owed (the next print starts the row anyway) or at column 1.
  // For example, at column 75 a 10-character string needs 75 + 10 - 1 = 84 > 80 columns and gets a
  // new line, while 6 characters end exactly at 80.
  if (p->wrap_pending || p->cursor_column.load() == 1) return;
  int64_t length = s ? s->length : 0;
  if (p->cursor_column.load() + length - 1 > p->columns) new_line();
}

void print_str(str_desc* s, bool new_line_after) {
  if (g_error.error_pending) return;
  text_page* p = write_page;
  int32_t length = s ? s->length : 0;
  // An owed wrap is paid before any characters are printed. An empty PRINT that keeps its line
  // leaves the wrap still owed.
  if (p->wrap_pending) {
    if (length > 0) {
      p->wrap_pending = 0;
      new_line();
    } else if (new_line_after) {
      p->wrap_pending = 0;  // the new line below pays what was owed
    }
  }
  // Set when the string's last byte itself wrapped the row, so the closing new line is skipped and
  // no blank row appears.
  bool line_started = false;
  for (int32_t i = 0; i < length; ++i) {
    uint8_t c = s->chars[i];
    bool last_byte = i == length - 1;
    line_started = false;
    switch (c) {
      case 7:
        plat_sleep_ms(bell_pause_ms);
        break;
      // The column is read before each space. From column 5, spaces land in columns 5-8 and the
      // cursor ends at 9; from column 8, one space is printed.
      case 9: {
        // Spaces up to and including the next column that is a multiple of 8.
        int32_t column;
        do {
          column = p->cursor_column;
          // Clones (owns_cells 1) are INPUT's scratch copies and stay out of the transcript.
          if (!p->owns_cells) screen_tap_glyph(' ');
          line_started = print_glyph(p, ' ', last_byte, new_line_after);
        } while (column % 8 != 0);
        break;
      }
      case 10:
      case 13:
        if (!p->owns_cells) screen_tap_line_end();
        new_line();
        break;
      case 11:
        p->cursor_column = 1;
        p->cursor_row = p->top_row;
        break;
      // Clears as a CLS without arguments would.
      case 12:
        clear_screen(0, 0, 0);
        break;
      // Moves right, wrapping to the next row, but not past the last column of bottom_row.
      case 28:
        if (p->cursor_row.load() < p->bottom_row || p->cursor_column.load() < p->columns) {
          p->cursor_column += 1;
          if (p->cursor_column.load() > p->columns) {
            p->cursor_row += 1;
            p->cursor_column = 1;
          }
        }
        break;
      // Moves left, wrapping to the end of the row above, but not from column 1 of top_row.
      case 29: {
        int32_t row = p->cursor_row;
        if ((row != p->top_row && row <= p->bottom_row) || p->cursor_column.load() != 1) {
          p->cursor_column -= 1;
          if (p->cursor_column.load() == 0) {
            p->cursor_row -= 1;
            p->cursor_column = int16_t(p->columns);
          }
        }
        break;
      }
      case 30:
        if (p->top_row < p->cursor_row.load() && p->cursor_row.load() <= p->bottom_row)
          p->cursor_row -= 1;
        break;
      case 31:
        if (p->top_row <= p->cursor_row.load() && p->cursor_row.load() < p->bottom_row)
          p->cursor_row += 1;
        break;
      default:
        if (!p->owns_cells) screen_tap_glyph(c);
        line_started = print_glyph(p, c, last_byte, new_line_after);
        break;
    }
  }
  // The transcript always gets the line end, even when the last byte already wrapped the screen
  // row.
  if (new_line_after && !p->owns_cells) screen_tap_line_end();
  if (new_line_after && !line_started) new_line();
}

void clear_screen(int32_t method, uint32_t fill, uint32_t presence) {
  if (g_error.error_pending) return;
  bool has_method = presence & 1, has_fill = presence & 2;
  // Error 5 is raised for a method outside 0-2 or a fill above 65535. Method 1 clears nothing and
  // only homes the cursor. Only fill's low 3 bits reach the attribute, so a fill of 12 gives
  // background 4.
  if ((has_method && (method < 0 || method > 2)) || (has_fill && fill > 65535)) {
    raise_error(5);
    return;
  }
  text_page* p = write_page;
  uint32_t background = has_fill ? fill : p->bg_color;
  p->cursor_row = p->top_row;
  p->cursor_column = 1;
  uint8_t attr = text_attribute(p->fg_color, background);
  // Without a method, the print region and the last row are cleared, leaving any rows in between.
  if (!has_method) {
    fill_rows(p, p->top_row, p->bottom_row, attr);
    fill_rows(p, p->rows, p->rows, attr);
  } else if (method == 0) {
    fill_rows(p, 1, p->rows, attr);
  } else if (method == 2) {
    fill_rows(p, p->top_row, p->bottom_row, attr);
  }
  // The function-key label line stays off in this program.
}

void view_print(int32_t top, int32_t bottom, bool present) {
  if (g_error.error_pending) return;
  text_page* p = write_page;
  if (present) {
    // Error 5 is raised for a region that is empty or runs past the page, such as 5 TO 3 or 1 TO
    // 26. On success the cursor goes to the region's first row and any owed wrap is dropped.
    if (top < 1 || top > bottom || bottom > p->rows) {
      raise_error(5);
      return;
    }
    p->top_row = int16_t(top);
    p->bottom_row = int16_t(bottom);
    p->cursor_row = int16_t(top);
  } else {
    p->top_row = 1;
    p->bottom_row = int16_t(p->rows);
    p->cursor_row = 1;
  }
  p->cursor_column = 1;
  p->wrap_pending = 0;
}
