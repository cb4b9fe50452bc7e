// The plainest data rows, the bulk of most curve files, read straight from
// a reader's buffer: "X<sep>Y" and the line end (or a separator and the
// rest of the line, unread), no blanks, numbers of at most 15 digits
// without an exponent, the trace in the first Y column. Inline, so that the
// lockstep merge reads a row of each curve without a call; anything else
// is left to envelope_next, which gives the same row.
//
// Sections: digits eight at a time; a plain number; a plain row; the next
// plain row of a reader.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "envelope/envelope_reader.h"

// ---- Digits eight at a time ----

// Powers of ten a double holds exactly, and those a uint64_t step needs.
inline constexpr double envelope_exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr uint64_t envelope_integer_powers[] = {1,      10,      100,      1000,     10000,
                                                       100000, 1000000, 10000000, 100000000};

// Eight digit bytes less '0' (the first in the lowest byte) as a number.
inline uint64_t envelope_eight_digits(uint64_t x) {
  x = x * 10 + (x >> 8);
  return (((x & 0x000000FF000000FF) * (100 + (uint64_t(1000000) << 32))) +
          (((x >> 16) & 0x000000FF000000FF) * (1 + (uint64_t(10000) << 32)))) >>
         32;
}

// The eight bytes at p less '0', and the high bit set in each byte of
// `not_digit` that is not a digit.
struct envelope_digit_word {
  uint64_t digits = 0;
  uint64_t not_digit = 0;
};

inline envelope_digit_word envelope_digit_word_at(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  const uint64_t x = word ^ 0x3030303030303030;  // digits now 0..9, nothing else is
  return {x, (((x & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | x) & 0x8080808080808080};
}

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
    const envelope_digit_word w = envelope_digit_word_at(p);
    if (w.not_digit) {
      const int run = std::countr_zero(w.not_digit) >> 3;
      if (run > 0)
        digits = digits * envelope_integer_powers[run] +
                 envelope_eight_digits(w.digits << (64 - 8 * run));
      count += run;
      return p + run;
    }
    digits = digits * envelope_integer_powers[8] + envelope_eight_digits(w.digits);
    count += 8;
    p += 8;
  }
  return p;
}

// A plain number at p: [sign] digits [point digits] ('.' or `point`), 1 to
// 15 digits, its value the digits as an exact integer scaled once by an
// exact power of ten (`shift` decades added), so rounded once as
// from_chars rounds. nullptr when it is not one. A number that ends within
// the eight bytes after its sign is read from one word.
[[gnu::always_inline]] inline const char* envelope_plain_number(const char* p, char point,
                                                                int shift, std::string_view& text,
                                                                double& value) {
  const char* const start = p;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  uint64_t digits = 0;
  int count = 0, fraction = 0;
  const envelope_digit_word w = envelope_digit_word_at(p);
  const int first = w.not_digit ? std::countr_zero(w.not_digit) >> 3 : 8;
  const bool point_first = first < 8 && (p[first] == point || p[first] == '.');
  const uint64_t after = point_first ? w.not_digit & ~(uint64_t(0x80) << (8 * first)) : 0;
  if (first < 8 && !point_first) {
    // digits only, ending in this word
    if (first > 0) digits = envelope_eight_digits(w.digits << (64 - 8 * first));
    count = first;
    p += first;
  } else if (after) {
    // digits, a point, digits, ending in this word: the point taken out
    const int end = std::countr_zero(after) >> 3;
    const uint64_t low = (uint64_t(1) << (8 * first)) - 1;
    const uint64_t joined = (w.digits & low) | ((w.digits >> 8) & ~low);
    count = end - 1;
    if (count > 0) digits = envelope_eight_digits(joined << (64 - 8 * count));
    fraction = end - first - 1;
    p += end;
  } else {
    p = envelope_plain_digits(p, digits, count);
    if (count > 15) return nullptr;
    if (*p == point || *p == '.') {
      const char* const first_fraction = ++p;
      p = envelope_plain_digits(p, digits, count);
      fraction = static_cast<int>(p - first_fraction);
    }
  }
  if (count == 0 || count > 15) return nullptr;
  const int scale = shift - fraction;
  if (scale < -22 || scale > 22) return nullptr;
  double v = static_cast<double>(digits);
  v = scale >= 0 ? v * envelope_exact_powers[scale] : v / envelope_exact_powers[-scale];
  value = negative ? -v : v;
  text = std::string_view(start, p - start);
  return p;
}

// ---- A plain row ----

// Whether the `size` bytes at a and b are the same, size 1 to 16; both
// have 16 bytes readable.
inline bool envelope_same_16(const char* a, const char* b, size_t size) {
  uint64_t a0, a1, b0, b1;
  std::memcpy(&a0, a, 8);
  std::memcpy(&b0, b, 8);
  std::memcpy(&a1, a + 8, 8);
  std::memcpy(&b1, b + 8, 8);
  const uint64_t mask0 = size >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * size)) - 1;
  const uint64_t mask1 = size >= 16 ? ~uint64_t(0)
                         : size > 8 ? (uint64_t(1) << (8 * (size - 8))) - 1
                                    : 0;
  return (((a0 ^ b0) & mask0) | ((a1 ^ b1) & mask1)) == 0;
}

// The plain row at p, with at least envelope_plain_room bytes before `end`.
// Where `same_x` is given and the row starts with its X text followed by
// the separator, X is that row's value without reading it again (the
// caller vouches that both files read X alike: envelope_reads_x_alike; the
// same whole cell then has the same value on any path). Returns where the
// next line starts, or nullptr for any other row.
[[gnu::always_inline]] inline const char* envelope_plain_row(const envelope_reader& r,
                                                             const char* p, const char* const end,
                                                             const envelope_row* same_x,
                                                             envelope_row& row) {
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
  p = envelope_plain_number(p + 1, point, 0, row.y_text, row.y);
  if (!p) return nullptr;
  const char brk = r.line_break;
  if (*p == brk) return p + 1;
  if (*p == '\r' && p[1] == '\n') return p + 2;  // brk is '\n' here: CR LF
  if (*p != sep) return nullptr;
  const char* hit = static_cast<const char*>(std::memchr(p, brk, end - p));
  return hit ? hit + 1 : nullptr;
}

// ---- The next plain row of a reader ----

// The reader's next row where it is a plain one whose X does not fall;
// false (nothing taken) otherwise, and envelope_next then reads the row
// (or refuses it).
[[gnu::always_inline]] inline bool envelope_next_plain(envelope_reader& r, envelope_row& row,
                                                       const envelope_row* same_x) {
  if (!r.plain || r.has_pending || r.done) return false;
  const char* const base = r.buffer.data();
  const char* const end = base + r.end;
  const char* const from = base + r.at;
  if (end - from < envelope_plain_room) return false;
  const char* const next = envelope_plain_row(r, from, end, same_x, row);
  if (!next || row.x < r.last_x) return false;
  r.last_x = row.x;
  r.at = next - base;
  row.line = ++r.line;
  return true;
}
