#include "report/report_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace

bool report_read_file(const std::string& path, std::string& text) {
  std::error_code error;
  if (fs::is_directory(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool report_write_file(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return !out.fail();
}

std::string report_find_file(const std::string& folder, std::string_view name) {
  fs::path current = folder.empty() ? fs::path(".") : fs::path(folder);
  std::error_code error;
  size_t start = 0;
  while (start <= name.size()) {
    size_t cut = name.find_first_of("\\/", start);
    std::string_view part = name.substr(start, cut == std::string_view::npos ? cut : cut - start);
    start = cut == std::string_view::npos ? name.size() + 1 : cut + 1;
    if (part.empty()) continue;
    fs::path exact = current / std::string(part);
    if (fs::exists(exact, error)) {
      current = exact;
      continue;
    }
    std::string found;
    for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
      std::string entry = it->path().filename().string();
      if (equal_ignoring_case(entry, part) && (found.empty() || entry < found)) found = entry;
    }
    if (found.empty()) return {};
    current /= found;
  }
  return current.string();
}

std::string report_folder_of(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

std::string report_base_name(const std::string& path) { return fs::path(path).filename().string(); }
