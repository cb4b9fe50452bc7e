// The worst-case merge: the program body the runtime exists to run.
#pragma once
#include <string>

// Asks for a drive, a folder and a list file, then merges each group of four
// curve files named in the list into one worst-case output file. Runs on the
// program thread, one statement frame per statement. Never returns: it ends
// in END or is parked by stop_program_thread.
void program_main();

// A front end's check of the list file just before the merge opens it, given
// its name as the program built it (in this system's characters). False ends
// the run as No in a box does, the check having said why. None is set at
// start-up: the OPEN reports what it finds.
using program_list_check = bool (*)(const std::string& name);
void program_set_list_check(program_list_check check);
