/*
 * Turns the envelope command line into envelope_options and hands them to envelope_merge.
 * command_options_read first matches the arguments against option_specs and gives each one a spec
 * index, or -1 for a curve file. A first pass looks only for help, so help wins wherever it
 * stands. A second pass checks and stores each value, ending with status 2 at the first bad one.
 * Checks that need the whole line (curve files given, separator against decimal comma) come after
 * the loop, before any file is opened.
 */
#include "envelope/envelope_main.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "envelope/envelope_merge.h"
#include "base/command_options.h"
#include "curves/curve_unit.h"

namespace {

// The statuses the help text promises: 0 is returned directly, 1 follows a refusal by
// envelope_merge, and 2 comes through usage_error.
constexpr int exit_refused = 1;
constexpr int exit_usage = 2;

// Printed on standard output with status 0 when -h or --help is anywhere on a line that
// command_options_read accepts, even beside values the second pass would refuse.
const char* const help_text =
    "usage: wcmerge envelope [OPTIONS] CURVE... [-o OUT.CSV]\n"
    "\n"
    "Writes, for every X, the largest Y of the curves (max hold across scans)\n"
    "as X,Y lines. Each curve file's layout is found from the file: header\n"
    "lines and key;value metadata, separators , ; tab or blanks, decimal\n"
    "commas beside ; or tab, unit cells, several traces as Y columns or as\n"
    "TRACE n: blocks, LF, CR LF or CR line ends, a UTF-8 byte order mark.\n"
    "\n"
    "options:\n"
    "  -o FILE          write to FILE, whole or not at all (- or none: standard output)\n"
    "  --trace N        the trace to read: the block labelled N where the file\n"
    "                   labels its traces, otherwise the Nth Y column (default 1)\n"
    "  --grid same      every curve must have the same X values (default)\n"
    "  --grid first     put every curve on the first curve's X values\n"
    "  --grid union     put every curve on the X values of all curves\n"
    "                   (linear in log10(X) between points; outside its span a\n"
    "                   curve does not take part)\n"
    "  --winner         add a third column: the curve that gave Y, from 1\n"
    "  --factor FILE    add FILE's X,dB rows to every curve (an antenna factor, a\n"
    "                   cable loss; linear in log10(X) between rows; repeatable)\n"
    "  --gain FILE      subtract FILE's X,dB rows likewise (a preamplifier's gain)\n"
    "  --to-dbuv        the readings are in dBm: write dBuV (+107 dB, 50 ohms)\n"
    "                   (with corrections Y is written as the shortest number\n"
    "                   that reads back; the files must cover the curves' X)\n"
    "  --verbose        say on standard error what was found in each file, and\n"
    "                   the options below that read it the same way\n"
    "\n"
    "where a file's layout cannot be found from it (every curve is read so):\n"
    "  --skip N         N lines come before the data (read for units only)\n"
    "  --columns X,Y    X and Y are in these columns, from 1 (--columns 2,1 for\n"
    "                   files that write the level first)\n"
    "  --sep C          the cells are separated by C: one character, tab or space\n"
    "  --decimal-comma  ',' is the decimal point\n"
    "  --x-unit UNIT    X is in UNIT (Hz, kHz, MHz, GHz) where a file states none\n"
    "  --y-unit UNIT    Y is in UNIT (dBm, dBuV, dBuV/m, ...) where a file states none\n"
    "  --help           show this text\n"
    "\n"
    "Options take their value as --name value or --name=value; -- ends the\n"
    "options. Each option of one value may be given once.\n"
    "\n"
    "X units stated by the files (Hz, kHz, MHz, GHz) are converted to the first\n"
    "curve's; stated Y units must agree. Exit status: 0 written, 1 a file\n"
    "refused (nothing written), 2 a bad command line.\n";

// Returns exit_usage so that each check can end envelope_main with return usage_error(...).
int usage_error(const std::string& text) {
  std::fprintf(stderr, "wcmerge envelope: %s (wcmerge envelope --help shows the usage)\n",
               text.c_str());
  return exit_usage;
}

// Accepts one to six decimal digits with a value of at least 1, so the result always fits an int:
// "3" gives 3, while "0", "+3" and "1234567" are refused. `trace` is written to even when the text
// is refused.
bool parse_trace(std::string_view text, int& trace) {
  if (text.empty() || text.size() > 6) return false;
  trace = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    trace = trace * 10 + (c - '0');
  }
  return trace >= 1;
}

// The options, in the order of their specs below.
enum option_index {
  // Each enumerator is the index of its entry in option_specs, the number command_options_read
  // puts in g.option; adding an option to one list and not the other sends values to the wrong
  // case.
  opt_help,
  opt_winner,
  opt_verbose,
  opt_to_dbuv,
  opt_decimal_comma,
  opt_o,
  opt_output,
  opt_trace,
  opt_grid,
  opt_skip,
  opt_columns,
  opt_sep,
  opt_x_unit,
  opt_y_unit,
  opt_factor,
  opt_gain
};
constexpr command_option_spec option_specs[] = {
    {"-h,--help"},
    {"--winner"},
    {"-v,--verbose"},
    {"--to-dbuv"},
    {"--decimal-comma"},
    // -o and --output: one option, given once (checked below), named as typed.
    {"-o", command_option_kind::repeated},
    {"--output", command_option_kind::repeated},
    {"--trace", command_option_kind::once},
    {"--grid", command_option_kind::once},
    {"--skip", command_option_kind::once},
    {"--columns", command_option_kind::once},
    {"--sep", command_option_kind::once},
    {"--x-unit", command_option_kind::once},
    {"--y-unit", command_option_kind::once},
    {"--factor", command_option_kind::repeated},
    {"--gain", command_option_kind::repeated},
};

}  // namespace

int envelope_main(int argc, char** argv) {
  envelope_options o;
  std::vector<command_option_given> given;
  bool output_given = false;
  std::string bad;
  if (!command_options_read(argc, argv, option_specs, given, bad)) return usage_error(bad);
  for (const command_option_given& g : given) {
    if (g.option == opt_help) {
      std::fputs(help_text, stdout);
      return 0;
    }
  }
  // Values are checked in command-line order; the first refusal ends the command, and later bad
  // values are not reported.
  for (const command_option_given& g : given) {
    const std::string_view value = g.value;
    switch (g.option) {
      // -1 marks an argument that is not an option, a curve file, kept in command-line order.
      case -1:
        o.curves.emplace_back(value);
        break;
      case opt_winner:
        o.winner = true;
        break;
      case opt_verbose:
        o.verbose = true;
        break;
      case opt_to_dbuv:
        o.to_dbuv = true;
        break;
      case opt_decimal_comma:
        o.read.decimal_comma = true;
        break;
      case opt_trace:
        if (!parse_trace(value, o.trace))
          return usage_error("--trace takes a trace number from 1, not \"" + std::string(value) +
                             "\"");
        break;
      case opt_skip: {
        int skip = 0;
        // parse_trace refuses 0, so exactly "0" is let through here; "00" is still refused.
        if (value != "0" && !parse_trace(value, skip))
          return usage_error("--skip takes a number of lines from 0, not \"" + std::string(value) +
                             "\"");
        o.read.skip = skip;
        break;
      }
      case opt_columns:
        if (!curve_parse_columns(value, o.read.x_column, o.read.y_column))
          return usage_error(
              "--columns takes two different column numbers from 1, X first "
              "(--columns 2,1), not \"" +
              std::string(value) + "\"");
        break;
      case opt_sep:
        if (!curve_parse_separator(value, o.read.separator))
          return usage_error("--sep takes one character, tab or space, not \"" +
                             std::string(value) + "\"");
        break;
      case opt_x_unit: {
        // curve_x_unit only validates here; its decades are dropped and the unit is stored as
        // typed.
        int decades = 0;
        if (!curve_x_unit(value, decades))
          return usage_error("--x-unit takes Hz, kHz, MHz or GHz, not \"" + std::string(value) +
                             "\"");
        o.read.x_unit = value;
        break;
      }
      case opt_y_unit: {
        std::string unit;
        if (!curve_y_unit(value, unit))
          return usage_error("--y-unit takes a level unit (dBm, dBuV, dBuV/m, V, W, ...), not \"" +
                             std::string(value) + "\"");
        o.read.y_unit = value;
        break;
      }
      case opt_factor:
      case opt_gain:
        // Factors and gains share one list, so their command-line order is kept, with +1 or -1 as
        // the sign their dB rows take.
        o.corrections.emplace_back(std::string(value), g.option == opt_factor ? 1 : -1);
        break;
      case opt_grid:
        // The word union is stored as envelope_grid_mode::all.
        if (value == "same")
          o.grid = envelope_grid_mode::same;
        else if (value == "first")
          o.grid = envelope_grid_mode::first;
        else if (value == "union")
          o.grid = envelope_grid_mode::all;
        else
          return usage_error("--grid takes same, first or union, not \"" + std::string(value) +
                             "\"");
        break;
      case opt_o:
      case opt_output:
        // -o and --output share this one flag, so giving both, or either twice, is refused.
        if (output_given) return usage_error("more than one output");
        output_given = true;
        o.output = value;
        break;
    }
  }
  // Checked here and not in envelope_merge, so a missing file list is a usage error (2) rather
  // than a refusal (1).
  if (o.curves.empty()) return usage_error("no curve files");
  // A ',' between cells and a ',' decimal point could not be told apart, so the pair is refused
  // before any file is read.
  if (o.read.decimal_comma && o.read.separator == ',')
    return usage_error("--decimal-comma needs a separator other than ','");
  std::string error;
  // envelope_merge writes no output when it fails, so only its one-line reason is printed.
  if (!envelope_merge(o, error)) {
    std::fprintf(stderr, "wcmerge envelope: %s\n", error.c_str());
    return exit_refused;
  }
  return 0;
}
