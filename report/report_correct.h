// Corrections on a group's section: the factors added and gains taken off
// every curve's rows and the worst case's, before a limit judges them.
#pragma once
#include <string>
#include <vector>

#include "curves/curve_correction.h"
#include "report/report_section.h"

// Corrects every row of a shown section's curves and worst case by the
// files' dB at its X plus `offset_db` (--to-dbuv), writing each level as the
// shortest text that reads back; `section.corrections` gets the dB added at
// each worst-case row. False with `error` naming the first file that does
// not cover the section's X range, and that range; nothing is changed then.
bool report_correct_section(report_section& section, const std::vector<curve_correction>& files,
                            double offset_db, std::string& error);

// The page's line on the corrections: each file with its sign and name,
// and what --to-dbuv added; "" without corrections.
std::string report_corrections_text(const std::vector<curve_correction>& files, bool to_dbuv,
                                    const std::string& unit);
