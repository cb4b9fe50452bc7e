// Which file an error of a file statement concerns, for the line that
// follows the dialog's copy on standard error: the name as the program
// wrote it and the path it maps to, with the row and byte offset for a
// read, or the fix for a drive letter that is not mapped.
#pragma once
#include <cstdint>

struct str_desc;

// Made at the start of a file statement: when the statement ends with an
// error it raised itself, the hint is attached to it.
class file_hint_scope {
 public:
  explicit file_hint_scope(const str_desc* name);  // OPEN of a name
  file_hint_scope(int32_t number, bool reading);   // a statement on file #number
  ~file_hint_scope();
  file_hint_scope(const file_hint_scope&) = delete;
  file_hint_scope& operator=(const file_hint_scope&) = delete;

 private:
  const str_desc* name_ = nullptr;
  int32_t number_ = 0;
  bool reading_ = false;
  bool armed_ = false;  // no error was pending when the statement began
};
