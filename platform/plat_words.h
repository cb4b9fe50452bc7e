// How the help and the error lines speak of the system wcmerge runs on:
// its paths, its drives, its front ends and how a run is stopped.
#pragma once

struct plat_words {
  const char* usage_front_ends;  // the front-end choice in the usage line
  const char* front_ends;        // the help's "Front ends" paragraph and its options
  const char* list_path;         // the help's lines on a LIST.CSV argument
  const char* drive_letters;     // the help's "Drive letters" paragraph
  const char* stopped;           // what status 3 means
  const char* screens_status;    // the help's line on the statuses of the screens
  const char* gnuplot_missing;   // the report's line when gnuplot cannot be run
  const char* report_needs;      // the report help's sentence on what it needs
  const char* pdf_help;          // the report help's lines on --pdf
  const char* pdf_missing;       // the report's line when --pdf finds no browser
};

extern const plat_words plat_words_here;
