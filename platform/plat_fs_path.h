// The standard library's paths from the program's names and back. The
// program keeps names as UTF-8 (on Windows its manifest makes UTF-8 the
// code page of the system calls), but on Windows the library reads a
// narrow name byte by byte and writes one as UTF-8: names go through
// char8_t both ways, which keeps them as they are on Linux.
#pragma once
#include <filesystem>
#include <string>

// The path of a name. A name that is not UTF-8 is taken as the library
// takes a narrow name.
std::filesystem::path plat_fs_path(const std::string& name);
// The name of a path; "" for a path that has no UTF-8 form.
std::string plat_fs_text(const std::filesystem::path& path);
