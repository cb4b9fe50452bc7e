// The plainest data rows, the bulk of most curve files, read straight from
// a reader's buffer: "X<sep>Y" and the line end (or a separator and the
// rest of the line, unread), no blanks, numbers of at most 15 digits
// without an exponent, the trace in the first Y column. Inline, so that the
// lockstep merge reads a row of each curve without a call; anything else
// is left to curve_next, which gives the same row.
//
// Sections: digits eight at a time; a plain number; a plain row; the next
// plain row of a reader.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/decimal_scan.h"
#include "curves/curve_reader.h"

// ---- A plain number ----

// Bytes a plain row may look at from its start: two numbers of at most 15
// digits with sign and point, read eight bytes at a time, the separator and
// a CR LF.
inline constexpr ptrdiff_t envelope_plain_room = 96;

// The digits at p appended to `digits`, at most two words; stops after 16,
// which the caller refuses.
[[gnu::noinline]] inline const char* envelope_plain_digits(const char* p, uint64_t& digits,
                                                           int& count) {
  for (int words = 0; words < 2; ++words) {
    const decimal_digit_word w = decimal_digit_word_at(p);
    if (w.not_digit) {
      const int run = std::countr_zero(w.not_digit) >> 3;
      if (run > 0)
        digits =
            digits * decimal_integer_powers[run] + decimal_eight_digits(w.digits << (64 - 8 * run));
      count += run;
      return p + run;
    }
    digits = digits * decimal_integer_powers[8] + decimal_eight_digits(w.digits);
    count += 8;
    p += 8;
  }
  return p;
}

// A plain number at p: [sign] digits [point digits] ('.' or `point`), 1 to
// 15 digits. nullptr when it is not one. A number that ends within the
// eight bytes after its sign is read from one word.
[[gnu::always_inline]] inline const char* envelope_plain_decimal(const char* p, char point,
                                                                 std::string_view& text,
                                                                 decimal_number& number) {
  const char* const start = p;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  uint64_t digits = 0;
  int count = 0, fraction = 0;
  const decimal_digit_word w = decimal_digit_word_at(p);
  const int first = w.not_digit ? std::countr_zero(w.not_digit) >> 3 : 8;
  const bool point_first = first < 8 && (p[first] == point || p[first] == '.');
  const uint64_t after = point_first ? w.not_digit & ~(uint64_t(0x80) << (8 * first)) : 0;
  if (first < 8 && !point_first) {
    // digits only, ending in this word
    if (first > 0) digits = decimal_eight_digits(w.digits << (64 - 8 * first));
    count = first;
    p += first;
  } else if (after) {
    // digits, a point, digits, ending in this word: the point taken out
    const int end = std::countr_zero(after) >> 3;
    const uint64_t low = (uint64_t(1) << (8 * first)) - 1;
    const uint64_t joined = (w.digits & low) | ((w.digits >> 8) & ~low);
    count = end - 1;
    if (count > 0) digits = decimal_eight_digits(joined << (64 - 8 * count));
    fraction = end - first - 1;
    p += end;
  } else {
    // Eight digits or more: where they end in a second word with no point
    // (frequencies in Hz), from the two words; otherwise digit runs in turn.
    const decimal_digit_word w2 = decimal_digit_word_at(p + 8);
    const int more = first == 8 && w2.not_digit ? std::countr_zero(w2.not_digit) >> 3 : 8;
    if (more < 8 && p[8 + more] != point && p[8 + more] != '.') {
      digits = decimal_eight_digits(w.digits);
      if (more > 0)
        digits = digits * decimal_integer_powers[more] +
                 decimal_eight_digits(w2.digits << (64 - 8 * more));
      count = 8 + more;
      p += count;
    } else {
      p = envelope_plain_digits(p, digits, count);
      if (count > 15) return nullptr;
      if (*p == point || *p == '.') {
        const char* const first_fraction = ++p;
        p = envelope_plain_digits(p, digits, count);
        fraction = static_cast<int>(p - first_fraction);
      }
    }
  }
  if (count == 0 || count > 15) return nullptr;
  number = {digits, fraction, negative};
  text = std::string_view(start, p - start);
  return p;
}

// The value of a plain number with `shift` decades added: the digits are
// an exact integer scaled once by an exact power of ten, so rounded once as
// from_chars rounds. False where the scale is past the exact powers.
inline bool envelope_decimal_value(const decimal_number& number, int shift, double& value) {
  return decimal_scaled(number.digits, number.negative, shift - number.decimals, value);
}

// Y of a row as a double.
inline double curve_row_y(const curve_row& row) {
  double y = row.y;
  if (row.y_pending) envelope_decimal_value(row.y_decimal, 0, y);
  return y;
}

// A plain number at p with its value (see the two above).
[[gnu::always_inline]] inline const char* envelope_plain_number(const char* p, char point,
                                                                int shift, std::string_view& text,
                                                                double& value) {
  decimal_number number;
  p = envelope_plain_decimal(p, point, text, number);
  return p && envelope_decimal_value(number, shift, value) ? p : nullptr;
}

// ---- A plain row ----

// The first `count` bytes of a word (8 or more: all of it).
inline uint64_t envelope_low_bytes(size_t count) {
  return count >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * count)) - 1;
}

// A text of 1 to 16 bytes with 16 bytes readable from its start, held as
// two words and masks, to be compared with many others.
struct envelope_text_16 {
  uint64_t word0 = 0, word1 = 0, mask0 = 0, mask1 = 0;
  // The text at `text` whose bytes are those of `mask0` and `mask1`.
  envelope_text_16(const char* text, uint64_t mask0_, uint64_t mask1_)
      : mask0(mask0_), mask1(mask1_) {
    std::memcpy(&word0, text, 8);
    std::memcpy(&word1, text + 8, 8);
  }
  explicit envelope_text_16(const char* text, size_t size) {
    std::memcpy(&word0, text, 8);
    std::memcpy(&word1, text + 8, 8);
    mask0 = envelope_low_bytes(size);
    mask1 = envelope_low_bytes(size > 8 ? size - 8 : 0);
  }
  // Whether the text's bytes are at p (16 bytes readable there).
  bool at(const char* p) const {
    uint64_t a0, a1;
    std::memcpy(&a0, p, 8);
    std::memcpy(&a1, p + 8, 8);
    return (((a0 ^ word0) & mask0) | ((a1 ^ word1) & mask1)) == 0;
  }
};

// Whether the `size` bytes at a and b are the same, size 1 to 16; both
// have 16 bytes readable.
inline bool envelope_same_16(const char* a, const char* b, size_t size) {
  return envelope_text_16(b, size).at(a);
}

// Where the next line starts after a plain row's Y at p: after the line
// end, or after a separator and the rest of the line; nullptr otherwise.
[[gnu::always_inline]] inline const char* envelope_plain_line_end(const char* p,
                                                                  const char* const end, char brk,
                                                                  char sep) {
  if (*p == brk) return p + 1;
  if (*p == '\r' && p[1] == '\n') return p + 2;  // brk is '\n' here: CR LF
  if (*p != sep) return nullptr;
  const char* hit = static_cast<const char*>(std::memchr(p, brk, end - p));
  return hit ? hit + 1 : nullptr;
}

// The plain row at p, with at least envelope_plain_room bytes before `end`.
// Where `same_x` is given and the row starts with its X text followed by
// the separator, X is that row's value without reading it again (the
// caller vouches that both files read X alike: curve_reads_x_alike; the
// same whole cell then has the same value on any path). With `keep_y`, Y
// stays as written (curve_row::y_pending). Returns where the next line
// starts, or nullptr for any other row.
template <bool keep_y = false>
[[gnu::always_inline]] inline const char* envelope_plain_row(const curve_reader& r, const char* p,
                                                             const char* const end,
                                                             const curve_row* same_x,
                                                             curve_row& row) {
  const char sep = r.layout.separator;
  const char point = r.layout.decimal_comma ? ',' : '.';
  const size_t x_size = same_x ? same_x->x_text.size() : 0;
  if (x_size > 0 && x_size <= 16 && p[x_size] == sep &&
      envelope_same_16(p, same_x->x_text.data(), x_size)) {
    row.x_text = std::string_view(p, x_size);
    row.x = same_x->x;
    p += x_size;
  } else {
    p = envelope_plain_number(p, point, r.x_shift, row.x_text, row.x);
    if (!p || *p != sep) return nullptr;
  }
  if constexpr (keep_y)
    p = envelope_plain_decimal(p + 1, point, row.y_text, row.y_decimal);
  else
    p = envelope_plain_number(p + 1, point, 0, row.y_text, row.y);
  if (!p) return nullptr;
  row.y_pending = keep_y;
  return envelope_plain_line_end(p, end, r.line_break, sep);
}

// ---- The next plain row of a reader ----

// The reader's next row where it is a plain one whose X does not fall, its
// Y kept as written (curve_row_y gives its value); false (nothing
// taken) otherwise, and curve_next then reads the row
// (or refuses it).
[[gnu::always_inline]] inline bool envelope_next_plain(curve_reader& r, curve_row& row,
                                                       const curve_row* same_x) {
  curve_loan loan;
  if (!r.plain || !curve_lend(r, envelope_plain_room, loan)) return false;
  const char* const next = envelope_plain_row<true>(r, loan.at, loan.end, same_x, row);
  if (!next || row.x < loan.last_x) return false;
  curve_take_back(r, next, 1, row.x);
  row.line = r.line;
  return true;
}
