// Random sequences of string creation, assignment, release, sweeps and
// packing; after every step the store's invariants must hold and every live
// string must still hold its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_store.h"
#include "runtime/strings/str_store_state.h"
#include "tests/support/runtime_fixture.h"

using namespace strings_internal;

namespace {

// Pairs a store descriptor with the bytes the test last put into it, so check() can compare the
// store's content against an independent copy.
struct tracked {
  str_desc* s;
  std::string want;
};

class StrStoreProperty : public runtime_fixture {
 protected:
  // Fixed seed, so a failing sequence can be replayed; the test reseeds it for each run.
  std::mt19937 rng{1};
  std::vector<tracked> vars;        // permanent strings, pool and low
  std::vector<tracked> temps;       // temporaries of the current statement
  // A deque, because push_back never moves earlier elements, so characters handed to
  // str_from_chars keep their address for the rest of the run.
  std::deque<std::string> outside;  // characters of read-only temporaries

  // Uniform in 0..n-1; n must be at least 1, since n == 0 wraps to the whole uint32 range.
  // Example: pick(12) yields 0 to 11.
  uint32_t pick(size_t n) {
    return std::uniform_int_distribution<uint32_t>(0, static_cast<uint32_t>(n - 1))(rng);
  }

  // The length is uniform in 0..max_len inclusive, so empty strings occur; max_len 0 always yields
  // "".
  std::string random_text(uint32_t max_len) {
    std::string t(pick(max_len + 1), ' ');
    for (char& c : t) c = static_cast<char>('a' + pick(26));
    return t;
  }

  // low chooses the low-memory segment over the pool, and temporary puts the string on the
  // temporaries' list; memcpy is skipped for empty text.
  tracked make(bool low, bool temporary, uint32_t max_len) {
    std::string t = random_text(max_len);
    str_desc* s = low ? str_new_low(static_cast<uint32_t>(t.size()), temporary)
                      : str_new(static_cast<uint32_t>(t.size()), temporary);
    if (!t.empty()) std::memcpy(s->chars, t.data(), t.size());
    return {s, t};
  }

  // Checks a pool list: address order, entry numbers, the live last entry.
  void check_list(const str_list& list, const uint8_t* base, uint64_t limit, bool low) {
    // end is where the previous live string's characters stop; it starts at base, so the first
    // live string may begin anywhere from offset 0.
    const uint8_t* end = base;
    for (uint32_t i = 0; i < list.count; ++i) {
      const str_desc* d = list.entries[i];
      ASSERT_NE(d, nullptr) << "entry " << i;
      if (d == str_dead()) continue;
      ASSERT_EQ(d->pool_index, i);
      ASSERT_EQ(d->in_low_memory, low ? 1 : 0);
      ASSERT_GE(d->chars, end) << "entry " << i << " out of address order";
      end = d->chars + d->length;
      ASSERT_LE(static_cast<uint64_t>(end - base), limit);
    }
    // The last entry must be live, so count never ends on dead entries.
    if (list.count > 0) {
      ASSERT_NE(list.entries[list.count - 1], str_dead());
    }
    // The fill mark must lie at or past the end of the last live string.
    const uint32_t top = low ? g_strings.low_top : g_strings.pool_used;
    ASSERT_GE(base + top, end);
  }

  void check() {
    const string_store& st = g_strings;
    ASSERT_LE(st.pool_used, st.pool_capacity);
    ASSERT_NO_FATAL_FAILURE(check_list(st.pool_list, st.pool, st.pool_capacity, false));
    ASSERT_LE(st.low_top, st.low_desc_top);
    // The low segment's limit is low_desc_top, which must sit at or above low_top.
    ASSERT_NO_FATAL_FAILURE(check_list(st.low_list, low_segment(), st.low_desc_top, true));
    // Entry 0 is reserved as null, so live temporaries carry indices from 1.
    ASSERT_GE(st.temp_list.count, 1u);
    ASSERT_EQ(st.temp_list.entries[0], nullptr);
    for (uint32_t i = 1; i < st.temp_list.count; ++i) {
      const str_desc* d = st.temp_list.entries[i];
      if (d == str_dead()) continue;
      ASSERT_EQ(d->temp_index, i);
      ASSERT_EQ(d->is_temp, 1);
    }
    // Each tracked string must hold its expected bytes and be what its own list slot points back
    // to.
    for (const auto* group : {&vars, &temps}) {
      for (const tracked& t : *group) {
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(t.s->chars),
                              static_cast<size_t>(t.s->length)),
                  t.want);
        const str_list& list = t.s->in_low_memory ? st.low_list : st.pool_list;
        ASSERT_EQ(list.entries[t.s->pool_index], t.s);
        if (t.s->low_desc) {
          // The low descriptor holds length and character offset as little-endian 16-bit values:
          // length 300 is stored as bytes 44 and 1.
          ASSERT_EQ(t.s->low_desc[0] | t.s->low_desc[1] << 8, t.s->length);
          ASSERT_EQ(t.s->low_desc[2] | t.s->low_desc[3] << 8, t.s->chars - low_segment());
        }
      }
    }
  }

  // One random step.
  void step() {
    // Of 12 outcomes: 2 new temporary, 1 new variable, 3 assignment, 1 release of a variable, 1
    // consumed temporary, 2 end of statement, 1 large temporary, 2 compaction.
    switch (pick(12)) {
      case 0:
      case 1:
        temps.push_back(make(pick(4) == 0, true, 80));
        break;
      case 2:
        if (vars.size() < 60) vars.push_back(make(pick(4) == 0, false, 40));
        break;
      case 3:
      case 4:
      case 5: {  // assignment from a temporary (consumed), a variable or a read-only text
        if (vars.empty()) break;
        tracked& dest = vars[pick(vars.size())];
        const uint32_t kind = pick(3);
        // With kind 0 and no temporaries, control falls to the read-only branch.
        if (kind == 0 && !temps.empty()) {
          const uint32_t i = pick(temps.size());
          if (dest.s->in_low_memory && temps[i].want.size() > 1000) break;  // the segment is 64 KiB
          str_assign(dest.s, temps[i].s);
          dest.want = temps[i].want;
          // The temporary is consumed by the assignment, so it leaves temps; otherwise check()
          // would read a released descriptor.
          temps.erase(temps.begin() + i);
        } else if (kind == 1) {
          const tracked& src = vars[pick(vars.size())];
          if (dest.s->in_low_memory && src.want.size() > 1000) break;
          str_assign(dest.s, src.s);
          dest.want = src.want;
        } else {
          outside.push_back(random_text(120));
          str_assign(dest.s, str_from_chars(outside.back().data(),
                                            static_cast<uint32_t>(outside.back().size())));
          dest.want = outside.back();
        }
        break;
      }
      case 6:
        if (!vars.empty() && pick(3) == 0) {
          const uint32_t i = pick(vars.size());
          str_free(vars[i].s);
          vars.erase(vars.begin() + i);
        }
        break;
      case 7:
        if (!temps.empty()) {  // an operation consumes a temporary
          const uint32_t i = pick(temps.size());
          str_free(temps[i].s);
          temps.erase(temps.begin() + i);
        }
        break;
      case 8:
      case 9:  // end of statement
        // Mark 1 sweeps every temporary above reserved entry 0, so all tracked temporaries are
        // gone and temps is cleared to match.
        str_free_temps(1, 0);
        temps.clear();
        break;
      case 10:
        if (pick(8) == 0) {  // a large temporary forces packing and growth
          // With max_len 0 this is always an empty temporary, released at once.
          tracked big = make(false, true, 0);
          str_free(big.s);
          // Between 200000 and 599999 bytes.
          str_desc* s = str_new(200000 + pick(400000), true);
          std::memset(s->chars, 'B', static_cast<size_t>(s->length));
          temps.push_back({s, std::string(static_cast<size_t>(s->length), 'B')});
        }
        break;
      default:
        // An even split between packing the pool and packing the low segment.
        if (pick(2) == 0)
          pool_compact(0);
        else
          low_pool_compact(0);
        break;
    }
  }
};

}  // namespace

// Six seeds of 4000 steps; strings_reset, clearing vars and temps, and reseeding start each run
// afresh.
TEST_F(StrStoreProperty, InvariantsHoldOverRandomSequences) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    strings_reset();
    vars.clear();
    temps.clear();
    rng.seed(seed);
    for (int i = 0; i < 4000; ++i) {
      step();
      // Stops at the first broken invariant and reports seed and step for replay.
      ASSERT_NO_FATAL_FAILURE(check()) << "seed " << seed << " step " << i;
    }
  }
}
