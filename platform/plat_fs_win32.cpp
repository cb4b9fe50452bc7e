// Files for the report and the envelope on Windows. Sections: error
// numbers; reading.
#include "platform/plat_fs.h"
#include "platform/plat_whole_file.h"

#include <windows.h>

#include <cstring>
#include <string>

// ---- Error numbers ----

namespace {

// Kept per thread, so failures on different threads do not overwrite each other's numbers.
thread_local int g_last_error = 0;

plat_fs_code fail(DWORD error) {
  g_last_error = static_cast<int>(error);
  // Only a missing file or folder gives plat_fs_missing; any other error, such as access denied,
  // gives plat_fs_failed.
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? plat_fs_missing
                                                                          : plat_fs_failed;
}

// Sharing all three lets other handles read, write, rename or delete the file while it is being
// read.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// The system's own words, as for every file written whole.
std::string plat_fs_error_text(int system_error) { return plat_whole_error_text(system_error); }

int plat_fs_last_error() { return g_last_error; }

// ---- Reading ----

plat_fs_code plat_fs_read(const std::string& path, uint64_t max_bytes, std::string& text) {
  text.clear();
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(GetLastError());
  plat_fs_code code = plat_fs_ok;
  LARGE_INTEGER size{};
  // Only disk files are read; pipes, consoles and character devices are refused as not regular.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    code = plat_fs_not_regular;
  } else if (!GetFileSizeEx(h, &size)) {
    code = fail(GetLastError());
  } else if (static_cast<uint64_t>(size.QuadPart) > max_bytes) {
    code = plat_fs_too_large;
  } else {
    text.reserve(static_cast<size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) {
        code = fail(GetLastError());
        break;
      }
      if (got == 0) break;
      // Checked on each block, so a file that grows past max_bytes after GetFileSizeEx is refused
      // rather than cut short.
      if (text.size() + got > max_bytes) {
        code = plat_fs_too_large;  // it grew while being read
        break;
      }
      text.append(buffer, got);
    }
  }
  CloseHandle(h);
  // Every failure leaves text empty, never partly filled.
  if (code != plat_fs_ok) text.clear();
  return code;
}
