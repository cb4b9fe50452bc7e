#include "report/report_list.h"

#include "report/report_items.h"

std::string report_curve_name(std::string_view item) {
  size_t keep = item.size() > 5 ? item.size() - 5 : 0;
  return std::string(item.substr(0, keep)) + "B.CSV";
}

std::string report_output_name(std::string_view first_item) {
  size_t keep = first_item.size() > 11 ? first_item.size() - 11 : 0;
  return std::string(first_item.substr(0, keep)) + "-WC.CSV";
}

std::vector<report_group> report_read_list(std::string_view text) {
  std::vector<report_group> groups;
  report_items items = report_items_over(text);
  std::string item;
  while (!report_items_at_end(items)) {
    report_group group;
    for (int i = 0; i < report_curves_per_group; ++i) {
      if (!report_next_item(items, item)) break;
      group.items[i] = report_trim_spaces(item);
      group.curve_names[i] = report_curve_name(group.items[i]);
      ++group.item_count;
    }
    group.output_name = report_output_name(group.items[0]);
    groups.push_back(group);
  }
  return groups;
}
