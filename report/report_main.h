// The report command: wcmerge report LIST.CSV [--limit LIMIT.CSV] [--output REPORT.html]
#pragma once

// argv[0] is "report", the rest the command's arguments. Reads the list,
// the curves and outputs of its groups and the limit; writes the report
// (by default <list name>-report.html next to the list). Returns 0 when the
// report is written; otherwise writes one line to standard error and
// returns 1 (2 for a command line it does not understand).
int report_main(int argc, char** argv);
