// The name of a command's temporary file, on every system.
#pragma once
#include <string_view>

// Whether `name` is a temporary of the target `base`: "." + base + "." +
// the writer's process id + "-" + a count + ".tmp". `pid` is then the
// process id (at most ten digits).
bool plat_fs_is_temp_name(std::string_view name, std::string_view base, unsigned long& pid);
