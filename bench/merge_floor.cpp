// The C++ floor of the merge benchmark: the same job as wcmerge with plain
// buffered reads. Built three times: with buffered writes (one write per
// output file), with -DLINE_WRITES (one write call per output line), and
// with -DSYNCED (buffered writes to a part file that is synced and renamed
// over the output, the folder synced after: what wcmerge does for a power
// cut).
//   merge_floor LIST.CSV OUTPUT_FOLDER
// Names: a listed entry less its last 5 characters plus B.CSV is a curve; a
// group's output is its first entry less 11 characters plus -WC.CSV.
// Rows: X texts must be equal; the largest Y by value is copied, ties keep
// the earlier curve. Exit status 1 on an X mismatch or a file that fails.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int rows_per_curve = 1801;

bool read_file(const std::string& path, std::string& out) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  out.clear();
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    out.append(buffer, size_t(got));
  }
  close(fd);
  return true;
}

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t put = write(fd, p, n);
    if (put <= 0) return false;
    p += put;
    n -= size_t(put);
  }
  return true;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Splits a curve file into rows of (X, Y) texts.
struct row {
  std::string_view x, y;
};
bool rows_of(const std::string& text, std::vector<row>& rows) {
  rows.clear();
  size_t at = 0;
  while (rows.size() < rows_per_curve && at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t comma = line.find(',');
    if (comma == std::string_view::npos) return false;
    rows.push_back({line.substr(0, comma), line.substr(comma + 1)});
    at = end + 1;
  }
  return rows.size() == rows_per_curve;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: merge_floor LIST.CSV OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  const std::string list_path = argv[1], out_folder = argv[2];
  const size_t slash = list_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : list_path.substr(0, slash);
  std::string list;
  if (!read_file(list_path, list)) return 1;
  std::vector<std::string> names;
  std::string item;
  for (char c : list) {
    if (c == ',' || c == '\n' || c == '\r') {
      if (!trim(item).empty()) names.push_back(trim(item));
      item.clear();
    } else {
      item += c;
    }
  }
  if (!trim(item).empty()) names.push_back(trim(item));

  std::string texts[4];
  std::vector<row> rows[4];
  std::string out;
  for (size_t g = 0; g + 4 <= names.size(); g += 4) {
    for (int k = 0; k < 4; ++k) {
      const std::string& n = names[g + size_t(k)];
      const std::string path = folder + "/" + n.substr(0, n.size() - 5) + "B.CSV";
      if (!read_file(path, texts[k]) || !rows_of(texts[k], rows[k])) return 1;
    }
    const std::string& first = names[g];
    const std::string out_path = out_folder + "/" + first.substr(0, first.size() - 11) + "-WC.CSV";
#ifdef SYNCED
    // As a careful program writes a file whole: a part file, its data
    // synced, renamed over the output, the folder synced.
    const std::string part_path = out_path + ".part";
    const int fd = open(part_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
#else
    const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
#endif
    if (fd < 0) return 1;
    out.clear();
    for (int r = 0; r < rows_per_curve; ++r) {
      const std::string_view x = rows[0][r].x;
      int best = 0;
      double best_value = std::strtod(std::string(rows[0][r].y).c_str(), nullptr);
      for (int k = 1; k < 4; ++k) {
        if (rows[k][r].x != x) {
          std::puts("X values are not the same.");
          return 1;
        }
        const double v = std::strtod(std::string(rows[k][r].y).c_str(), nullptr);
        if (v > best_value) best = k, best_value = v;
      }
#ifdef LINE_WRITES
      out.clear();
#endif
      out.append(x).append(",").append(rows[best][r].y).append("\r\n");
#ifdef LINE_WRITES
      if (!write_all(fd, out.data(), out.size())) return 1;
#endif
    }
#ifndef LINE_WRITES
    if (!write_all(fd, out.data(), out.size())) return 1;
#endif
#ifdef SYNCED
    if (fdatasync(fd) != 0 || std::rename(part_path.c_str(), out_path.c_str()) != 0) return 1;
    const int folder_fd = open(out_folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folder_fd < 0 || fsync(folder_fd) != 0) return 1;
    close(folder_fd);
#endif
    close(fd);
    std::puts(out_path.c_str() + out_path.rfind('/') + 1);
  }
  return 0;
}
