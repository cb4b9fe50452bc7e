/*
 * Reads input files under size and type limits, decides where the report may be written, writes
 * the page through two temporary files committed by rename, and resolves names the way the merge
 * does. The page functions share one report_page_file. report_page_open comes first, head and
 * section writes may interleave, and report_page_commit or report_page_discard ends the page.
 * After the first failed step, every later write is skipped.
 */
#include "report/report_files.h"

#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <system_error>

#include "platform/plat_fs.h"
#include "platform/plat_fs_path.h"
#include "platform/plat_sha256.h"
#include "platform/plat_whole_file.h"

namespace fs = std::filesystem;

namespace {

// Only a to z are raised; every other byte, including bytes of multi-byte characters, compares as
// it is.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace

report_read_code report_read_file(const std::string& path, std::string& text, std::string& reason) {
  // Any code other than the four named ones is a failure carrying the system's error text. For too
  // large, 64 MiB shifted right by 20 gives "larger than 64 MiB".
  switch (plat_fs_read(path, report_max_file_bytes, text)) {
    case plat_fs_ok:
      return report_read_ok;
    case plat_fs_missing:
      reason = "it does not exist";
      return report_read_missing;
    case plat_fs_not_regular:
      reason = "it is not a regular file";
      return report_read_refused;
    case plat_fs_too_large:
      reason = "it is larger than " + std::to_string(report_max_file_bytes >> 20) + " MiB";
      return report_read_refused;
    default:
      reason = std::string("it cannot be read (") + std::strerror(plat_fs_last_error()) + ")";
      return report_read_failed;
  }
}

std::string report_output_target(const std::string& output, const std::string& list_folder,
                                 std::string& reason) {
  std::string target;
  const plat_whole_refusal refusal = plat_whole_judge(output, list_folder, target);
  // On refusal the result is "", and reason is phrased against "the list's folder".
  if (refusal == plat_whole_refusal::none) return target;
  reason = plat_whole_refusal_text(refusal, "the list's folder");
  return {};
}

namespace {

void note_failure(report_page_file& page, plat_fs_code code) {
  // Only the first failure is recorded, so system_error keeps the reason of the step that broke
  // the page.
  if (code == plat_fs_ok || page.failed) return;
  page.failed = true;
  page.system_error = plat_whole_last_error();
}

}  // namespace

bool report_page_open(report_page_file& page, const std::string& target) {
  // The page starts from a fresh value; if either file cannot be created, both are discarded so
  // nothing is left beside target.
  page = report_page_file{};
  const std::string folder = report_folder_of(target);
  const std::string base = report_base_name(target);
  note_failure(page, plat_whole_create(folder, base, page.head));
  if (!page.failed)
    note_failure(page, plat_whole_create(folder, base + "-sections", page.sections));
  if (page.failed) report_page_discard(page);
  return !page.failed;
}

void report_page_head(report_page_file& page, std::string_view text) {
  if (!page.failed) note_failure(page, plat_whole_write(page.head, text));
}

void report_page_section(report_page_file& page, std::string_view text) {
  if (!page.failed) note_failure(page, plat_whole_write(page.sections, text));
}

bool report_page_commit(report_page_file& page, std::string_view tail, const std::string& target) {
  // Sections are appended before the tail, so the page reads head, sections, tail. The rename over
  // target happens only if every earlier step worked, and both temporaries are discarded either
  // way.
  if (!page.failed) note_failure(page, plat_whole_append(page.head, page.sections));
  report_page_head(page, tail);
  if (!page.failed) note_failure(page, plat_whole_commit(page.head, target));
  report_page_discard(page);
  return !page.failed;
}

void report_page_discard(report_page_file& page) {
  plat_whole_discard(page.head);
  plat_whole_discard(page.sections);
}

std::string report_drive_folder(const std::string& folder) {
  std::error_code error;
  const fs::path inside =
      fs::weakly_canonical(fs::absolute(plat_fs_path(folder), error), error).lexically_normal();
  fs::path best = inside.root_path();  // C: is the root unless it is set
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string setting = std::string("WCMERGE_DRIVE_") + letter;
    const char* value = std::getenv(setting.c_str());
    if (!value || !*value) continue;
    fs::path drive =
        fs::weakly_canonical(fs::absolute(plat_fs_path(value), error), error).lexically_normal();
    // A drive path written with a trailing separator has no filename; taking its parent removes
    // that empty last part, so "/data/d/" becomes "/data/d".
    if (drive.has_filename() == false && drive != drive.root_path()) drive = drive.parent_path();
    const fs::path rest = inside.lexically_relative(drive);
    // The drive holds the folder unless the relative path is empty or climbs with ".."; the drive
    // itself gives ".", so it holds itself.
    const bool holds = !rest.empty() && *rest.begin() != "..";
    // The holding drive with the most path parts wins; because the comparison is strict, a tie
    // keeps the earlier letter.
    if (holds &&
        std::distance(drive.begin(), drive.end()) > std::distance(best.begin(), best.end()))
      best = drive;
  }
  return plat_fs_text(best);
}

std::string report_find_file(const std::string& folder, std::string_view name) {
  // "." and ".." are taken by name first, as the merge takes them: ".."
  // drops the folder before it and stops at the top of the drive.
  std::error_code error;
  const fs::path drive = plat_fs_path(report_drive_folder(folder));
  const fs::path start =
      fs::weakly_canonical(fs::absolute(plat_fs_path(folder.empty() ? "." : folder), error), error)
          .lexically_normal();
  std::vector<std::string> steps;  // folder names from the drive down
  // When start equals the drive, lexically_relative gives ".", which is dropped so that steps
  // stays empty.
  for (const fs::path& part : start.lexically_relative(drive))
    if (part != ".") steps.push_back(plat_fs_text(part));
  size_t at = 0;
  // Looping while at ≤ size also takes the part after the last separator, even when it is empty,
  // and empty parts are skipped. With steps [a], the name "../b/x.csv" gives [b, x.csv].
  while (at <= name.size()) {
    size_t cut = name.find_first_of("\\/", at);
    std::string_view part = name.substr(at, cut == std::string_view::npos ? cut : cut - at);
    at = cut == std::string_view::npos ? name.size() + 1 : cut + 1;
    if (part == "..") {
      if (!steps.empty()) steps.pop_back();
    } else if (!part.empty() && part != ".") {
      steps.emplace_back(part);
    }
  }

  fs::path current = drive;
  for (const std::string& part : steps) {
    fs::path exact = current / plat_fs_path(part);
    if (fs::exists(exact, error)) {
      current = exact;
      continue;
    }
    std::string found;
    // A folder that cannot be listed ends the loop with no match, so the whole name is not found.
    for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
      std::string entry = plat_fs_text(it->path().filename());
      // Byte order decides among case-insensitive matches: for the part "Data", the entries "data"
      // and "DATA" give "DATA".
      if (equal_ignoring_case(entry, part) && (found.empty() || entry < found)) found = entry;
    }
    if (found.empty()) return {};
    current /= plat_fs_path(found);
  }
  return plat_fs_text(current);
}

std::string report_utc_text(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // Truncating to whole seconds keeps the text from rounding up; flooring to days also gives the
  // right date and time of day before 1970.
  const auto seconds = floor<std::chrono::seconds>(when);
  const auto day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss time(seconds - day);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld UTC",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<long>(time.hours().count()),
                static_cast<long>(time.minutes().count()),
                static_cast<long>(time.seconds().count()));
  return text;
}

report_input_file report_describe_file(const std::string& role, const std::string& path,
                                       std::string_view bytes) {
  report_input_file f;
  f.role = role;
  f.path = path;
  f.size_bytes = bytes.size();
  f.sha256 = plat_sha256(bytes);
  std::error_code error;
  const auto written = fs::last_write_time(plat_fs_path(path), error);
  // If the modification time cannot be read, modified stays "".
  if (!error) f.modified = report_utc_text(std::chrono::file_clock::to_sys(written));
  return f;
}

std::string report_folder_of(const std::string& path) {
  fs::path parent = plat_fs_path(path).parent_path();
  // A bare name has an empty parent, which becomes ".".
  return parent.empty() ? std::string(".") : plat_fs_text(parent);
}

std::string report_base_name(const std::string& path) {
  return plat_fs_text(plat_fs_path(path).filename());
}
