// The merge's rules in one place: how many curves make a group, how many
// rows of each are merged, how the files are named from the list, and which
// curve's Y a row keeps. The merge (program_main.cpp), its warnings
// (diagnostics.cpp), the report that checks a merge (report/) and the
// envelope command (envelope/, for the choice of Y) all take them from here.
// Plain C++: no runtime, so the report and the envelope link it alone.
#pragma once
#include <string>
#include <string_view>

// ---- Groups and rows --------------------------------------------------------

constexpr int merge_curves_per_group = 4;   // list items, hence curves, per group
constexpr int merge_rows_per_curve = 1801;  // rows merged of each curve (counted 0 to 1,800)

// ---- Names ------------------------------------------------------------------
// A list item stands for the curve file made of the item less its last
// merge_curve_cut characters, then merge_curve_mark and merge_extension
// ("RUN_A01A.CSV" -> "RUN_A01B.CSV"). A group's output is its first item
// less its last merge_output_cut characters, then merge_output_mark and
// merge_extension ("RUN_A01A.CSV" -> "R-WC.CSV"). An item shorter than a cut
// leaves nothing of itself, as LEFT$ of a count below 0 gives "". The list
// file is the name typed, then merge_extension.

constexpr int merge_curve_cut = 5;             // characters a curve name drops of its item
constexpr int merge_output_cut = 11;           // characters the output name drops of the first item
constexpr const char* merge_curve_mark = "B";  // put where the curve name cut its item
constexpr const char* merge_output_mark = "-WC";  // put where the output name cut its item
constexpr const char* merge_extension = ".CSV";   // of curves, outputs and the list

// The curve file of a list item (trimmed as the merge trims it).
std::string merge_curve_name(std::string_view item);
// The output file of a group whose first list item is `first_item`.
std::string merge_output_name(std::string_view first_item);

// ---- The Y kept -------------------------------------------------------------
// Row by row, the first curve's Y is kept, and each later curve's Y, in list
// order, replaces the one kept only when its value is strictly larger. On
// equal values the earlier curve keeps its text as written: "1.0" before
// "1.00" writes "1.0", "-0" before "0" writes "-0".
template <typename Value>
constexpr bool merge_replaces(const Value& later, const Value& kept) {
  return later > kept;
}
