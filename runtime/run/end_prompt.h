// END: close all files, "Press any key to continue" on the last row, wait
// for a new key, then ask the process to end. Never returns.
#pragma once

[[noreturn]] void end_statement();
