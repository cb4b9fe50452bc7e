// The key table: US-layout scan codes and the normal, Shift, Ctrl and Alt
// values of every character row, and the rows of the non-character keys.
// Built at compile time.
#include "runtime/screen/keyboard.h"

namespace {

using table = std::array<key_table_row, key_table_rows>;

// One printable key of the US layout. build gives the rows of both characters the same scan code,
// so 'q' and 'Q' each carry scan 16.
struct scan_pair {
  char a;
  char b;  // the Shift character of the same key; equal to a when none
  uint8_t scan;
};

// The printable keys of a US keyboard, by pair.
constexpr scan_pair printable[] = {
    {'1', '!', 2},  {'2', '@', 3},   {'3', '#', 4},  {'4', '$', 5},  {'5', '%', 6},
    {'6', '^', 7},  {'7', '&', 8},   {'8', '*', 9},  {'9', '(', 10}, {'0', ')', 11},
    {'-', '_', 12}, {'=', '+', 13},  {'q', 'Q', 16}, {'w', 'W', 17}, {'e', 'E', 18},
    {'r', 'R', 19}, {'t', 'T', 20},  {'y', 'Y', 21}, {'u', 'U', 22}, {'i', 'I', 23},
    {'o', 'O', 24}, {'p', 'P', 25},  {'[', '{', 26}, {']', '}', 27}, {'a', 'A', 30},
    {'s', 'S', 31}, {'d', 'D', 32},  {'f', 'F', 33}, {'g', 'G', 34}, {'h', 'H', 35},
    {'j', 'J', 36}, {'k', 'K', 37},  {'l', 'L', 38}, {';', ':', 39}, {'\'', '"', 40},
    {'`', '~', 41}, {'\\', '|', 43}, {'z', 'Z', 44}, {'x', 'X', 45}, {'c', 'C', 46},
    {'v', 'V', 47}, {'b', 'B', 48},  {'n', 'N', 49}, {'m', 'M', 50}, {',', '<', 51},
    {'.', '>', 52}, {'/', '?', 53},
};

// A table value of 256 or more stands for the keystroke (0, scan). For example, ext(59) = 15104
// and stores (0, 59).
constexpr uint32_t ext(uint32_t scan) { return scan * 256; }  // the keystroke (0, scan)

// Letters map to 1-26 in either case, so 'c' and 'C' both give 3. A few punctuation keys give
// 27-31, and 2 or @ gives ext(3), the keystroke (0, 3). Any other character gives 0, which stores
// no keystroke.
constexpr uint32_t ctrl_value(uint8_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  switch (c) {
    case '[':
    case '{':
      return 27;
    case '\\':
    case '|':
      return 28;
    case ']':
    case '}':
      return 29;
    case '6':
    case '^':
      return 30;
    case '-':
    case '_':
      return 31;
    case '2':
    case '@':
      return ext(3);
    default:
      return 0;
  }
}

// Normal and Shift are both c, because each character has its own row. The number row (scans 2-13)
// gets Alt values 120-131, so '1' gives ext(120). Any other key gives ext(scan), so 'q' gives
// ext(16).
constexpr void set_printable(table& t, uint8_t c, uint8_t scan) {
  key_table_row& row = t[c];
  row[key_col_scan] = scan;
  row[key_col_normal] = c;
  row[key_col_shift] = c;
  row[key_col_ctrl] = ctrl_value(c);
  row[key_col_alt] = (scan >= 2 && scan <= 13) ? ext(scan + 118) : ext(scan);
}

// Fills a character row for a control key with explicit modifier values. A 0 means that
// combination gives no keystroke, as for Alt+Esc.
constexpr void set_control(table& t, uint8_t c, uint8_t scan, uint32_t shift, uint32_t ctrl,
                           uint32_t alt) {
  key_table_row& row = t[c];
  row[key_col_scan] = scan;
  row[key_col_normal] = c;
  row[key_col_shift] = shift;
  row[key_col_ctrl] = ctrl;
  row[key_col_alt] = alt;
}

// Fills row 256 + k for the key code k x 256. The base column holds that code, and every value
// passes through ext, so each gives a (0, n) keystroke.
constexpr void set_key(table& t, uint32_t k, uint32_t scan, uint32_t normal, uint32_t shift,
                       uint32_t ctrl, uint32_t alt) {
  key_table_row& row = t[256 + k];
  row[key_col_base] = k * 256;
  row[key_col_scan] = scan;
  row[key_col_normal] = ext(normal);
  row[key_col_shift] = ext(shift);
  row[key_col_ctrl] = ext(ctrl);
  row[key_col_alt] = ext(alt);
}

// Character rows that are never set keep scan 0. key_down then queues the character itself with
// scan 0.
constexpr table build() {
  table t{};
  for (uint32_t c = 0; c < 256; ++c) t[c][key_col_base] = c;
  for (uint32_t c = 'A'; c <= 'Z'; ++c) t[c][key_col_base] = c - 'A' + 'a';
  for (const scan_pair& p : printable) {
    set_printable(t, static_cast<uint8_t>(p.a), p.scan);
    set_printable(t, static_cast<uint8_t>(p.b), p.scan);
  }
  set_control(t, 27, 1, 27, 27, 0);             // Esc
  set_control(t, 8, 14, 8, 127, ext(14));       // Backspace
  set_control(t, 9, 15, ext(15), ext(148), 0);  // Tab
  set_control(t, 13, 28, 13, 10, 0);            // Enter
  set_control(t, 32, 57, 32, 32, 0);            // Space

  // F1-F10 have scans 59-68. Shift gives 84-93, Ctrl 94-103 and Alt 104-113, so Shift+F1 gives (0,
  // 84).
  for (uint32_t f = 0; f < 10; ++f) {
    const uint32_t scan = 59 + f;  // F1-F10
    set_key(t, scan, scan, scan, 84 + f, 94 + f, 104 + f);
  }
  // The key codes 133 and 134 differ from the scan codes 87 and 88, so row 256 + 133 records scan
  // 87.
  set_key(t, 133, 87, 133, 133, 137, 139);  // F11
  set_key(t, 134, 88, 134, 134, 138, 140);  // F12
  set_key(t, 71, 71, 71, 71, 119, 151);     // Home
  set_key(t, 72, 72, 72, 72, 141, 152);     // Up
  set_key(t, 73, 73, 73, 73, 132, 153);     // Page Up
  set_key(t, 75, 75, 75, 75, 115, 155);     // Left
  set_key(t, 77, 77, 77, 77, 116, 157);     // Right
  set_key(t, 79, 79, 79, 79, 117, 159);     // End
  set_key(t, 80, 80, 80, 80, 145, 160);     // Down
  set_key(t, 81, 81, 81, 81, 118, 161);     // Page Down
  set_key(t, 82, 82, 82, 82, 146, 162);     // Insert
  set_key(t, 83, 83, 83, 83, 147, 163);     // Delete
  return t;
}

}  // namespace

// constinit makes build run at compile time.
constinit const table key_table = build();
