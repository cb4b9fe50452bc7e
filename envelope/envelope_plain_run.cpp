#include "envelope/envelope_plain_run.h"

#include <array>

#include "curves/curve_plain.h"
#include "base/merge_rules.h"

namespace {

// Where a curve stands in its buffer.
struct cursor {
  const char* at = nullptr;     // the row to read next
  const char* limit = nullptr;  // last start with envelope_plain_room bytes after it
  const char* end = nullptr;    // the buffer's end
  const char* next = nullptr;   // the row after, once this one is read
  char line_break = '\n';
};

// The first curve's Y when it is short: its text and the byte after it fill
// one word. Another curve's Y of the same shape (the same bytes where this
// one has no digit, digits where it has them) is the same kind of number,
// and two such compare as their bytes do: big-endian words, reversed for
// negative numbers, so no digit is converted.
struct y_shape {
  bool fits = false;    // the text is at most seven bytes
  size_t size = 0;      // its length
  uint64_t fixed = 0;   // bytes that are not digits, the byte after the text included
  uint64_t word = 0;    // the text and the byte after it, less '0' in every byte
  uint64_t text = 0;    // the text's bytes
  uint64_t digits = 0;  // the high bit of each byte that must be a digit
  uint64_t flip = 0;    // all ones for a negative number: its order is reversed
};

y_shape shape_of(std::string_view y, bool negative) {
  y_shape s;
  if (y.size() > 7) return s;
  s.fits = true;
  s.size = y.size();
  const decimal_digit_word w = decimal_digit_word_at(y.data());
  s.word = w.digits;
  s.fixed = ((w.not_digit >> 7) * 0xFF) & envelope_low_bytes(y.size() + 1);
  s.text = envelope_low_bytes(y.size());
  s.digits = s.text & ~s.fixed & 0x8080808080808080;
  s.flip = negative ? ~uint64_t(0) : 0;
  return s;
}

// The order key of a Y of the shape at p; false where p is not of it.
[[gnu::always_inline]] inline bool shaped_key(const y_shape& s, const char* p, uint64_t& key) {
  const decimal_digit_word w = decimal_digit_word_at(p);
  if ((((w.digits ^ s.word) & s.fixed) | (w.not_digit & s.digits)) != 0) return false;
  key = __builtin_bswap64(w.digits & s.text) ^ s.flip;
  return true;
}

// The first curve's X as the row before had it: while X keeps the shape of
// that text (its non-digit bytes, the separator after it included, in the
// same places; no sign), a later X does not fall exactly when its bytes,
// read as big-endian words, are not below the earlier ones; X is then not
// converted at all.
struct x_shape {
  bool known = false;
  size_t size = 0;              // the text's length
  uint64_t word[2] = {0, 0};    // the 16 bytes, less '0' in every byte
  uint64_t fixed[2] = {0, 0};   // bytes that are not digits, up to the separator
  uint64_t digits[2] = {0, 0};  // the high bit of each byte that must be a digit
  uint64_t text[2] = {0, 0};    // the text's bytes
  uint64_t key[2] = {0, 0};     // the order key of the X before
};

// The shape of a plain X text of `size` bytes at p, the separator after it.
void shape_x(x_shape& s, const char* p, size_t size) {
  s.known = size <= 15 && *p != '-';
  if (!s.known) return;
  s.size = size;
  for (int k = 0; k < 2; ++k) {
    const decimal_digit_word w = decimal_digit_word_at(p + 8 * k);
    const size_t bytes = size + 1 > size_t(8 * k) ? size + 1 - 8 * k : 0;
    s.word[k] = w.digits;
    s.fixed[k] = ((w.not_digit >> 7) * 0xFF) & envelope_low_bytes(bytes);
    s.text[k] = envelope_low_bytes(size > size_t(8 * k) ? size - 8 * k : 0);
    s.digits[k] = s.text[k] & ~s.fixed[k] & 0x8080808080808080;
    s.key[k] = __builtin_bswap64(w.digits & s.text[k]);
  }
}

// Whether the X at p has the shape and does not fall; its key is kept then.
[[gnu::always_inline]] inline bool shaped_x_rises(x_shape& s, const char* p) {
  const decimal_digit_word a = decimal_digit_word_at(p), b = decimal_digit_word_at(p + 8);
  if ((((a.digits ^ s.word[0]) & s.fixed[0]) | (a.not_digit & s.digits[0]) |
       ((b.digits ^ s.word[1]) & s.fixed[1]) | (b.not_digit & s.digits[1])) != 0)
    return false;
  const uint64_t k0 = __builtin_bswap64(a.digits & s.text[0]);
  const uint64_t k1 = __builtin_bswap64(b.digits & s.text[1]);
  if (k0 < s.key[0] || (k0 == s.key[0] && k1 < s.key[1])) return false;
  s.key[0] = k0;
  s.key[1] = k1;
  return true;
}

}  // namespace

bool envelope_plain_run_fits(const std::vector<curve_reader*>& curves) {
  for (const curve_reader* r : curves)
    if (!r->plain || !curve_reads_x_alike(*r, *curves[0])) return false;
  return true;
}

namespace {

// The cursors of the curves: a fixed array where the count is known when
// compiling (so the loop over the curves unrolls and the cursors stay in
// registers), else a vector.
template <size_t N>
struct cursors {
  std::array<cursor, N> c;
  explicit cursors(size_t) {}
  static constexpr size_t size() { return N; }
  cursor& operator[](size_t i) { return c[i]; }
};
template <>
struct cursors<0> {
  std::vector<cursor> c;
  explicit cursors(size_t n) : c(n) {}
  size_t size() const { return c.size(); }
  cursor& operator[](size_t i) { return c[i]; }
};

template <size_t N>
size_t run(const std::vector<curve_reader*>& curves, envelope_output& out) {
  cursors<N> c(curves.size());
  const size_t n = c.size();
  double last_x = 0;  // the first curve's X in the row before
  for (size_t i = 0; i < n; ++i) {
    curve_loan loan;
    if (!curve_lend(*curves[i], envelope_plain_room, loan)) return 0;
    c[i] = {loan.at, loan.end - envelope_plain_room, loan.end, nullptr, loan.line_break};
    if (i == 0) last_x = loan.last_x;
  }
  const curve_reader& first = *curves[0];
  const char sep = first.layout.separator;
  // Every curve reads its numbers alike (curve_reads_x_alike): with a
  // decimal comma, the output's texts have points.
  const bool comma = first.layout.decimal_comma;
  const char point = comma ? ',' : '.';
  const char* last_x_at = nullptr;  // the X text of the last row merged
  x_shape shape_of_x;
  y_shape shape;  // of the first curve's Y in the row before
  size_t rows = 0;
  for (;;) {
    // The first curve: X (it must not fall), then Y.
    cursor& c0 = c[0];
    if (c0.at > c0.limit) break;
    std::string_view x_text, y_text;
    const char* p = nullptr;
    if (shape_of_x.known && shaped_x_rises(shape_of_x, c0.at)) {
      x_text = std::string_view(c0.at, shape_of_x.size);
      p = c0.at + shape_of_x.size;
    } else {
      // Read as a number, against the X before read so too.
      double x = 0;
      p = envelope_plain_number(c0.at, point, first.x_shift, x_text, x);
      if (last_x_at) {
        std::string_view before;
        envelope_plain_number(last_x_at, point, first.x_shift, before, last_x);
      }
      if (!p || *p != sep || x < last_x || x_text.size() > curve_text_slack) break;
      shape_x(shape_of_x, c0.at, x_text.size());
    }
    // Y: of the shape the row before had, or read as a number (and its
    // shape taken).
    const char* const y0 = p + 1;
    decimal_number y;
    uint64_t kept_key = 0;
    if (shape.fits && shaped_key(shape, y0, kept_key)) {
      y_text = std::string_view(y0, shape.size);
      p = y0 + shape.size;
    } else {
      p = envelope_plain_decimal(y0, point, y_text, y);
      if (!p) break;
      shape = shape_of(y_text, y.negative);
      if (shape.fits) shaped_key(shape, y0, kept_key);
    }
    if (!(c0.next = envelope_plain_line_end(p, c0.end, c0.line_break, sep))) break;
    // The others: the same X text, then a Y of the first one's shape, or
    // else one with as many decimals.
    const size_t x_size = x_text.size();
    const envelope_text_16 x_same =
        shape_of_x.known ? envelope_text_16(c0.at, shape_of_x.text[0], shape_of_x.text[1])
                         : envelope_text_16(x_text.data(), x_size);
    std::string_view kept_text = y_text;
    bool all = true;
    if (shape.fits) {
      const char* kept_at = y_text.data();
      for (size_t i = 1; i < n && all; ++i) {
        cursor& ci = c[i];
        const char* const yi = ci.at + x_size + 1;
        uint64_t key = 0;
        all = ci.at <= ci.limit && ci.at[x_size] == sep && x_same.at(ci.at) &&
              shaped_key(shape, yi, key) &&
              (ci.next = envelope_plain_line_end(yi + y_text.size(), ci.end, ci.line_break, sep));
        const bool take = merge_replaces(key, kept_key);  // ties keep the earlier curve
        kept_key = take ? key : kept_key;
        kept_at = take ? yi : kept_at;
      }
      kept_text = std::string_view(kept_at, y_text.size());
    } else {
      int64_t kept_value = decimal_signed(y);
      for (size_t i = 1; i < n && all; ++i) {
        cursor& ci = c[i];
        std::string_view text;
        decimal_number d;
        const char* q = nullptr;
        all = ci.at <= ci.limit && ci.at[x_size] == sep && x_same.at(ci.at) &&
              (q = envelope_plain_decimal(ci.at + x_size + 1, point, text, d)) &&
              d.decimals == y.decimals &&
              (ci.next = envelope_plain_line_end(q, ci.end, ci.line_break, sep));
        const int64_t value = decimal_signed(d);
        const bool take = all && merge_replaces(value, kept_value);
        kept_value = take ? value : kept_value;
        kept_text = take ? text : kept_text;
      }
    }
    if (!all) break;
    if (comma)
      envelope_output_row_points(out, x_text, kept_text);
    else
      envelope_output_row(out, x_text, kept_text);
    last_x_at = x_text.data();
    for (size_t i = 0; i < n; ++i) c[i].at = c[i].next;
    ++rows;
  }
  if (rows == 0) return 0;
  std::string_view text;
  envelope_plain_number(last_x_at, point, first.x_shift, text, last_x);
  for (size_t i = 0; i < n; ++i)
    curve_take_back(*curves[i], c[i].at, static_cast<long>(rows), last_x);
  return rows;
}

}  // namespace

size_t envelope_plain_run(const std::vector<curve_reader*>& curves, envelope_output& out) {
  switch (curves.size()) {
    case 2:
      return run<2>(curves, out);
    case 3:
      return run<3>(curves, out);
    case 4:
      return run<4>(curves, out);  // the merge's groups, and most envelopes
    default:
      return run<0>(curves, out);
  }
}
