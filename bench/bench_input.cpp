// Reads every field of a 1,801-row curve file with INPUT # (two
// file_input_string calls per row, EOF once at the end) and, side by side in
// the same run, reads the same bytes with one buffered getc loop. Prints
// both times per file and their ratio; exits 1 when the ratio is above the
// limit given as the first argument (default 3).
//
// Then the real edge the unit tests meet on a lowered string limit: one
// field of 2 GiB + 16 bytes (a sparse file of NUL bytes, which are
// ordinary characters) read with INPUT # and LINE INPUT # must raise 14
// ("Out of string space") and leave the target as it was. Prints the time
// of each; exits 1 when either does not.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/files/file_input.h"
#include "runtime/files/file_table.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_store.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A curve file as the merge reads it: X and Y text, CR LF line ends.
std::string curve_text() {
  std::string text;
  char line[64];
  for (int row = 0; row < 1801; ++row) {
    double x = -90.0 + row * 0.1;
    double y = 1.0e-3 * ((row * 7919) % 10007) - 4.2;
    std::snprintf(line, sizeof line, "%.1f,%.6E\r\n", x, y);
    text += line;
  }
  return text;
}

double read_with_input(const std::string& path, str_desc* x, str_desc* y, long& checksum) {
  auto start = clock_type::now();
  file_open(str_from_cstring(path.c_str()), 3, 0, 0, 11, 0, 0);
  for (int row = 0; row < 1801; ++row) {
    file_input_string(11, x);
    file_input_string(11, y);
    checksum += x->length + y->length;
  }
  checksum += file_eof(11);
  file_close(11, 1);
  auto elapsed = clock_type::now() - start;
  if (g_error.error_pending) {
    std::fprintf(stderr, "error %u while reading\n", g_error.error_pending);
    std::exit(2);
  }
  return std::chrono::duration<double, std::micro>(elapsed).count();
}

double read_with_getc(const std::string& path, long& checksum) {
  auto start = clock_type::now();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) std::exit(2);
  for (int c = std::getc(file); c != EOF; c = std::getc(file)) checksum += c;
  std::fclose(file);
  auto elapsed = clock_type::now() - start;
  return std::chrono::duration<double, std::micro>(elapsed).count();
}

// The fastest run: the cost of the work itself, least disturbed by other
// load on the machine.
double fastest(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// Reads the one huge field of `path` with INPUT # (or LINE INPUT #) into a
// target holding "before"; true when 14 is raised and the target kept.
bool huge_field_refused(const std::string& path, bool whole_line) {
  str_desc* target = str_from_cstring("before");
  str_desc* field = str_new(0, false);
  str_assign(field, target);
  const auto start = clock_type::now();
  file_open(str_from_cstring(path.c_str()), 3, 0, 0, 12, 0, 0);
  if (whole_line)
    file_line_input(12, field);
  else
    file_input_string(12, field);
  const uint32_t error = g_error.error_pending;
  error_reset();
  file_close(12, 1);
  const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  const bool kept =
      field->length == 6 && std::string(reinterpret_cast<const char*>(field->chars), 6) == "before";
  std::printf("%s of a 2 GiB field: error %u, target %s, %.1f s\n",
              whole_line ? "LINE INPUT #" : "INPUT #", error, kept ? "kept" : "changed", seconds);
  str_free(field);
  return error == 14 && kept;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  double limit = argc > 1 ? std::atof(argv[1]) : 3.0;
  lowmem_reset();
  flags_reset();
  error_reset();
  strings_reset();
  files_reset();

  auto folder = std::filesystem::temp_directory_path() / "wcmerge_bench";
  std::filesystem::create_directories(folder);
  std::string path = (folder / "curve.csv").string();
  std::string text = curve_text();
  std::ofstream(path, std::ios::binary) << text;

  str_desc* x = str_new(0, false);
  str_desc* y = str_new(0, false);
  long checksum = 0;
  std::vector<double> input_us, getc_us;
  for (int round = 0; round < 1000; ++round) {
    input_us.push_back(read_with_input(path, x, y, checksum));
    getc_us.push_back(read_with_getc(path, checksum));
  }
  std::filesystem::remove_all(folder);

  double input = fastest(input_us), baseline = fastest(getc_us);
  double ratio = input / baseline;
  std::printf("curve file: 1801 rows, %zu bytes (checksum %ld)\n", text.size(), checksum);
  std::printf("INPUT # fields (file_input_string): %8.1f us per file (fastest; median %.1f)\n",
              input, median(input_us));
  std::printf("buffered getc loop over the bytes: %8.1f us per file (fastest; median %.1f)\n",
              baseline, median(getc_us));
  std::printf("ratio: %.2f (limit %.2f), fastest of 1000 runs each, interleaved\n", ratio, limit);

  std::filesystem::create_directories(folder);
  const std::string huge = (folder / "huge.csv").string();
  const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  const bool made = fd >= 0 && ::ftruncate(fd, (int64_t{1} << 31) + 16) == 0;
  if (fd >= 0) ::close(fd);
  bool refused = made;
  if (made)
    refused = huge_field_refused(huge, false) && huge_field_refused(huge, true);
  else
    std::printf("2 GiB field: the sparse file could not be made\n");
  std::filesystem::remove_all(folder);
  return ratio <= limit && refused ? 0 : 1;
}
