/*
 * Writes the envelope through a buffer into a temporary file beside the output, or, for standard
 * output, into an anonymous spill file, so nothing is visible before commit. Open sizes the buffer
 * and, for a file, judges the path, refuses a target that is one of the inputs and creates the
 * temporary. Put and row fill the buffer, and flush empties it, converting line ends. Commit
 * renames the temporary or copies everything to standard output; failure, like destruction, ends
 * in discard.
 */
#include "envelope/envelope_output.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/plat_fs_path.h"
#include "platform/plat_text.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t output_buffer_bytes = size_t(64) << 10;  // few pages: each new one costs a fault

// "<path>: cannot be written (reason)" from a system error number.
std::string write_error(const std::string& path, int system_error) {
  std::string text = path + ": cannot be written";
  if (system_error != 0) text += " (" + plat_whole_error_text(system_error) + ")";
  return text;
}

}  // namespace

// An output destroyed without commit drops its temporary and spill, leaving the named file as it
// was.
envelope_output::~envelope_output() { envelope_output_discard(*this); }

bool envelope_output_open(envelope_output& out, const std::string& path,
                          const std::vector<std::string>& inputs, std::string& error) {
  // Sized before the standard-output return, since put and row write into the buffer on both
  // paths.
  out.buffer.resize(output_buffer_bytes);
  if (path.empty() || path == "-") return true;
  // The merge's refusals, in the same words; a link is followed only to a
  // file in its own folder.
  const fs::path named = plat_fs_path(path);
  const std::string folder = named.has_parent_path() ? plat_fs_text(named.parent_path()) : ".";
  std::string target;
  const plat_whole_refusal refusal = plat_whole_judge(path, folder, target);
  if (refusal != plat_whole_refusal::none) {
    error = path + ": cannot be written: " + plat_whole_refusal_text(refusal, "its folder");
    return false;
  }
  std::error_code e;
  // The error_code overloads report failures instead of throwing; equivalent compares the resolved
  // target, so a link to an input is refused too.
  if (fs::exists(plat_fs_path(target), e))
    for (const std::string& input : inputs)
      if (fs::equivalent(plat_fs_path(target), plat_fs_path(input), e)) {
        error = path + ": the output is one of the curves read";
        return false;
      }
  const fs::path real = plat_fs_path(target);
  const std::string name = plat_fs_text(real.filename());
  if (name.empty() ||
      plat_whole_create(real.has_parent_path() ? plat_fs_text(real.parent_path()) : ".", name,
                        out.temp) != plat_fs_ok) {
    error = path + ": cannot create a file in its folder";
    return false;
  }
  // An empty path is how flush and commit tell standard output from a file.
  out.path = path;
  out.target = target;
  return true;
}

namespace {

// The rows as this system's text (`line_end` its line end): on Windows
// each LF becomes CR LF here, on the way out, in `scratch`.
std::string_view system_text(std::string_view rows, std::string_view line_end,
                             std::string& scratch) {
  // With LF line ends the rows pass through uncopied; otherwise the view points into scratch and
  // lives only as long as it does.
  if (line_end == "\n") return rows;
  scratch.clear();
  plat_text_append(scratch, rows, line_end);
  return scratch;
}

}  // namespace

void envelope_output_flush(envelope_output& out) {
  if (out.used == 0) return;
  std::string scratch;
  const std::string_view bytes =
      system_text(std::string_view(out.buffer.data(), out.used),
                  out.path.empty() ? plat_stdout_line_end() : plat_line_end, scratch);
  // The buffer is emptied even after a failure, so later bytes are dropped rather than piling up.
  out.used = 0;
  if (out.failed) return;
  if (!out.path.empty()) {
    if (plat_whole_write(out.temp, bytes) != plat_fs_ok) {
      out.failed = true;
      out.system_error = plat_whole_last_error();
    }
    return;
  }
  // Standard output gets nothing before commit: the first flush creates an anonymous file that
  // holds what overflows the buffer.
  if (!out.spill) out.spill = std::tmpfile();
  if (!out.spill || std::fwrite(bytes.data(), 1, bytes.size(), out.spill) != bytes.size())
    out.failed = true;
}

bool envelope_output_commit(envelope_output& out, std::string& error) {
  if (out.path.empty()) {
    // Standard output: what went to the anonymous file first, then the rest.
    if (out.spill) {
      // The buffer's tail joins the spill first, then the whole spill is copied out in chunks
      // until a write fails.
      envelope_output_flush(out);
      std::rewind(out.spill);
      char chunk[1 << 16];
      size_t n;
      while (!out.failed && (n = std::fread(chunk, 1, sizeof chunk, out.spill)) > 0)
        if (std::fwrite(chunk, 1, n, stdout) != n) out.failed = true;
      std::fclose(out.spill);
      out.spill = nullptr;
    } else if (out.used) {
      std::string scratch;
      const std::string_view bytes = system_text(std::string_view(out.buffer.data(), out.used),
                                                 plat_stdout_line_end(), scratch);
      if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) out.failed = true;
    }
    out.used = 0;
    if (std::fflush(stdout) != 0) out.failed = true;
    if (out.failed) error = "cannot write to standard output";
    return !out.failed;
  }
  envelope_output_flush(out);
  if (!out.failed && plat_whole_commit(out.temp, out.target) == plat_fs_ok) return true;
  // The reported error number is the first write failure's, or else the commit's own.
  error = write_error(out.path, out.failed ? out.system_error : plat_whole_last_error());
  envelope_output_discard(out);
  return false;
}

void envelope_output_discard(envelope_output& out) {
  if (out.spill) std::fclose(out.spill);
  out.spill = nullptr;
  out.used = 0;
  plat_whole_discard(out.temp);
}
