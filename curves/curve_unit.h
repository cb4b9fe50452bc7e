// Units that curve files state, in header cells ("x-Unit;Hz;",
// "Frequency [MHz]") or in cells beside the numbers ("500,MHz,-52.4,dBm").
#pragma once
#include <string>
#include <string_view>

// True when `word` is a frequency unit (Hz, kHz, MHz, GHz in any letter
// case); `decades` is its power of ten against Hz (0, 3, 6, 9).
bool curve_x_unit(std::string_view word, int& decades);

// True when `word` is a level unit: anything starting "dB" (dBm, dBµV,
// dBuV, dBµA/m, ...) or V, mV, µV, W, mW. `name` gets it as UTF-8 with
// every form of micro (UTF-8 U+00B5 or U+03BC, Latin-1 0xB5, "u") written
// "µ", so dBuV and dBµV in either encoding are the same name.
bool curve_y_unit(std::string_view word, std::string& name);

// True when two level unit names (from curve_y_unit) mean the same unit:
// equal ignoring ASCII letter case.
bool curve_same_y_unit(std::string_view a, std::string_view b);
