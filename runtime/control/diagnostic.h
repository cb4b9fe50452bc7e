// Lines for the user on standard error beside the screen: what a dialog
// does not say (which file, which row) and warnings. They go wherever the
// boxes' own copy goes, and nowhere when that is turned off.
#pragma once
#include <string>

// Writes "wcmerge: " and the text as one line.
void diagnostic_line(const std::string& text);
