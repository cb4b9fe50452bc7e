// What the merge tells the user on standard error beyond its screen: the
// rows and files behind "X values are not the same.", and warnings about
// names and curves that give results the user may not expect. Nothing here
// changes what the merge does.
#pragma once
#include <cstdint>

#include "base/merge_rules.h"

struct str_desc;

// Forgets the output names and curves of an earlier run (tests).
void diagnostics_reset();
// A group of four begins, or ends (also when the run stops within it):
// the dialogs alike held back since the last of these are counted, one
// line for each kind.
void diagnose_group_start();
void diagnose_group_end();
// A list entry too short to name its curve file (under merge_curve_cut
// characters).
void diagnose_entry(const str_desc* entry);
// A group's first entry and the output name made from it: a warning when
// the entry is too short for the naming rules (under merge_output_cut
// characters), or when an earlier group of this run wrote the same output.
void diagnose_output_name(const str_desc* first_entry, const str_desc* output_name);
// The row (from 1), the four curve files (in the folder `base_path`) and
// their four X texts; the run's work is incomplete.
void diagnose_x_mismatch(int32_t row, const str_desc* base_path,
                         const str_desc* const curves[merge_curves_per_group],
                         const str_desc* const x_texts[merge_curves_per_group]);
// The X and Y texts of a row (from 1) of the four curves: a warning for a
// text that is not a decimal number, once per curve file and run.
void diagnose_fields(int32_t row, const str_desc* base_path,
                     const str_desc* const curves[merge_curves_per_group],
                     const str_desc* const x_texts[merge_curves_per_group],
                     const str_desc* const y_texts[merge_curves_per_group]);
// A curve file (in the folder `base_path`) with rows beyond those merged,
// once per file and run.
void diagnose_extra_rows(const str_desc* base_path, const str_desc* curve, bool more_rows);
