// Fuzz target for the string store: an arbitrary sequence of operations on
// a few variables (pool and low memory) and the temporaries of the current
// statement: creation, assignment from temporaries, variables and read-only
// texts, concatenation, LEFT$, RIGHT$, MID$, UCASE$, release, statement
// sweeps, packing and growth. After every operation the store's invariants
// must hold and every live string must hold the bytes of its model.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "runtime/control/error.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_ops.h"
#include "runtime/strings/str_store.h"
#include "runtime/strings/str_store_state.h"
#include "tests/support/fuzz_runtime.h"

using namespace strings_internal;

namespace {

struct tracked {
  str_desc* s;
  std::string want;
};

// Reads the fuzz input as a stream of small numbers.
struct reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint32_t byte() { return at < size ? data[at++] : 0; }
  uint32_t pick(size_t n) { return n == 0 ? 0 : byte() % static_cast<uint32_t>(n); }
  std::string text(uint32_t max_len) {
    std::string t(pick(max_len + 1), ' ');
    for (char& c : t) c = static_cast<char>(byte());
    return t;
  }
};

[[noreturn]] void fail(const char* what, size_t step) {
  std::fprintf(stderr, "operation %zu: %s\n", step, what);
  std::abort();
}

#define CHECK(cond) \
  if (!(cond)) fail(#cond, step)

void check_list(const str_list& list, const uint8_t* base, uint64_t limit, bool low, size_t step) {
  const uint8_t* end = base;
  for (uint32_t i = 0; i < list.count; ++i) {
    const str_desc* d = list.entries[i];
    CHECK(d != nullptr);
    if (d == str_dead()) continue;
    CHECK(d->pool_index == i);
    CHECK(d->in_low_memory == (low ? 1 : 0));
    CHECK(d->length >= 0);
    CHECK(d->chars >= end);  // address order, no overlap
    end = d->chars + d->length;
    CHECK(static_cast<uint64_t>(end - base) <= limit);
  }
  if (list.count > 0) CHECK(list.entries[list.count - 1] != str_dead());
  const uint32_t top = low ? g_strings.low_top : g_strings.pool_used;
  CHECK(base + top >= end);
}

void check(const std::vector<tracked>& vars, const std::vector<tracked>& temps, size_t step) {
  const string_store& st = g_strings;
  CHECK(st.pool_used <= st.pool_capacity);
  check_list(st.pool_list, st.pool, st.pool_capacity, false, step);
  CHECK(st.low_top <= st.low_desc_top);
  check_list(st.low_list, low_segment(), st.low_desc_top, true, step);
  CHECK(st.temp_list.count >= 1);
  CHECK(st.temp_list.entries[0] == nullptr);
  for (uint32_t i = 1; i < st.temp_list.count; ++i) {
    const str_desc* d = st.temp_list.entries[i];
    if (d == str_dead()) continue;
    CHECK(d->temp_index == i);
    CHECK(d->is_temp == 1);
  }
  for (const auto* group : {&vars, &temps}) {
    for (const tracked& t : *group) {
      CHECK(static_cast<size_t>(t.s->length) == t.want.size());
      CHECK(t.want.empty() || std::memcmp(t.s->chars, t.want.data(), t.want.size()) == 0);
      if (t.s->is_readonly) continue;
      const str_list& list = t.s->in_low_memory ? st.low_list : st.pool_list;
      CHECK(list.entries[t.s->pool_index] == t.s);
      if (t.s->low_desc) {
        CHECK((t.s->low_desc[0] | t.s->low_desc[1] << 8) == t.s->length);
        CHECK((t.s->low_desc[2] | t.s->low_desc[3] << 8) == t.s->chars - low_segment());
      }
    }
  }
}

bool is_var(const std::vector<tracked>& vars, const str_desc* s) {
  for (const tracked& v : vars)
    if (v.s == s) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_runtime_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input starts from a store with nothing live; a full reset (slow
  // under the sanitizers) only when an earlier input made it grow.
  const string_store& st = g_strings;
  if (st.pool_capacity != pool_initial_bytes || st.pool_list.capacity != list_initial_capacity ||
      st.low_list.capacity != list_initial_capacity ||
      st.temp_list.capacity != list_initial_capacity)
    strings_reset();
  error_reset();
  reader in{data, size};
  std::vector<tracked> vars;
  std::vector<tracked> temps;       // temporaries of the current statement
  std::deque<std::string> outside;  // characters of read-only temporaries

  // An argument: a temporary (consumed by the operation) or a variable.
  auto argument = [&](bool& was_temp) -> tracked {
    was_temp = !temps.empty() && (vars.empty() || in.pick(2) == 0);
    if (was_temp) {
      size_t i = in.pick(temps.size());
      tracked t = temps[i];
      temps.erase(temps.begin() + static_cast<std::ptrdiff_t>(i));
      return t;
    }
    if (vars.empty()) {
      was_temp = true;
      std::string t = in.text(40);
      str_desc* s = str_new(static_cast<uint32_t>(t.size()), true);
      if (!t.empty()) std::memcpy(s->chars, t.data(), t.size());
      return {s, t};
    }
    return vars[in.pick(vars.size())];
  };
  // The result of a function: a temporary unless it is a variable passed through.
  auto result = [&](str_desc* r, const std::string& want) {
    if (!is_var(vars, r)) temps.push_back({r, want});
  };

  for (size_t step = 0; in.more() && step < 2000; ++step) {
    switch (in.pick(14)) {
      case 0:
      case 1: {  // a new temporary, in the pool or in low memory
        bool low = in.pick(4) == 0;
        std::string t = in.text(low ? 60 : 200);
        str_desc* s = low ? str_new_low(static_cast<uint32_t>(t.size()), true)
                          : str_new(static_cast<uint32_t>(t.size()), true);
        if (!t.empty()) std::memcpy(s->chars, t.data(), t.size());
        temps.push_back({s, t});
        break;
      }
      case 2:  // a new variable
        if (vars.size() < 24) {
          bool low = in.pick(3) == 0;
          str_desc* s = low ? str_new_low(0, false) : str_new(0, false);
          vars.push_back({s, ""});
        }
        break;
      case 3:
      case 4: {  // assignment from a temporary, a variable or a read-only text
        if (vars.empty()) break;
        tracked& dest = vars[in.pick(vars.size())];
        uint32_t kind = in.pick(3);
        if (kind == 0 && !temps.empty()) {
          size_t i = in.pick(temps.size());
          if (dest.s->in_low_memory && temps[i].want.size() > 2000) break;  // a 64 KiB segment
          str_assign(dest.s, temps[i].s);
          dest.want = temps[i].want;
          temps.erase(temps.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (kind == 1) {
          const tracked& src = vars[in.pick(vars.size())];
          if (dest.s->in_low_memory && src.want.size() > 2000) break;
          std::string copy = src.want;
          str_assign(dest.s, src.s);
          dest.want = copy;
        } else {
          outside.push_back(in.text(120));
          str_assign(dest.s, str_from_chars(outside.back().data(),
                                            static_cast<uint32_t>(outside.back().size())));
          dest.want = outside.back();
        }
        break;
      }
      case 5: {  // concatenation
        bool a_temp = false, b_temp = false;
        tracked a = argument(a_temp);
        tracked b = argument(b_temp);
        if (a.want.size() + b.want.size() > 300000) break;
        if (a_temp && b_temp && a.s == b.s) break;  // one temporary is one argument
        str_desc* r = str_concat(a.s, b.s);
        // An empty side gives the other one back and stays listed itself.
        if (b.want.empty() && b_temp && r != b.s)
          temps.push_back(b);
        else if (a.want.empty() && a_temp && r != a.s)
          temps.push_back(a);
        result(r, a.want + b.want);
        break;
      }
      case 6:
      case 7: {  // LEFT$, RIGHT$, MID$
        bool was_temp = false;
        tracked a = argument(was_temp);
        int32_t n = static_cast<int32_t>(in.byte()) - 16;
        int32_t start = static_cast<int32_t>(in.byte()) - 16;
        const std::string& w = a.want;
        int32_t len = static_cast<int32_t>(w.size());
        std::string want;
        str_desc* r = nullptr;
        switch (in.pick(3)) {
          case 0: {
            int32_t k = n < 0 ? 0 : (n > len ? len : n);
            want = w.substr(0, static_cast<size_t>(k));
            r = str_left(a.s, n);
            break;
          }
          case 1: {
            int32_t k = n < 0 ? 0 : (n > len ? len : n);
            want = w.substr(static_cast<size_t>(len - k));
            r = str_right(a.s, n);
            break;
          }
          default: {
            int64_t from = start, count = n;
            if (from <= 0) {
              count -= 1 - from;
              from = 1;
            }
            if (count > 0 && from <= len)
              want = w.substr(static_cast<size_t>(from - 1),
                              static_cast<size_t>(std::min<int64_t>(count, len - from + 1)));
            r = str_mid(a.s, start, n, true);
            break;
          }
        }
        result(r, want);
        break;
      }
      case 8: {  // UCASE$
        bool was_temp = false;
        tracked a = argument(was_temp);
        std::string want = a.want;
        for (char& c : want)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        result(str_ucase(a.s), want);
        break;
      }
      case 9:
        if (!vars.empty() && in.pick(3) == 0) {  // a variable released
          size_t i = in.pick(vars.size());
          str_free(vars[i].s);
          vars.erase(vars.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
      case 10:
      case 11:  // end of statement
        str_free_temps(1, 0);
        temps.clear();
        break;
      case 12:
        if (in.pick(16) == 0) {  // large temporaries force packing and growth
          str_desc* s = str_new(30000 + 2000 * in.pick(128), true);
          std::memset(s->chars, 'B', static_cast<size_t>(s->length));
          temps.push_back({s, std::string(static_cast<size_t>(s->length), 'B')});
        }
        break;
      default:
        if (in.pick(2) == 0)
          pool_compact(0);
        else
          low_pool_compact(0);
        break;
    }
    check(vars, temps, step);
  }
  if (g_error.error_pending) {
    std::fprintf(stderr, "unexpected error %u\n", g_error.error_pending);
    std::abort();
  }
  str_free_temps(1, 0);
  for (tracked& v : vars) str_free(v.s);
  return 0;
}
