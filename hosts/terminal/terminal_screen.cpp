#include "hosts/terminal/terminal_screen.h"

#include <curses.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/run/host_api.h"

namespace {

enum class colour_mode { full, eight, mono };

// A terminal may lack this many of the page's rows: 80 x 24 is the default
// size of most terminals, and the print region ends at row 24 (the end
// prompt alone writes row 25, and the view follows it there).
constexpr int rows_may_lack = 1;

struct screen_copy {
  std::vector<uint16_t> cells;  // character and attribute of each cell as last written
  int cursor_row = -1;          // from 0; -1 when hidden
  int cursor_column = -1;
  int columns = 0;
  int rows = 0;
  int first_row = 0;  // the page row shown on the terminal's first row
  bool notice_shown = false;
  colour_mode colours = colour_mode::mono;
};
screen_copy g_copy;

// The PC's colour numbers in the terminal's order.
constexpr short pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short pair_of(int fg, int bg) {
  if (g_copy.colours == colour_mode::full) return static_cast<short>(1 + fg * 8 + bg);
  return static_cast<short>((fg & 7) * 8 + bg);  // 0 is white on black by default
}

void make_pairs() {
  if (!has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 129) {
    g_copy.colours = colour_mode::full;
    for (int fg = 0; fg < 16; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        init_pair(pair_of(fg, bg), static_cast<short>(pc_to_curses[fg & 7] + (fg & 8)),
                  pc_to_curses[bg]);
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    g_copy.colours = colour_mode::eight;
    for (int fg = 0; fg < 8; ++fg)
      for (int bg = 0; bg < 8; ++bg)
        if (pair_of(fg, bg) != 0) init_pair(pair_of(fg, bg), pc_to_curses[fg], pc_to_curses[bg]);
  }
}

attr_t attributes_of(uint8_t attribute, short& pair) {
  const int fg = attribute & 15, bg = (attribute >> 4) & 7;
  attr_t a = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  switch (g_copy.colours) {
    case colour_mode::full:
      pair = pair_of(fg, bg);
      break;
    case colour_mode::eight:
      pair = pair_of(fg, bg);
      if (fg & 8) a |= A_BOLD;
      break;
    case colour_mode::mono:
      pair = 0;
      if (bg != 0) a |= A_REVERSE;
      if (fg & 8) a |= A_BOLD;
      break;
  }
  return a;
}

// The page row shown first: 0, or as many as it takes to show the cursor's
// row on a terminal shorter than the page.
int first_row_for(const text_page* page) {
  const int shown = std::min(LINES, static_cast<int>(page->rows));
  const int cursor_row = page->cursor_row.load() - 1;
  return std::clamp(cursor_row - shown + 1, 0, page->rows - shown);
}

void draw_cell(int row, int column, uint8_t c, uint8_t attribute) {
  short pair = 0;
  const attr_t a = attributes_of(attribute, pair);
  wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(c)), 0};
  cchar_t cell;
  setcchar(&cell, text, a, pair, nullptr);
  mvadd_wch(row, column, &cell);
}

void show_notice(int columns, int rows) {
  erase();
  char line[128];
  std::snprintf(line, sizeof line,
                "wcmerge needs a terminal of at least %d x %d (this one is %d x %d)", columns, rows,
                COLS, LINES);
  mvaddnstr(0, 0, line, COLS > 0 ? COLS : 0);
  curs_set(0);
  refresh();
}

}  // namespace

void terminal_screen_start() {
  // NO_COLOR (set and not empty) asks for no colour: the page's
  // backgrounds become reverse video and its bright colours bold.
  const char* no_colour = std::getenv("NO_COLOR");
  if (!no_colour || !*no_colour) make_pairs();
  terminal_screen_draw(true);
}

bool terminal_screen_too_small() {
  const text_page* page = display_page;
  return COLS < page->columns || LINES < page->rows - rows_may_lack;
}

void terminal_screen_area(int& rows, int& columns) {
  const text_page* page = display_page;
  rows = std::min(LINES, static_cast<int>(page->rows));
  columns = std::min(COLS, static_cast<int>(page->columns));
}

bool terminal_screen_draw(bool again) {
  const text_page* page = display_page;
  const int columns = page->columns, rows = page->rows;
  if (terminal_screen_too_small()) {
    if (again || !g_copy.notice_shown) show_notice(columns, rows - rows_may_lack);
    g_copy.notice_shown = true;
    return true;
  }
  const int first_row = first_row_for(page);
  const int last_row = first_row + std::min(LINES, rows);  // one past the last row shown
  if (g_copy.notice_shown || columns != g_copy.columns || rows != g_copy.rows ||
      first_row != g_copy.first_row) {
    again = true;
    g_copy.notice_shown = false;
    erase();
  }
  if (again) {
    g_copy.cells.assign(static_cast<size_t>(columns * rows), 0xFFFF);
    g_copy.columns = columns;
    g_copy.rows = rows;
    g_copy.first_row = first_row;
    g_copy.cursor_row = g_copy.cursor_column = -2;
  }
  bool wrote = again;
  for (int index = first_row * columns; index < last_row * columns; ++index) {
    const uint8_t c = page_cell_char(page, static_cast<uint32_t>(index));
    const uint8_t a = page_cell_attr(page, static_cast<uint32_t>(index));
    const uint16_t packed = static_cast<uint16_t>(c | a << 8);
    if (g_copy.cells[static_cast<size_t>(index)] == packed) continue;
    g_copy.cells[static_cast<size_t>(index)] = packed;
    draw_cell(index / columns - first_row, index % columns, c, a);
    wrote = true;
  }
  const bool visible = page->cursor_visible.load() != 0;
  const int cursor_row = visible ? page->cursor_row.load() - 1 : -1;
  const int cursor_column = visible ? page->cursor_column.load() - 1 : -1;
  if (wrote || cursor_row != g_copy.cursor_row || cursor_column != g_copy.cursor_column) {
    g_copy.cursor_row = cursor_row;
    g_copy.cursor_column = cursor_column;
    if (visible && cursor_row >= first_row && cursor_row < last_row && cursor_column >= 0 &&
        cursor_column < columns) {
      move(cursor_row - first_row, cursor_column);
      curs_set(1);
    } else {
      curs_set(0);
    }
    refresh();
    wrote = true;
  }
  return wrote;
}
