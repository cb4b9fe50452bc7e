#include "envelope/envelope_output.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr size_t output_buffer_bytes = size_t(64) << 10;  // few pages: each new one costs a fault

// "<name>.<8 hex digits>.part" beside the output, created new ("wx": it
// never takes over an existing file).
std::FILE* create_part(const std::string& path, std::string& part_path) {
  std::random_device device;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char tag[16];
    std::snprintf(tag, sizeof tag, ".%08x", static_cast<unsigned>(device()));
    part_path = path + tag + ".part";
    if (std::FILE* f = std::fopen(part_path.c_str(), "wbx")) return f;
    if (!fs::exists(fs::symlink_status(part_path))) break;  // not a name clash: the folder refuses
  }
  part_path.clear();
  return nullptr;
}

}  // namespace

envelope_output::~envelope_output() { envelope_output_discard(*this); }

bool envelope_output_open(envelope_output& out, const std::string& path,
                          const std::vector<std::string>& inputs, std::string& error) {
  out.buffer.resize(output_buffer_bytes);
  if (path.empty() || path == "-") return true;
  std::error_code e;
  fs::file_status status = fs::symlink_status(path, e);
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
      if (fs::equivalent(path, input, e)) {
        error = path + ": the output is one of the curves read";
        return false;
      }
  out.path = path;
  out.file = create_part(path, out.part_path);
  if (!out.file) {
    error = path + ": cannot create a file in its folder";
    return false;
  }
  return true;
}

void envelope_output_flush(envelope_output& out) {
  if (out.used == 0) return;
  if (!out.file && out.path.empty()) out.file = std::tmpfile();
  if (!out.file || std::fwrite(out.buffer.data(), 1, out.used, out.file) != out.used)
    out.failed = true;
  out.used = 0;
}

bool envelope_output_commit(envelope_output& out, std::string& error) {
  if (out.path.empty()) {
    // Standard output: what went to the anonymous file first, then the rest.
    if (out.file) {
      envelope_output_flush(out);
      std::rewind(out.file);
      char chunk[1 << 16];
      size_t n;
      while (!out.failed && (n = std::fread(chunk, 1, sizeof chunk, out.file)) > 0)
        if (std::fwrite(chunk, 1, n, stdout) != n) out.failed = true;
      std::fclose(out.file);
      out.file = nullptr;
    } else if (out.used && std::fwrite(out.buffer.data(), 1, out.used, stdout) != out.used) {
      out.failed = true;
    }
    out.used = 0;
    if (std::fflush(stdout) != 0) out.failed = true;
    if (out.failed) error = "cannot write to standard output";
    return !out.failed;
  }
  envelope_output_flush(out);
  if (std::fflush(out.file) != 0) out.failed = true;
  if (std::fclose(out.file) != 0) out.failed = true;
  out.file = nullptr;
  std::error_code e;
  if (!out.failed) {
    fs::file_status old = fs::status(out.path, e);
    if (!e && fs::exists(old)) fs::permissions(out.part_path, old.permissions(), e);
    e.clear();
    fs::rename(out.part_path, out.path, e);
    if (!e) {
      out.part_path.clear();
      return true;
    }
  }
  error = out.path + ": cannot be written";
  envelope_output_discard(out);
  return false;
}

void envelope_output_discard(envelope_output& out) {
  if (out.file) std::fclose(out.file);
  out.file = nullptr;
  out.used = 0;
  if (!out.part_path.empty()) {
    std::error_code e;
    fs::remove(out.part_path, e);
    out.part_path.clear();
  }
}
