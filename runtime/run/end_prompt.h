// END: close all files, "Press any key to continue" on the last row, wait
// for a new key, then ask the process to end. Never returns.
#pragma once
#include <string>

[[noreturn]] void end_statement();

// Gives a line that END prints, as the program's next line, before the
// prompt when it is not empty: where the run's notes went when there was no
// console to show them. None by default.
void end_prompt_set_note(std::string (*note)());
