// Page copies for INPUT's redraw: a clone carries every field of its page
// and cells of its own, so writing it never touches the page it came from.
#include <algorithm>
#include <atomic>
#include <new>

#include "runtime/control/error.h"
#include "runtime/screen/text_page.h"

namespace {

void copy_bytes(const uint8_t* from, uint8_t* to, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t b =
        std::atomic_ref<uint8_t>(*const_cast<uint8_t*>(from + i)).load(std::memory_order_relaxed);
    std::atomic_ref<uint8_t>(to[i]).store(b, std::memory_order_relaxed);
  }
}

}  // namespace

// Returns nullptr when the memory for the copy cannot be had.
text_page* page_clone(const text_page* page) {
  auto* copy = new (std::nothrow) text_page;
  if (!copy) return nullptr;
  copy->is_text = page->is_text;
  copy->columns = page->columns;
  copy->rows = page->rows;
  copy->fg_color = page->fg_color;
  copy->bg_color = page->bg_color;
  copy->font = page->font;
  copy->top_row = page->top_row;
  copy->bottom_row = page->bottom_row;
  copy->cursor_column = page->cursor_column.load();
  copy->cursor_row = page->cursor_row.load();
  copy->cursor_visible = page->cursor_visible.load();
  copy->cursor_start_line = page->cursor_start_line.load();
  copy->cursor_end_line = page->cursor_end_line.load();
  copy->palette = page->palette;
  copy->wrap_pending = page->wrap_pending;
  uint32_t bytes = 2u * page->columns * page->rows;
  copy->cells = new (std::nothrow) uint8_t[bytes];
  if (!copy->cells) {
    delete copy;
    return nullptr;
  }
  copy->owns_cells = 1;
  copy_bytes(page->cells, copy->cells, bytes);
  return copy;
}

// Pages of another kind or size cannot be copied: error 5.
void page_copy_cells(const text_page* source, text_page* destination) {
  if (source->is_text != destination->is_text || source->columns != destination->columns ||
      source->rows != destination->rows) {
    raise_error(5);
    return;
  }
  uint32_t cells = std::min(uint32_t(source->columns) * source->rows,
                            uint32_t(destination->columns) * destination->rows);
  copy_bytes(source->cells, destination->cells, 2 * cells);
}

void page_free(text_page* copy) {
  if (!copy || !copy->owns_cells) return;
  delete[] copy->cells;
  delete copy;
}
