// Files for the report and the envelope on Windows. Sections: error
// numbers; reading; looking at a path.
#include "platform/plat_fs.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

// ---- Error numbers ----

namespace {

thread_local int g_last_error = 0;

plat_fs_code fail(DWORD error) {
  g_last_error = static_cast<int>(error);
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? plat_fs_missing
                                                                          : plat_fs_failed;
}

HANDLE handle_of(int64_t handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

std::string plat_fs_error_text(int system_error) {
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(system_error), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.')) --n;
  if (n == 0) return "error " + std::to_string(system_error);
  return std::string(text, n);
}

int plat_fs_last_error() { return g_last_error; }

// ---- Reading ----

plat_fs_code plat_fs_read(const std::string& path, uint64_t max_bytes, std::string& text) {
  text.clear();
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(GetLastError());
  plat_fs_code code = plat_fs_ok;
  LARGE_INTEGER size{};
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
      if (text.size() + got > max_bytes) {
        code = plat_fs_too_large;  // it grew while being read
        break;
      }
      text.append(buffer, got);
    }
  }
  CloseHandle(h);
  if (code != plat_fs_ok) text.clear();
  return code;
}

// ---- Looking at a path ----

plat_fs_code plat_fs_look(const std::string& path, plat_fs_info& info) {
  info = plat_fs_info{};
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    const plat_fs_code code = fail(GetLastError());
    return code == plat_fs_missing ? plat_fs_ok : code;
  }
  info.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? plat_fs_info::link
              : (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)   ? plat_fs_info::other
                                                                     : plat_fs_info::regular;
  info.mode_writable = !(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  info.hard_links = 1;
  if (info.kind == plat_fs_info::regular) {
    const HANDLE h = CreateFileA(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION file{};
    if (h != INVALID_HANDLE_VALUE) {
      if (GetFileInformationByHandle(h, &file)) info.hard_links = file.nNumberOfLinks;
      CloseHandle(h);
    }
  }
  return plat_fs_ok;
}

std::string plat_fs_real_path(const std::string& path) {
  const HANDLE h = CreateFileA(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    g_last_error = static_cast<int>(GetLastError());
    return {};
  }
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= sizeof buffer) return {};
  std::string real(buffer, n);
  if (real.rfind("\\\\?\\", 0) == 0) real.erase(0, 4);
  return real;
}
