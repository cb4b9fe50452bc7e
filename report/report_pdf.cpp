#include "report/report_pdf.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "platform/plat_browser.h"
#include "platform/plat_fs.h"
#include "platform/plat_pipe.h"
#include "platform/plat_whole_file.h"
#include "report/report_files.h"

namespace fs = std::filesystem;

namespace {

// A new empty folder for the browser's profile, so that no user's profile
// is touched; "" when none can be made.
std::string profile_folder() {
  static std::atomic<unsigned> counter{0};
  std::error_code error;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path(error) /
                 ("wcmerge-print-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    if (!error && fs::create_directory(p, error) && !error) return p.string();
  }
  return {};
}

}  // namespace

std::string report_file_uri(const std::string& absolute_path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string path = absolute_path;
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  // A backslash separates a Windows path's parts; in a Linux name it is a
  // character like any other.
  if (drive)
    for (char& c : path)
      if (c == '\\') c = '/';
  std::string uri = drive ? "file:///" : "file://";
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~' ||
                       (drive && i == 1);
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

report_pdf_code report_print_pdf(const std::string& html_path, const std::string& pdf_path,
                                 std::string& browser, std::string& error) {
  plat_whole_temp file;
  if (plat_whole_create(report_folder_of(pdf_path), "wcmerge-pdf", file) != plat_fs_ok) {
    error = "the PDF cannot be written beside " + pdf_path;
    return report_pdf_failed;
  }
  const std::string profile = profile_folder();
  if (profile.empty()) {
    plat_whole_discard(file);
    error = "no folder for the browser's profile can be made";
    return report_pdf_failed;
  }
  plat_pipe_limits limits;
  limits.time_ms = report_pdf_timeout_s * 1000u;
  limits.output_bytes = 64ull << 20;
  plat_pipe_result run;
  plat_pipe_code code = plat_pipe_not_found;
  // The page runs nothing and loads nothing, so the sandbox (which refuses
  // to start as root) is not needed. The browser prints into the profile's
  // folder: the temporary beside the target is held open by this process,
  // which Windows does not let another program write.
  const std::string page = report_file_uri(fs::absolute(html_path).lexically_normal().string());
  const std::string printed = (fs::path(profile) / "page.pdf").string();
  for (const plat_browser& b : plat_pdf_browsers()) {
    browser = b.name;
    code = plat_pipe_run(
        {b.program, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + profile, "--no-pdf-header-footer", "--print-to-pdf=" + printed, page},
        "", run, limits);
    if (code != plat_pipe_not_found) break;
  }
  std::string pdf;
  if (code == plat_pipe_ok && run.exit_status == 0) {
    std::ifstream in(printed, std::ios::binary);
    pdf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  fs::remove_all(profile, ignored);
  if (code != plat_pipe_ok || run.exit_status != 0 || pdf.empty()) {
    plat_whole_discard(file);
    if (code == plat_pipe_not_found) return report_pdf_no_browser;
    if (code == plat_pipe_timed_out) return report_pdf_timed_out;
    error = run.errors.empty() ? browser + " wrote no PDF" : run.errors;
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
    return report_pdf_failed;
  }
  if (plat_whole_write(file, pdf) != plat_fs_ok) {
    plat_whole_discard(file);
    error = "the PDF cannot be written beside " + pdf_path;
    return report_pdf_failed;
  }
  if (plat_whole_commit(file, pdf_path) != plat_fs_ok) {
    plat_whole_discard(file);
    error = "the PDF cannot be put in place as " + pdf_path;
    return report_pdf_failed;
  }
  return report_pdf_ok;
}
