// The box: the caption in its top border, the text lines, and the buttons
// ([ Yes ] [ No ] or [ OK ]) with the focused one highlighted. Y and N
// answer a Yes/No box, Enter or Space presses the focused button, Tab,
// Shift+Tab and the arrows move the focus, Esc answers an OK box, and
// Ctrl+C answers No (or OK) and ends the program.
#include "hosts/terminal/terminal_dialog.h"
#include "hosts/terminal/terminal_screen.h"

#include <curses.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/run/host_api.h"

namespace {

// Host thread only: the box asked for (copied from the runtime's dialog
// request) and its window.
std::string g_text;
std::string g_caption;
bool g_yes_no = false;
WINDOW* g_box = nullptr;
int g_focus = 0;  // 0 the first button

int button_count() { return g_yes_no ? 2 : 1; }

int button_answer(int button) {
  if (!g_yes_no) return id_ok;
  return button == 0 ? id_yes : id_no;
}

std::vector<std::string> text_lines() {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = g_text.find('\n', start);
    lines.push_back(g_text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void put_text(WINDOW* w, int row, int column, const std::string& text, int width) {
  std::string utf8;
  for (size_t i = 0; i < text.size() && static_cast<int>(i) < width; ++i)
    cp437_append_utf8(utf8, static_cast<uint8_t>(text[i]));
  mvwaddstr(w, row, column, utf8.c_str());
}

void draw_buttons() {
  static const char* const labels[2][2] = {{"[ OK ]", nullptr}, {"[ Yes ]", "[ No ]"}};
  const int count = button_count();
  const int width = getmaxx(g_box);
  const int row = getmaxy(g_box) - 2;
  const int total = g_yes_no ? 7 + 2 + 6 : 6;
  int column = std::max(1, (width - total) / 2);
  for (int b = 0; b < count; ++b) {
    const char* label = labels[g_yes_no ? 1 : 0][b];
    if (b == g_focus) wattron(g_box, A_REVERSE);
    mvwaddstr(g_box, row, column, label);
    if (b == g_focus) wattroff(g_box, A_REVERSE);
    column += static_cast<int>(std::char_traits<char>::length(label)) + 2;
  }
  wrefresh(g_box);
}

void open_box() {
  const std::vector<std::string> lines = text_lines();
  int width = static_cast<int>(g_caption.size()) + 6;
  for (const std::string& line : lines) width = std::max(width, static_cast<int>(line.size()) + 4);
  // Centred on the page as the terminal shows it, at its top left corner,
  // however large the terminal is.
  int area_rows = 0, area_columns = 0;
  terminal_screen_area(area_rows, area_columns);
  area_rows = std::max(area_rows, 1);
  area_columns = std::max(area_columns, 1);
  width = std::min(std::max(width, 24), area_columns);
  const int height = std::min(static_cast<int>(lines.size()) + 5, area_rows);
  g_box = newwin(height, width, std::max(0, (area_rows - height) / 2),
                 std::max(0, (area_columns - width) / 2));
  if (!g_box) return;
  werase(g_box);
  box(g_box, 0, 0);
  put_text(g_box, 0, 2, " " + g_caption + " ", width - 4);
  for (size_t i = 0; i < lines.size(); ++i)
    put_text(g_box, static_cast<int>(i) + 2, 2, lines[i], width - 4);
  g_focus = 0;
  curs_set(0);
  draw_buttons();
}

void answer(int value) {
  if (g_box) {
    delwin(g_box);
    g_box = nullptr;
  }
  dialog_request_answer(value);
}

// The box asked for, or nullptr; its text, caption and kind are copied.
const dialog_request* take_request() {
  const dialog_request* asked = dialog_request_waiting();
  if (asked && !g_box) {
    g_text = asked->text;
    g_caption = asked->caption;
    g_yes_no = (asked->style & 0xF) == mb_yesno;
  }
  return asked;
}

}  // namespace

int terminal_dialog(const char* text, const char* caption, uint32_t style) {
  return dialog_request_ask(text, caption, style, dialog_stop::give_up);
}

bool terminal_dialog_serve() {
  const dialog_request* asked = take_request();
  if (asked && !g_box) open_box();
  return asked != nullptr;
}

void terminal_dialog_key(uint32_t key, bool is_code) {
  if (!take_request()) return;
  const int count = button_count();
  if (!is_code) {
    switch (key) {
      case 'y':
      case 'Y':
        if (g_yes_no) answer(id_yes);
        return;
      case 'n':
      case 'N':
        if (g_yes_no) answer(id_no);
        return;
      case '\r':
      case '\n':
      case ' ':
        answer(button_answer(g_focus));
        return;
      case 27:
        if (!g_yes_no) answer(id_ok);
        return;
      case 3:
        answer(g_yes_no ? id_no : id_ok);
        key_down(key_break);
        key_up(key_break);
        return;
      case '\t':
        g_focus = (g_focus + 1) % count;
        break;
      default:
        return;
    }
  } else {
    switch (static_cast<int>(key)) {
      case KEY_ENTER:
        answer(button_answer(g_focus));
        return;
      case KEY_BTAB:
      case KEY_LEFT:
      case KEY_UP:
        g_focus = (g_focus + count - 1) % count;
        break;
      case KEY_RIGHT:
      case KEY_DOWN:
        g_focus = (g_focus + 1) % count;
        break;
      default:
        return;
    }
  }
  if (g_box) draw_buttons();
}
