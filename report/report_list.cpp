/*
 * Splits a list file's text into groups of up to merge_curves_per_group trimmed items, each with
 * the curve file names and the output name the merge rules derive from them.
 */
#include "report/report_list.h"

#include "report/report_items.h"

std::vector<report_group> report_read_list(std::string_view text) {
  std::vector<report_group> groups;
  report_items items = report_items_over(text);
  std::string item;
  while (!report_items_at_end(items)) {
    report_group group;
    for (int i = 0; i < merge_curves_per_group; ++i) {
      // A list that ends inside a group leaves item_count below the group size, and that short
      // group is still returned.
      if (!report_next_item(items, item)) break;
      group.items[i] = report_trim_spaces(item);
      group.curve_names[i] = merge_curve_name(group.items[i]);
      ++group.item_count;
    }
    // The output name comes from the group's first item only.
    group.output_name = merge_output_name(group.items[0]);
    groups.push_back(group);
  }
  return groups;
}
