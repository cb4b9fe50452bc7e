// The worst-case merge: the program body the runtime exists to run.
#pragma once

// Asks for a drive, a folder and a list file, then merges each group of four
// curve files named in the list into one worst-case output file. Runs on the
// program thread, one statement frame per statement. Never returns: it ends
// in END or is parked by stop_program_thread.
void program_main();
