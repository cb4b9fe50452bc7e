#include "envelope/envelope_output.h"

#include <filesystem>
#include <system_error>

#include "platform/plat_fs_path.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t output_buffer_bytes = size_t(64) << 10;  // few pages: each new one costs a fault

// "<path>: cannot be written (reason)" from a system error number.
std::string write_error(const std::string& path, int system_error) {
  std::string text = path + ": cannot be written";
  if (system_error != 0) text += " (" + plat_fs_error_text(system_error) + ")";
  return text;
}

}  // namespace

envelope_output::~envelope_output() { envelope_output_discard(*this); }

bool envelope_output_open(envelope_output& out, const std::string& path,
                          const std::vector<std::string>& inputs, std::string& error) {
  out.buffer.resize(output_buffer_bytes);
  if (path.empty() || path == "-") return true;
  std::error_code e;
  const fs::path target = plat_fs_path(path);
  fs::file_status status = fs::symlink_status(target, e);
  if (fs::is_symlink(status)) {
    error = path + ": the output is a symbolic link; name the file it leads to";
    return false;
  }
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    error = path + ": the output exists and is not a regular file";
    return false;
  }
  if (fs::exists(status))
    for (const std::string& input : inputs)
      if (fs::equivalent(target, plat_fs_path(input), e)) {
        error = path + ": the output is one of the curves read";
        return false;
      }
  const std::string name = plat_fs_text(target.filename());
  if (name.empty() ||
      plat_fs_temp_create(plat_fs_text(target.parent_path()), name, out.temp) != plat_fs_ok) {
    error = path + ": cannot create a file in its folder";
    return false;
  }
  out.path = path;
  return true;
}

void envelope_output_flush(envelope_output& out) {
  if (out.used == 0) return;
  const std::string_view bytes(out.buffer.data(), out.used);
  out.used = 0;
  if (out.failed) return;
  if (!out.path.empty()) {
    if (plat_fs_temp_write(out.temp, bytes) != plat_fs_ok) {
      out.failed = true;
      out.system_error = plat_fs_last_error();
    }
    return;
  }
  if (!out.spill) out.spill = std::tmpfile();
  if (!out.spill || std::fwrite(bytes.data(), 1, bytes.size(), out.spill) != bytes.size())
    out.failed = true;
}

bool envelope_output_commit(envelope_output& out, std::string& error) {
  if (out.path.empty()) {
    // Standard output: what went to the anonymous file first, then the rest.
    if (out.spill) {
      envelope_output_flush(out);
      std::rewind(out.spill);
      char chunk[1 << 16];
      size_t n;
      while (!out.failed && (n = std::fread(chunk, 1, sizeof chunk, out.spill)) > 0)
        if (std::fwrite(chunk, 1, n, stdout) != n) out.failed = true;
      std::fclose(out.spill);
      out.spill = nullptr;
    } else if (out.used && std::fwrite(out.buffer.data(), 1, out.used, stdout) != out.used) {
      out.failed = true;
    }
    out.used = 0;
    if (std::fflush(stdout) != 0) out.failed = true;
    if (out.failed) error = "cannot write to standard output";
    return !out.failed;
  }
  envelope_output_flush(out);
  if (!out.failed && plat_fs_temp_commit(out.temp, out.path) == plat_fs_ok) return true;
  error = write_error(out.path, out.failed ? out.system_error : plat_fs_last_error());
  envelope_output_discard(out);
  return false;
}

void envelope_output_discard(envelope_output& out) {
  if (out.spill) std::fclose(out.spill);
  out.spill = nullptr;
  out.used = 0;
  plat_fs_temp_discard(out.temp);
}
