/*
 * Looks up a font number in a fixed six-entry table by a linear scan and returns a pointer into
 * the table, or nullptr when no entry matches.
 */
#include "runtime/display/font_metrics.h"

namespace {

const font_metrics table[] = {
    {8, 8, 8, 8, 0, false}, {14, 8, 14, 16, 1, false}, {16, 8, 16, 16, 0, false},
    {9, 16, 8, 8, 0, true}, {15, 16, 14, 16, 1, true}, {17, 16, 16, 16, 0, true},
};

}  // namespace

const font_metrics* font_metrics_find(uint32_t font) {
  for (const font_metrics& m : table)
    if (m.font == font) return &m;
  return nullptr;
}
