// The merge under a front end (window, terminal or script), as the command
// line asks: what `wcmerge` runs for every command but report and envelope.
#pragma once

// Runs the merge; returns the exit status where it ends before the runtime
// starts (help, version, a bad command line, no front end), otherwise never.
int frontend_main(int argc, char** argv);

// Hands the command line to the merge: on Linux by starting the front-end
// executable in place of this process (frontend_start_exec.cpp), so that
// report and envelope never load the window's and the terminal's libraries;
// on Windows by calling frontend_main (frontend_start_linked.cpp). Returns
// only on failure, with the exit status.
int frontend_start(int argc, char** argv);
