/*
 * Sets up each files test with a fresh file table and its own empty temporary folder, and on
 * teardown restores the working directory and removes that folder. The helpers build paths inside
 * the folder, write and read files byte for byte, and open through file_open. Every open returns
 * the pending error and clears it, so each check starts with none. read_file flushes buffered
 * output and exists settles closed outputs before either looks at the disk.
 */
#include "tests/files/files_fixture.h"

#include <atomic>
#include <random>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runtime/control/error.h"
#include "runtime/files/file_table.h"

namespace {
// The count keeps folder names apart within one process even when the random number repeats.
std::atomic<int> folder_counter{0};
}

void files_fixture::SetUp() {
  runtime_fixture::SetUp();
  files_reset();
  previous_dir_ = std::filesystem::current_path();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  folder_ = std::filesystem::temp_directory_path() /
            ("wcmerge_files_" + std::to_string(std::random_device{}()) + "_" +
             std::to_string(folder_counter++) + "_" + info->name());
  // A leftover folder with the same name is cleared, so the test starts empty.
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
}

void files_fixture::TearDown() {
  files_reset();
  std::error_code ignored;
  std::filesystem::current_path(previous_dir_, ignored);
  // Owner permissions are added back first, so remove_all can enter a folder a test made
  // unreadable; errors are ignored so teardown goes on.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(folder_, ignored);
  runtime_fixture::TearDown();
}

std::string files_fixture::path(const std::string& name) const { return (folder_ / name).string(); }

void files_fixture::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string files_fixture::read_file(const std::string& name) const {
  // What a user would find once anything can be seen: PRINT # lines still
  // held in buffers are written first.
  file_flush_all();
  std::ifstream in(folder_ / name, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool files_fixture::exists(const std::string& name) const {
  file_settle();  // outputs closed so far have taken their names
  return std::filesystem::exists(folder_ / name);
}

uint32_t files_fixture::open(const std::string& name, int32_t mode, int32_t number,
                             int64_t record_length, bool length_given) {
  std::string full = path(name);
  file_open(str_from_cstring(full.c_str()), mode, 0, 0, number, record_length,
            length_given ? 1 : 0);
  return take_error();
}

uint32_t files_fixture::take_error() {
  uint32_t code = g_error.error_pending;
  g_error.error_pending = 0;
  return code;
}

str_desc* string_var(const std::string& text) {
  str_desc* var = str_new(0, false);
  str_assign(var, str_from_chars(text.data(), static_cast<uint32_t>(text.size())));
  return var;
}

std::string text_of(const str_desc* s) {
  // The copy is sized by length, so zero bytes inside the text are kept.
  return std::string(reinterpret_cast<const char*>(s->chars), static_cast<size_t>(s->length));
}
