/*
 * Turns argv into a command_line record and builds the usage text. parse_command_line reads the
 * options, records the front-end choice and flags, and takes the non-option argument as the list
 * path. It then checks how these combine, keeping only the first error found. rest is built as an
 * argv-style array ending in a null pointer.
 */
#include "entry/command_line.h"

#include <cstring>

#include "base/command_options.h"
#include "platform/plat_stdio.h"
#include "platform/plat_words.h"

namespace {

// True for a name ending ".csv" in any letter case, with a character before the dot that is no
// path separator; "x.CSV" passes, while ".csv" and a separator followed by ".csv" fail.
bool ends_with_csv(const std::string& path) {
  if (path.size() < 5) return false;
  const std::string tail = path.substr(path.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'c' && (tail[2] | 0x20) == 's' &&
         (tail[3] | 0x20) == 'v' && !std::strchr(plat_path_separators, path[path.size() - 5]);
}

// The options, in the order of their specs below.
enum option_index {
  opt_window,
  opt_terminal,
  opt_script,
  opt_yes,
  opt_strict,
  opt_help,
  opt_version
};
constexpr command_option_spec option_specs[] = {
    {"--window"}, {"--terminal"}, {"--script"},  {"--yes"},
    {"--strict"}, {"-h,--help"},  {"--version"},
};

}  // namespace

command_line parse_command_line(int argc, char** argv) {
  command_line line;
  if (argc > 0) line.rest.push_back(argv[0]);
  std::vector<command_option_given> given;
  // When the reader fails, every option is dropped, leaving its message in line.error and every
  // flag at its default.
  if (!command_options_read(argc, argv, option_specs, given, line.error)) given.clear();
  for (const command_option_given& g : given) {
    switch (g.option) {
      case opt_window:
      case opt_terminal:
      case opt_script: {
        const host_choice chosen = g.option == opt_window     ? host_choice::window
                                   : g.option == opt_terminal ? host_choice::terminal
                                                              : host_choice::script;
        // Repeating the same front end is allowed; a different second one is an error, though the
        // last one given still sets host.
        if (line.host != host_choice::automatic && line.host != chosen && line.error.empty())
          line.error = "choose one of --window, --terminal and --script";
        line.host = chosen;
        break;
      }
      case opt_yes:
        line.yes = true;
        break;
      case opt_strict:
        line.strict = true;
        break;
      case opt_help:
        line.help = true;
        break;
      case opt_version:
        line.version = true;
        break;
      // Any other index is the non-option argument; a second one is refused and the first list
      // path is kept.
      default:
        if (!line.list_path.empty()) {
          if (line.error.empty()) line.error = "only one list file may be given";
          break;
        }
        line.list_path = g.value;
        // The argument itself, which outlives the command line's record.
        for (int i = 1; i < argc; ++i)
          if (argv[i] == g.value) {
            line.rest.push_back(argv[i]);
            break;
          }
    }
  }
  // Each check runs only while no earlier error is set, so the message names the first problem.
  if (line.error.empty() && !line.list_path.empty() && !ends_with_csv(line.list_path))
    line.error = "the list file must end in .CSV: " + line.list_path;
  // automatic is accepted here, since with a list path choose_host in frontend_main picks the
  // scripted run.
  if (line.error.empty() && !line.list_path.empty() && line.host != host_choice::automatic &&
      line.host != host_choice::script)
    line.error = "a list file is merged by a scripted run; leave out --window and --terminal";
  if (line.error.empty() && line.strict && line.host != host_choice::automatic &&
      line.host != host_choice::script)
    line.error = "--strict is for scripted runs; leave out --window and --terminal";
  // The closing null pointer lets rest.data() serve as argv, with rest.size() - 1 as argc.
  line.rest.push_back(nullptr);
  return line;
}

std::string usage_text() {
  // Platform wording is spliced between raw strings, whose newlines and indentation are printed
  // exactly as written.
  const plat_words& w = plat_words_here;
  return std::string("Usage: wcmerge ") + w.usage_front_ends + R"( [--yes] [--strict] [LIST.CSV]
       wcmerge report LIST.CSV [--limit LIMIT.CSV] [--output REPORT.html]
       wcmerge envelope [OPTIONS] CURVE... [-o OUT.CSV]

Merges measurement curves into worst-case curves. The program asks for a
drive letter, a folder and a list file; the list names curve files in groups
of four, and each group gives one output file of the largest values.

)" + w.front_ends +
         R"(
Scripted runs:
)" + w.list_path +
         R"(  --yes         answer every error dialog Yes (go on with the next step);
                otherwise each dialog takes the next line of standard input
                (y or Y: Yes, anything else or no more input: No)
  --strict      a run that warned (a field that is not a number, rows
                beyond 1801, a short list entry, two groups writing one
                output) ends with status 4 once the merge is done

Report: "wcmerge report" writes an HTML page with a plot of each group's
curves and worst case, and with --limit the rows closest to the limit.

Envelope: "wcmerge envelope" writes the largest Y at every X of any number
of instrument exports, each in its own layout (wcmerge envelope --help).

Other options:
  --help        show this text ("wcmerge report --help": the report's)
  --version     show the version
  --            the arguments after it are not options (a list file
                whose name starts with -)

)" + w.drive_letters +
         R"(
Exit status of a scripted run:
  0  the merge reached the end with no dialog and no X mismatch
  1  a dialog was shown or the X values disagreed: the merge is incomplete;
     or standard output could not be written
  2  the command line was wrong
  3  )" + w.stopped +
         R"(, or standard input ended while an answer was awaited
  4  --strict and the run warned, but was complete otherwise
)" + w.screens_status;
}
