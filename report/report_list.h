// The list file read into groups, with the names the merge makes from it
// (base/merge_rules.h).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/merge_rules.h"

struct report_group {
  std::vector<std::string> items = std::vector<std::string>(merge_curves_per_group);  // trimmed
  // The files the merge reads (four; with --curves, one per file given).
  std::vector<std::string> curve_names = std::vector<std::string>(merge_curves_per_group);
  std::string output_name;  // the file the merge writes
  int item_count = 0;       // items the list holds for this group (4 unless it ends early)
};

// The groups of a list file's text, as the merge takes them: while the list
// has not ended, four items make a group. A list that ends inside a group
// gives a last group with item_count < 4 (the merge stops there with
// "Input past end of file").
std::vector<report_group> report_read_list(std::string_view text);
