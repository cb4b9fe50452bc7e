#include "envelope/envelope_plain_run.h"

#include "envelope/envelope_plain.h"
#include "program/merge_rules.h"

namespace {

// Where a curve stands in its buffer.
struct cursor {
  const char* at = nullptr;     // the row to read next
  const char* limit = nullptr;  // last start with envelope_plain_room bytes after it
  const char* end = nullptr;    // the buffer's end
  const char* next = nullptr;   // the row after, once this one is read
  char line_break = '\n';
};

int64_t signed_digits(const envelope_decimal& d) {
  return d.negative ? -static_cast<int64_t>(d.digits) : static_cast<int64_t>(d.digits);
}

// The first `count` bytes of a word (0 to 8).
uint64_t low_bytes(size_t count) { return count >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * count)) - 1; }

// The first curve's Y when it is short: its text and the byte after it fill
// one word. Another curve's Y of the same shape (the same bytes where this
// one has no digit, digits where it has them) is the same kind of number,
// and two such compare as their bytes do: big-endian words, reversed for
// negative numbers, so no digit is converted.
struct y_shape {
  bool fits = false;     // the text is at most seven bytes
  uint64_t fixed = 0;    // bytes that are not digits, the byte after the text included
  uint64_t word = 0;     // the text and the byte after it
  uint64_t text = 0;     // the text's bytes
  bool negative = false;
};

y_shape shape_of(std::string_view y, bool negative) {
  y_shape s;
  if (y.size() > 7) return s;
  s.fits = true;
  s.negative = negative;
  s.word = envelope_digit_word_at(y.data()).digits ^ 0x3030303030303030;
  const uint64_t not_digit = envelope_digit_word_at(y.data()).not_digit;
  s.fixed = ((not_digit >> 7) * 0xFF) & low_bytes(y.size() + 1);
  s.text = low_bytes(y.size());
  return s;
}

// The order key of a Y of the shape at p; false where p is not of it.
bool shaped_key(const y_shape& s, const char* p, uint64_t& key) {
  const envelope_digit_word w = envelope_digit_word_at(p);
  const uint64_t word = w.digits ^ 0x3030303030303030;
  if (((word ^ s.word) & s.fixed) != 0 || ((w.not_digit >> 7) * 0xFF & s.text & ~s.fixed) != 0)
    return false;
  key = __builtin_bswap64(word & s.text);
  if (s.negative) key = ~key;
  return true;
}

}  // namespace

bool envelope_plain_run_fits(const std::vector<envelope_reader*>& curves) {
  for (const envelope_reader* r : curves)
    if (!r->plain || r->layout.decimal_comma || !envelope_reads_x_alike(*r, *curves[0]))
      return false;
  return true;
}

size_t envelope_plain_run(const std::vector<envelope_reader*>& curves, envelope_output& out) {
  const size_t n = curves.size();
  std::vector<cursor> c(n);
  for (size_t i = 0; i < n; ++i) {
    const envelope_reader& r = *curves[i];
    if (r.has_pending || r.done || !r.line_break || r.end - r.at < size_t(envelope_plain_room))
      return 0;
    const char* base = r.buffer.data();
    c[i] = {base + r.at, base + r.end - envelope_plain_room, base + r.end, nullptr, r.line_break};
  }
  envelope_reader& first = *curves[0];
  const char sep = first.layout.separator;
  double last_x = first.last_x;
  size_t rows = 0;
  for (;;) {
    // The first curve: X read as a number (it must not fall), then Y.
    cursor& c0 = c[0];
    if (c0.at > c0.limit) break;
    std::string_view x_text, y_text;
    double x = 0;
    const char* p = envelope_plain_number(c0.at, '.', first.x_shift, x_text, x);
    if (!p || *p != sep || x < last_x || x_text.size() > envelope_text_slack) break;
    envelope_decimal y;
    p = envelope_plain_decimal(p + 1, '.', y_text, y);
    if (!p || !(c0.next = envelope_plain_line_end(p, c0.end, c0.line_break, sep))) break;
    // The others: the same X text, then a Y of the first one's shape, or
    // else one with as many decimals.
    const size_t x_size = x_text.size();
    const envelope_text_16 x_same(x_text.data(), x_size);
    const y_shape shape = shape_of(y_text, y.negative);
    std::string_view kept_text = y_text;
    size_t i = 1;
    if (shape.fits) {
      uint64_t kept = 0;
      shaped_key(shape, y_text.data(), kept);
      for (; i < n; ++i) {
        cursor& ci = c[i];
        const char* const yi = ci.at + x_size + 1;
        uint64_t key;
        if (ci.at > ci.limit || ci.at[x_size] != sep || !x_same.at(ci.at) ||
            !shaped_key(shape, yi, key) ||
            !(ci.next = envelope_plain_line_end(yi + y_text.size(), ci.end, ci.line_break, sep)))
          break;
        const bool take = merge_replaces(key, kept);  // ties keep the earlier curve
        kept = take ? key : kept;
        kept_text = take ? std::string_view(yi, y_text.size()) : kept_text;
      }
    } else {
      int64_t kept = signed_digits(y);
      for (; i < n; ++i) {
        cursor& ci = c[i];
        if (ci.at > ci.limit || ci.at[x_size] != sep || !x_same.at(ci.at)) break;
        std::string_view text;
        envelope_decimal d;
        const char* q = envelope_plain_decimal(ci.at + x_size + 1, '.', text, d);
        if (!q || d.decimals != y.decimals ||
            !(ci.next = envelope_plain_line_end(q, ci.end, ci.line_break, sep)))
          break;
        const int64_t value = signed_digits(d);
        const bool take = merge_replaces(value, kept);
        kept = take ? value : kept;
        kept_text = take ? text : kept_text;
      }
    }
    if (i < n) break;
    envelope_output_row(out, x_text, kept_text);
    for (cursor& ci : c) ci.at = ci.next;
    last_x = x;
    ++rows;
  }
  if (rows == 0) return 0;
  for (size_t i = 0; i < n; ++i) {
    envelope_reader& r = *curves[i];
    r.at = static_cast<size_t>(c[i].at - r.buffer.data());
    r.line += static_cast<long>(rows);
    r.last_x = last_x;
  }
  return rows;
}
