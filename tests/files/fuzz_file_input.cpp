// Fuzz target for sequential input: arbitrary file bytes read by a fuzzed
// sequence of INPUT # into strings and numbers, LINE INPUT # and EOF. After
// every statement the
// text, the error, EOF and the position must be those of a small model of
// the field rules below, which reads the same bytes one at a time.
//
// Input: byte 0 chooses the filler (bit 7 set: the file starts with
// 32768 - 8 * (bits 0-6) bytes "a", so that fields and line ends cross the
// end of the first read-ahead block); byte 1 is the number of statements;
// then one byte per statement (its low three bits: 0, 1, 4 INPUT # into a
// string, 5 the item of INPUT # into a number, 2 and 6 LINE INPUT #, 3 and
// 7 EOF); the rest are the file's bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/control/error.h"
#include "runtime/files/file_input.h"
#include "runtime/files/file_table.h"
#include "runtime/files/slot.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_store.h"
#include "tests/support/fuzz_runtime.h"

namespace {

// ---- The model ----

struct model {
  std::string bytes;
  size_t pos = 0;
  bool past_end = false;

  // file_getc: a byte, or -1 at the end or at byte 26 (not consumed).
  int getc() {
    if (pos >= bytes.size() || static_cast<uint8_t>(bytes[pos]) == 26) {
      past_end = true;
      return -1;
    }
    past_end = false;
    return static_cast<uint8_t>(bytes[pos++]);
  }
  void skip_line_end(int first) {
    int c = getc();
    if (c < 0) return;
    if ((first == 13 && c == 10) || (first == 10 && c == 13)) {
      c = getc();
      if (c < 0) return;
    }
    --pos;
  }
  // INPUT # into a string: the text, or error 62 with an empty text.
  uint32_t input(std::string& out) {
    out.clear();
    int c = getc();
    while (c == ' ' || c == '\t') c = getc();
    if (c < 0) return 62;
    bool quoted = c == '"';
    if (quoted) c = getc();
    while (c >= 0 && !(quoted ? c == '"' : (c == ',' || c == 13 || c == 10))) {
      out += static_cast<char>(c);
      c = getc();
    }
    if (!quoted)
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    if (quoted && c == '"') c = getc();
    while (c >= 0 && c != ',' && c != 13 && c != 10) c = getc();
    if (c == 13 || c == 10) skip_line_end(c);
    return 0;
  }
  uint32_t line_input(std::string& out) {
    out.clear();
    int c = getc();
    if (c < 0) return 62;
    while (c >= 0 && c != 13 && c != 10) {
      out += static_cast<char>(c);
      c = getc();
    }
    if (c >= 0) skip_line_end(c);
    return 0;
  }
  // The delimiter after a numeric item, from the byte `c` that ended it.
  void skip_item_end(int c) {
    for (;;) {
      if (c < 0 || c == ',') return;
      if (c == 13 || c == 10) return skip_line_end(c);
      if (c == ' ') {
        do c = getc();
        while (c == ' ' || c == ',' || c == 13 || c == 10);
        if (c >= 0) --pos;
        return;
      }
      c = getc();
    }
  }
  static bool is_digit(int c) { return c >= '0' && c <= '9'; }
  // The item of INPUT # into a number: [sign] digits [. digits] [E|D [sign]
  // digits], or & H|O|B and digits of that base; the text, 62 at the end,
  // or 6 (empty text) past 256 significant or 18 exponent digits.
  uint32_t number_item(std::string& out) {
    out.clear();
    int c = getc();
    while (c == ' ') c = getc();
    if (c < 0) return 62;
    int significant = 0;
    int exponent = 0;
    auto take = [&](bool counts) {
      if (counts && (significant > 0 || c != '0')) ++significant;
      out += static_cast<char>(c);
      c = getc();
    };
    if (c == '&') {
      const int next = getc();
      const int letter = next | 0x20;
      const int base = letter == 'h' ? 16 : letter == 'o' ? 8 : letter == 'b' ? 2 : 0;
      if (next >= 0 && base != 0) {
        out += '&';
        c = next;
        take(false);
        auto in_base = [&] {
          if (base == 16) return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
          return c >= '0' && c < '0' + base;
        };
        while (c >= 0 && in_base()) take(true);
      } else if (next >= 0) {
        --pos;
      }
    } else {
      if (c == '+' || c == '-') take(false);
      while (is_digit(c)) take(true);
      if (c == '.') {
        take(false);
        while (is_digit(c)) take(true);
      }
      if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
        take(false);
        if (c == '+' || c == '-') take(false);
        while (is_digit(c)) {
          ++exponent;
          take(false);
        }
      }
    }
    if (significant > 256 || exponent > 18) {
      out.clear();
      return 6;
    }
    skip_item_end(c);
    return 0;
  }
  int eof() const { return (pos >= bytes.size() || past_end) ? -1 : 0; }
};

std::string g_path;

// The first bytes of a text, for reports.
std::string shown(const std::string& text) {
  if (text.size() <= 60) return text;
  return text.substr(0, 60) + "... (" + std::to_string(text.size()) + " bytes)";
}

[[noreturn]] void mismatch(const char* what, size_t step, const std::string& got,
                           const std::string& want) {
  std::fprintf(stderr, "statement %zu: %s differs: got \"%s\", model \"%s\"\n", step, what,
               shown(got).c_str(), shown(want).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_runtime_start();
  // The input file is written anew for every run: in memory where the
  // system has a memory file system, and removed when the fuzzer ends.
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  g_path = std::string(folder) + "/wcmerge-fuzz-input-" + std::to_string(getpid()) + ".csv";
  std::atexit([] { unlink(g_path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  model m;
  if (data[0] & 0x80) m.bytes.assign(32768 - 8 * (data[0] & 0x7F), 'a');
  size_t steps = data[1];
  if (size < 2 + steps) steps = size - 2;
  const uint8_t* ops = data + 2;
  m.bytes.append(reinterpret_cast<const char*>(data + 2 + steps), size - 2 - steps);

  const int fd = ::open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, m.bytes.data(), m.bytes.size()) != static_cast<ssize_t>(m.bytes.size()))
    std::abort();
  ::close(fd);

  files_reset();
  error_reset();
  const uint32_t mark = str_temp_mark();
  file_open(str_from_cstring(g_path.c_str()), 3, 0, 0, 1, 0, 0);
  if (g_error.error_pending) std::abort();
  m.past_end = !m.bytes.empty() && static_cast<uint8_t>(m.bytes[0]) == 26;
  str_desc* target = str_new(0, false);

  for (size_t step = 0; step < steps; ++step) {
    std::string want;
    uint32_t want_error = 0;
    const int kind = ops[step] & 7;
    if ((kind & 3) == 3) {
      int got = file_eof(1);
      if (got != m.eof()) mismatch("EOF", step, std::to_string(got), std::to_string(m.eof()));
    } else {
      // The target holds something else before the statement.
      str_assign(target, str_from_cstring("?"));
      if ((kind & 3) == 2) {
        want_error = m.line_input(want);
        file_line_input(1, target);
      } else if (kind == 5) {
        want_error = m.number_item(want);
        str_assign(target, file_input_number_item(1));
      } else {
        want_error = m.input(want);
        file_input_string(1, target);
      }
      std::string got(reinterpret_cast<const char*>(target->chars),
                      static_cast<size_t>(target->length));
      if (g_error.error_pending != want_error)
        mismatch("error", step, std::to_string(g_error.error_pending), std::to_string(want_error));
      if (got != want) mismatch("text", step, got, want);
      error_reset();  // Yes in the dialog
    }
    int64_t position = slot_tell(file_number_slot(1));
    if (position != static_cast<int64_t>(m.pos))
      mismatch("position", step, std::to_string(position), std::to_string(m.pos));
    str_free_temps(mark, 0);
  }
  str_free(target);
  file_close(0, 0);
  str_free_temps(mark, 0);
  return 0;
}
