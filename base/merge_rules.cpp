#include "base/merge_rules.h"

namespace {

// LEFT$(item, LEN(item) - cut): the item less its last `cut` characters,
// nothing when it is shorter.
std::string_view cut_end(std::string_view item, int cut) {
  const size_t drop = static_cast<size_t>(cut);
  return item.substr(0, item.size() > drop ? item.size() - drop : 0);
}

}  // namespace

std::string merge_curve_name(std::string_view item) {
  return std::string(cut_end(item, merge_curve_cut)) + merge_curve_mark + merge_extension;
}

std::string merge_output_name(std::string_view first_item) {
  return std::string(cut_end(first_item, merge_output_cut)) + merge_output_mark + merge_extension;
}
