// File names as the program writes them, made names of this system. The
// program's texts are in the screen's characters (code page 437): a name
// typed on the screen holds bytes 128-255 for letters such as "\x84" (a with
// diaeresis). Where the system's names are UTF-8, such a name is converted;
// a name that is already well-formed UTF-8 (from a list file saved as UTF-8)
// stays as it is. The test is made for each part between separators, since
// a typed folder and a listed name meet in one name.
#pragma once
#include <string>

// Converts `name` in place where the system needs it; true when it changed.
bool file_name_for_system(std::string& name);
