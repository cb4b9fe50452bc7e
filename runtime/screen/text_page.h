// The 80 x 25 text pages in low memory, PRINT, CLS and VIEW PRINT.
// Cells are written by the program thread and read by the main-loop thread;
// every cell byte goes through atomic byte access (lowmem_load/lowmem_store
// or the cell helpers below), and the cursor fields the renderer reads are
// atomics.
#pragma once
#include <atomic>
#include <cstdint>

struct str_desc;

struct text_page {
  uint8_t is_text = 1;                        // 1 for a text page
  uint16_t columns = 80;                      // number of columns
  uint16_t rows = 25;                         // number of rows
  uint32_t fg_color = 7;                      // foreground 0-31 (16-31 blink)
  uint32_t bg_color = 0;                      // background 0-7
  uint32_t font = 16;                         // font number: 16 = 8 x 16
  int16_t top_row = 1;                        // print region, 1-based
  int16_t bottom_row = 24;                    // print region end, inclusive
  std::atomic<int16_t> cursor_column{1};      // 1-based
  std::atomic<int16_t> cursor_row{1};         // 1-based
  std::atomic<uint8_t> cursor_visible{0};     // 1 when the cursor is drawn
  std::atomic<uint8_t> cursor_start_line{4};  // first scan line of the cursor
  std::atomic<uint8_t> cursor_end_line{4};    // last scan line of the cursor
  uint8_t* cells = nullptr;                   // columns x rows cells, 2 bytes each
  uint32_t* palette = nullptr;                // 256 colours; a text page uses 16
  uint8_t wrap_pending = 0;                   // the last PRINT ended in the last column
  uint8_t owns_cells = 0;                     // 1 for a clone: cells were allocated for it
};

extern text_page* write_page;    // where PRINT, CLS and INPUT write
extern text_page* display_page;  // what the window shows
extern text_page g_text_pages[8];

// Start-up: the eight pages over low memory, all blank, page 0 selected.
void text_screen_init();
// Prints s at the cursor of write_page; with new_line_after, ends the line.
void print_str(str_desc* s, bool new_line_after);
// Starts a new line when s does not fit in the rest of the current row.
void make_fit(str_desc* s);
// Cursor to column 1 of the next row, scrolling only the print region.
void new_line();
// CLS: presence bit 0 = method given, bit 1 = fill colour given.
void clear_screen(int32_t method, uint32_t fill, uint32_t presence);
// VIEW PRINT: the print region; without arguments rows 1 to `rows`.
void view_print(int32_t top, int32_t bottom, bool present);
// Stores c with the current attribute at the cursor; the cursor stays.
void put_cell(uint32_t c);
// The attribute byte of a colour pair.
uint8_t text_attribute(uint32_t fg_color, uint32_t bg_color);

// Page copies used by INPUT's redraw. A clone has every field of the page
// and cells of its own; page_copy_cells copies as many cells as both hold;
// page_free releases a clone and ignores the pages in low memory.
text_page* page_clone(const text_page* page);
void page_copy_cells(const text_page* source, text_page* destination);
void page_free(text_page* copy);

// Atomic cell access (character byte, attribute byte).
uint8_t page_cell_char(const text_page* page, uint32_t index);
uint8_t page_cell_attr(const text_page* page, uint32_t index);
// The first `count` cells, 2 bytes each, into `out` (one atomic load a byte).
void page_cells_read(const text_page* page, uint8_t* out, uint32_t count);
