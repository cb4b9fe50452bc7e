// The list file and the names the merge makes from it.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

constexpr int report_curves_per_group = 4;

struct report_group {
  std::array<std::string, report_curves_per_group> items;        // list items, trimmed
  std::array<std::string, report_curves_per_group> curve_names;  // the files the merge reads
  std::string output_name;  // the file the merge writes
  int item_count = 0;       // items the list holds for this group (4 unless it ends early)
};

// The curve file of a list item: the item less its last 5 characters, then
// "B.CSV" ("RUN_A01A.CSV" -> "RUN_A01B.CSV").
std::string report_curve_name(std::string_view item);
// The output of a group: its first item less its last 11 characters, then
// "-WC.CSV" ("RUN_A01A.CSV" -> "R-WC.CSV").
std::string report_output_name(std::string_view first_item);

// The groups of a list file's text, as the merge takes them: while the list
// has not ended, four items make a group. A list that ends inside a group
// gives a last group with item_count < 4 (the merge stops there with
// "Input past end of file").
std::vector<report_group> report_read_list(std::string_view text);
