// Plots with gnuplot: a section's curves, worst case and limit as SVG.
// gnuplot runs without a shell; the script and its data go through its
// standard input, and no name from outside can change what it does.
#pragma once
#include <string>

#include "report/report_limit.h"
#include "report/report_section.h"

enum report_plot_code {
  report_plot_ok = 0,
  report_plot_no_gnuplot = -1,  // gnuplot cannot be started
  report_plot_failed = -2,      // gnuplot ran but gave no picture
  report_plot_timed_out = -3,   // gnuplot was stopped at the time limit
};

// The time limit of one gnuplot run in seconds: the setting
// WCMERGE_GNUPLOT_TIMEOUT_S when it is a whole number above zero, else 120.
int report_gnuplot_timeout_s();

// The gnuplot script of a shown section, on a logarithmic X axis: plot 1
// the worst case (thick), plots 2 to 5 the four curves (thin, each titled
// with its file name), plot 6 the limit (when not null) over the X range of
// the curves.
std::string report_plot_script(const report_section& section, const report_limit* limit);

// Runs gnuplot on `script`; `svg` gets the picture from its <svg> element
// on, with every id prefixed by `id_prefix` so several plots can share one
// page. On failure `error` says what gnuplot reported. A gnuplot that runs
// past report_gnuplot_timeout_s() is killed.
report_plot_code report_plot_svg(const std::string& script, const std::string& id_prefix,
                                 std::string& svg, std::string& error);

// True when gnuplot can be started.
bool report_gnuplot_found();
