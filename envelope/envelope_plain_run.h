// Runs of plain rows merged straight from the readers' buffers: the bulk of
// an envelope of curves on one grid, where every curve's row is "X,Y" with
// the first curve's very X text. Each row read and merged here is the row
// the lockstep merge would read and write, with the same bytes out; any
// other row is left to it.
#pragma once
#include <cstddef>
#include <vector>

#include "envelope/envelope_output.h"
#include "curves/curve_reader.h"

// Whether plain runs may serve these curves at all: every curve reads its
// first Y column, and X as the first curve does (the same separator,
// decimal point or comma, and unit); a decimal comma is written as a point.
bool envelope_plain_run_fits(const std::vector<curve_reader*>& curves);

// Merges rows while every curve's next row is plain (curve_plain.h), has
// the first curve's X text and a Y of at most seven characters after its
// sign, with as many decimals as the first curve's, and the first curve's
// X does not fall; writes "X,Y" for each. Stops before any other row and
// where a buffer needs reading on, with every reader at the start of the
// row not merged. Returns the rows merged.
size_t envelope_plain_run(const std::vector<curve_reader*>& curves, envelope_output& out);
