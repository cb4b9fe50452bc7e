// What the process services of one system give the shared ones
// (plat_process.cpp). Platform files only.
#pragma once
#include <string>

// Changes the working directory; false on failure.
bool plat_change_dir(const std::string& path);
// Called by plat_exit just before the process ends: a thread that waits
// for the orderly exit (Windows's console close handler) wakes on it.
void plat_exit_begins();
