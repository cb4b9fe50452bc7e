// File names: turns a name as the program writes it (either separator, an
// optional drive prefix, any letter case) into a path of this system.
#pragma once
#include <cstdint>
#include <string>

struct plat_path {
  std::string path;          // the existing entry, or its folder plus the last part as written
  bool exists = false;       // the last part names an existing entry
  uint32_t mode = 0;         // its type and permission bits (st_mode) when it exists
  std::string drive_folder;  // the folder of the name's drive; "" for a name without one
  std::string inside;        // `path` relative to drive_folder (when there is one)
};

// Maps the drive and separators, takes "." and ".." by name (".." never
// climbs above the drive's folder), then matches every part of the name:
// exactly first, otherwise the one entry equal ignoring ASCII case (the
// smallest such name when there are several). Returns 0; -8 for a drive
// that is not mapped; -6 when a folder on the way is missing or is not a
// folder; another code when a folder cannot be searched.
int32_t plat_path_resolve(const char* name, plat_path& out);

// True when this system's file names are UTF-8 text, so that a name typed
// in the screen's characters must be converted before it is looked up.
bool plat_path_names_utf8();

// Tells the name lookup that this process created the file at `path` (a
// path plat_path_resolve gave), so the folder need not be read again.
void plat_path_note_created(const std::string& path);
