// The names a part file may take beside its target, on every system.
#pragma once
#include <string>
#include <vector>

// "<name>.part", then "<name>.1.part" to "<name>.9.part" for when that name
// holds something a run must not remove (a folder, a link, a file with
// other names). Where the name with an ending would pass `name_max` bytes,
// its first bytes and a check value of the whole stand for it.
std::vector<std::string> plat_file_part_names(const std::string& name, size_t name_max);
