// The envelope's output: a file written whole or not at all, or standard
// output, which also gets nothing from a run that is refused part-way.
// The file is written whole (platform/plat_whole_file.h): to a temporary
// beside it, synced and renamed into place at the end, removed by a stop
// signal, and a killed run's one removed by the next run that writes the
// same output; the targets the merge refuses are refused here too.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plat_whole_file.h"

struct envelope_output {
  std::string path;            // the output file; "" for standard output
  std::string target;          // the file it names (a link's file), which the temporary replaces
  plat_whole_temp temp;        // the temporary file beside it, renamed into place at the end
  std::FILE* spill = nullptr;  // standard output's anonymous file, once needed
  std::vector<char> buffer;    // bytes not yet written on
  size_t used = 0;
  bool failed = false;   // a write failed; commit reports it
  int system_error = 0;  // the first failure's system error number, 0 for none
  envelope_output() = default;
  envelope_output(const envelope_output&) = delete;
  envelope_output& operator=(const envelope_output&) = delete;
  ~envelope_output();
};

// Checks and prepares the output. `path` "" or "-" is standard output.
// Refused (false, `error` set): a path that is (or leads to) one of
// `inputs`, a link to a file outside its own folder or to nothing, a file
// with more than one hard link, a read-only file, an existing entry that is
// not a regular file, a folder that takes no new file.
bool envelope_output_open(envelope_output& out, const std::string& path,
                          const std::vector<std::string>& inputs, std::string& error);

// Writes buffered bytes on (internal; envelope_output_put calls it when full).
void envelope_output_flush(envelope_output& out);

inline void envelope_output_put(envelope_output& out, std::string_view bytes) {
  if (out.used + bytes.size() > out.buffer.size()) {
    envelope_output_flush(out);
    if (bytes.size() > out.buffer.size()) out.buffer.resize(bytes.size());
  }
  std::memcpy(out.buffer.data() + out.used, bytes.data(), bytes.size());
  out.used += bytes.size();
}

// Writes "X,Y\n" from the texts of rows (the bulk of the output, so copied
// in fixed 16-byte moves where the texts are that short; the reader keeps
// 16 bytes readable after the start of every text, curve_text_slack).
inline void envelope_output_row(envelope_output& out, std::string_view x, std::string_view y) {
  constexpr size_t slack = 32;  // bytes a fixed move may write past the row
  const size_t size = x.size() + y.size() + 2;
  if (out.used + size + slack > out.buffer.size()) {
    envelope_output_flush(out);
    if (size + slack > out.buffer.size()) out.buffer.resize(size + slack);
  }
  char* at = out.buffer.data() + out.used;
  if (x.size() <= 16 && y.size() <= 16) {
    // Row texts have 16 readable bytes from their start (curve_text_slack).
    std::memcpy(at, x.data(), 16);
    at[x.size()] = ',';
    std::memcpy(at + x.size() + 1, y.data(), 16);
  } else {
    std::memcpy(at, x.data(), x.size());
    at[x.size()] = ',';
    std::memcpy(at + x.size() + 1, y.data(), y.size());
  }
  at[size - 1] = '\n';
  out.used += size;
}

// A word with every ',' byte made '.'.
inline uint64_t envelope_commas_to_points(uint64_t word) {
  const uint64_t x = word ^ 0x2C2C2C2C2C2C2C2C;  // ',' bytes are 0 now, and only they
  const uint64_t not_comma =
      (((x & 0x7F7F7F7F7F7F7F7F) + 0x7F7F7F7F7F7F7F7F) | x) & 0x8080808080808080;
  return word ^ (((~not_comma & 0x8080808080808080) >> 7) * (',' ^ '.'));
}

// envelope_output_row for texts written with a decimal comma: the commas
// in X and Y become points.
inline void envelope_output_row_points(envelope_output& out, std::string_view x,
                                       std::string_view y) {
  if (x.size() > 16 || y.size() > 16) {
    std::string xs(x), ys(y);
    for (char& c : xs) c = c == ',' ? '.' : c;
    for (char& c : ys) c = c == ',' ? '.' : c;
    envelope_output_row(out, xs, ys);
    return;
  }
  char row[64];
  for (int k = 0; k < 2; ++k) {
    uint64_t w;
    std::memcpy(&w, x.data() + 8 * k, 8);
    w = envelope_commas_to_points(w);
    std::memcpy(row + 8 * k, &w, 8);
    std::memcpy(&w, y.data() + 8 * k, 8);
    w = envelope_commas_to_points(w);
    std::memcpy(row + 32 + 8 * k, &w, 8);
  }
  // The converted texts keep 16 readable bytes each, as the row asks.
  envelope_output_row(out, std::string_view(row, x.size()), std::string_view(row + 32, y.size()));
}

// Puts the whole output in place: the temporary file synced and renamed
// over the output's name (with the permission bits of a file it replaces),
// or the bytes copied to standard output. False with `error` when that
// fails; the temporary file is then gone.
bool envelope_output_commit(envelope_output& out, std::string& error);

// Drops everything written: the output's name keeps what it had.
void envelope_output_discard(envelope_output& out);
