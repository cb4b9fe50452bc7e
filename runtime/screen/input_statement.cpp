// The keyboard INPUT statement.
//
// The line is checked after every key. A key that makes it invalid (a comma
// with no variable left for it, a character after a closing quote, too many
// characters for a fixed-length string, a character that cannot continue a
// number) is taken back: the line is shortened and redrawn on a scratch copy
// of the page as it was when INPUT began, and the copy's cells replace the
// write page's. The screen therefore ends as if the key had never been
// typed, even when its echo wrapped the line or scrolled the page.
//
// Sections: the working state; splitting and checking the line; the
// redraw; reading a key; input_statement.
#include "runtime/screen/input_statement.h"

#include <cstring>

#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/control/wake.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/screen_tap.h"
#include "runtime/screen/text_page.h"
#include "runtime/strings/str_store.h"

uint32_t input_var_types[input_max_vars + 1] = {};
void* input_var_refs[input_max_vars + 1] = {};

namespace {

// The longest wait for a key between looks at the queue: a stored key and
// the stop wake the wait at once, so this is only a safety net, and at an
// idle prompt it is what wakes the program thread (ten times a second).
constexpr uint32_t poll_interval_ms = 100;

// The working state of one INPUT; everything lives only during the call.
struct input_state {
  int32_t count = 0;                              // variables 1..count
  bool line_mode = false;                         // the whole line goes to variable 1
  uint32_t temp_mark = 0;                         // temporaries above it are freed at every poll
  str_desc* typed_text = nullptr;                 // the line as currently typed
  str_desc* accepted_text = nullptr;              // the last line that passed the check
  str_desc* key_text = nullptr;                   // the key just read
  str_desc* work_char = nullptr;                  // one character, printed during a redraw
  str_desc* input_args[input_max_vars + 1] = {};  // the line split into arguments
  text_page* page = nullptr;                      // the write page when INPUT began
  text_page* input_snapshot = nullptr;            // that page, prompt already shown
  text_page* input_work_page = nullptr;           // scratch page for the redraw
  int16_t saved_column = 1;                       // cursor of the write page when INPUT began
  int16_t saved_row = 1;
  uint8_t saved_wrap_pending = 0;
  uint8_t saved_cursor_visible = 0;
  int32_t pending_spaces = 0;  // spaces still to be fed in for a Tab
};

// Copies a string's characters out: pool compaction may move them as soon
// as anything is allocated.
int32_t copy_text(const str_desc* s, uint8_t (&out)[input_max_length + 1]) {
  int32_t n = s->length;
  if (n > input_max_length) n = input_max_length;
  if (n > 0) std::memcpy(out, s->chars, static_cast<size_t>(n));
  return n;
}

void set_text(str_desc* dest, const uint8_t* chars, int32_t length) {
  str_assign(dest, str_from_chars(chars, static_cast<uint32_t>(length)));
}

void clear_variable(int32_t index) {
  const uint32_t type = input_var_types[index];
  if (type & input_type_string) {
    // A fixed-length variable is padded to all spaces by the assignment.
    str_assign(static_cast<str_desc*>(input_var_refs[index]), str_new(0, true));
  } else {
    input_number_accept(nullptr, 0, type, input_var_refs[index]);
  }
}

// --- Splitting and checking the line ---------------------------------------

// Checks the argument being typed against its variable and assigns it.
bool check_argument(input_state& st, int32_t index) {
  const uint32_t type = input_var_types[index];
  str_desc* arg = st.input_args[index];
  if (type & input_type_string) {
    auto* var = static_cast<str_desc*>(input_var_refs[index]);
    if (var->is_fixed && var->length < arg->length) return false;
    str_assign(var, arg);
    return true;
  }
  uint8_t text[input_max_length + 1];
  const int32_t n = copy_text(arg, text);
  return input_number_accept(text, n, type, input_var_refs[index]);
}

// Splits typed_text into input_args and checks the last argument. Arguments
// are separated by commas; an argument that starts with a double quote runs
// to the next double quote, commas included, and only a comma may follow it.
// A double quote anywhere else is an ordinary character.
bool check_line(input_state& st) {
  uint8_t line[input_max_length + 1];
  const int32_t n = copy_text(st.typed_text, line);
  uint8_t current[input_max_length + 1];
  int32_t current_length = 0;
  int32_t index = 1;
  int quote_state = 0;  // 0 outside quotes, 1 inside, 2 after the closing quote
  bool starting = true;

  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = line[i];
    if (c == ',' && quote_state != 1 && !st.line_mode) {
      set_text(st.input_args[index], current, current_length);
      quote_state = 0;
      if (++index > st.count) return false;  // no variable for another argument
      current_length = 0;
      starting = true;
    } else if (c == '"' && starting && !st.line_mode) {
      quote_state = 1;
      starting = false;  // "" is an empty quoted argument
    } else if (c == '"' && quote_state == 1) {
      quote_state = 2;
    } else if (quote_state == 2) {
      return false;
    } else {
      current[current_length++] = c;
      starting = false;
    }
  }
  set_text(st.input_args[index], current, current_length);
  return check_argument(st, index);
}

// --- The redraw ------------------------------------------------------------

// Shortens typed_text by one character and redraws the line from the
// snapshot, so wrapping and scrolling happen exactly as they did while
// typing; then the result replaces the write page's cells and cursor.
void take_back(input_state& st) {
  uint8_t line[input_max_length + 1];
  const int32_t n = copy_text(st.typed_text, line) - 1;
  if (n < 0) return;
  set_text(st.typed_text, line, n);
  screen_tap_take_back();

  text_page* const page = write_page;
  text_page* const work = st.input_work_page;
  page_copy_cells(st.input_snapshot, work);
  write_page = work;
  work->cursor_column.store(st.saved_column);
  work->cursor_row.store(st.saved_row);
  work->wrap_pending = st.saved_wrap_pending;
  for (int32_t i = 0; i < n; ++i) {
    st.work_char->chars[0] = line[i];
    print_str(st.work_char, false);
  }
  write_page = page;
  page_copy_cells(work, page);
  page->cursor_column.store(work->cursor_column.load());
  page->cursor_row.store(work->cursor_row.load());
  page->wrap_pending = work->wrap_pending;
}

// Checks the line, taking back its last character until it passes (or is
// empty); a passing line becomes accepted_text.
void settle_line(input_state& st) {
  for (;;) {
    if (check_line(st)) {
      str_assign(st.accepted_text, st.typed_text);
      return;
    }
    if (st.typed_text->length == 0) return;
    take_back(st);
  }
}

// --- Reading a key ---------------------------------------------------------

// Waits for a one-character key (pending Tab spaces first). False when the
// process is stopping.
bool wait_key(input_state& st) {
  for (;;) {
    if (st.pending_spaces > 0) {
      --st.pending_spaces;
      str_assign(st.key_text, space_string);
    } else {
      // Keys already in the queue are taken at once (a paste, a scripted
      // answer); without one, the wait ends with the next key stored or
      // the stop, or at the poll interval at the latest.
      const uint64_t seen = wake_seen(g_wake_keys);
      str_assign(st.key_text, inkey_str());
      str_free_temps(st.temp_mark, 0);
      if (st.key_text->length == 0) {
        if (g_flags.stop_requested.load(std::memory_order_acquire)) return false;
        wake_wait(g_wake_keys, seen, wake_limit_ms(poll_interval_ms));
        continue;
      }
    }
    if (g_flags.stop_requested.load(std::memory_order_acquire)) return false;
    if (st.key_text->length == 1) return true;  // "" and extended keys are ignored
  }
}

void release(input_state& st) {
  key_wait_set(key_wait_none);
  for (int32_t i = 1; i <= st.count; ++i) str_free(st.input_args[i]);
  str_free(st.typed_text);
  str_free(st.accepted_text);
  str_free(st.key_text);
  str_free(st.work_char);
  page_free(st.input_snapshot);
  page_free(st.input_work_page);
}

}  // namespace

// --- input_statement -------------------------------------------------------

void input_statement(int32_t count, bool new_line_after) {
  if (g_error.error_pending) return;
  if (count < 1 || count > input_max_vars) {
    raise_error(5);
    return;
  }

  input_state st;
  st.count = count;
  st.temp_mark = str_temp_mark();
  st.page = write_page;
  st.input_snapshot = page_clone(st.page);
  if (!st.input_snapshot) {
    raise_error(516);
    return;
  }
  st.input_work_page = page_clone(st.page);
  if (!st.input_work_page) {
    raise_error(517);
    return;
  }
  st.saved_column = st.page->cursor_column.load();
  st.saved_row = st.page->cursor_row.load();
  st.saved_wrap_pending = st.page->wrap_pending;
  st.line_mode = (input_var_types[1] & input_type_string) && (input_var_types[1] & input_type_line);
  st.saved_cursor_visible = st.page->cursor_visible.load();
  st.page->cursor_visible.store(1);

  st.typed_text = str_new(0, false);
  st.accepted_text = str_new(0, false);
  st.key_text = str_new(0, false);
  st.work_char = str_new(1, false);
  for (int32_t i = 1; i <= count; ++i) st.input_args[i] = str_new(0, false);
  for (int32_t i = 1; i <= count; ++i) clear_variable(i);

  g_flags.inputs_begun.fetch_add(1);  // before the wait is announced
  key_wait_set(key_wait_input);
  for (;;) {
    settle_line(st);
    if (!wait_key(st)) {
      // The process is ending: nothing more is printed and the cursor stays
      // as it is; only the working copies are given back.
      release(st);
      return;
    }
    const uint8_t key = st.key_text->chars[0];
    if (key == 13) break;
    switch (key) {
      case 7:  // bell: sounds (a pause), shows nothing
        print_str(st.key_text, false);
        break;
      case 8:  // Backspace
        take_back(st);
        break;
      case 9:
        st.pending_spaces = 8 - (st.accepted_text->length & 7);
        break;
      case 10:
      case 11:
      case 12:
      case 28:
      case 29:
      case 30:
      case 31:
        break;
      default: {
        if (st.accepted_text->length >= input_max_length) break;
        uint8_t line[input_max_length + 1];
        int32_t n = copy_text(st.accepted_text, line);
        line[n++] = key;
        set_text(st.accepted_text, line, n);
        print_str(st.key_text, false);
        str_assign(st.typed_text, st.accepted_text);
        break;
      }
    }
  }

  if (new_line_after) print_str(empty_string, true);
  st.page->cursor_visible.store(st.saved_cursor_visible);
  release(st);
}
