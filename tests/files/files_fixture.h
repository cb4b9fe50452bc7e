// Fixture for the files area: the core runtime areas plus an empty file
// table, and a fresh temporary folder for the test's files.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "runtime/strings/str_store.h"
#include "tests/support/runtime_fixture.h"

class files_fixture : public runtime_fixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Absolute path of a name inside the test folder.
  std::string path(const std::string& name) const;
  void write_file(const std::string& name, const std::string& bytes) const;
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const;

  // OPEN path(name) FOR mode AS #number (LEN given when record_length > 0
  // or -1). Returns the error raised (0 when none) and clears it.
  uint32_t open(const std::string& name, int32_t mode, int32_t number, int64_t record_length = 0,
                bool length_given = false);
  // The pending error, cleared.
  uint32_t take_error();

  std::filesystem::path folder_;
  std::filesystem::path previous_dir_;  // restored after tests that change it
};

// A permanent string variable holding `text`.
str_desc* string_var(const std::string& text = "");
std::string text_of(const str_desc* s);
