// Files for the report on Windows. Sections: reading; looking at a path;
// new files that replace a target, and their removal when Ctrl+C, Ctrl+Break
// or the console's closing ends the process.
#include "platform/plat_fs.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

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

// ---- New files that replace a target ----

namespace {

constexpr int cleanup_slots = 8;
struct cleanup_slot {
  char path[MAX_PATH * 4] = {};
  std::atomic<bool> used{false};
};
cleanup_slot g_cleanup[cleanup_slots];
std::atomic<bool> g_handler_installed{false};

BOOL WINAPI on_console_event(DWORD) {
  for (cleanup_slot& slot : g_cleanup)
    if (slot.used.load()) DeleteFileA(slot.path);
  return FALSE;  // the next handler (the default one) ends the process
}

void remember(const std::string& path) {
  if (path.size() >= sizeof g_cleanup[0].path) return;
  for (cleanup_slot& slot : g_cleanup) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true);
    return;
  }
}

void forget(const std::string& path) {
  for (cleanup_slot& slot : g_cleanup)
    if (slot.used.load() && path == slot.path) slot.used.store(false);
}

}  // namespace

plat_fs_code plat_fs_temp_create(const std::string& folder, const std::string& base,
                                 plat_fs_temp& temp) {
  temp = plat_fs_temp{};
  if (!g_handler_installed.exchange(true)) SetConsoleCtrlHandler(on_console_event, TRUE);
  static std::atomic<unsigned> turn{0};
  const std::string start = (folder.empty() ? std::string(".") : folder) + "\\." + base + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char ending[32];
    std::snprintf(ending, sizeof ending, "%lu-%u.tmp", GetCurrentProcessId(), turn.fetch_add(1));
    const std::string path = start + ending;
    remember(path);
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      temp.handle = static_cast<int64_t>(reinterpret_cast<intptr_t>(h));
      temp.path = path;
      return plat_fs_ok;
    }
    const DWORD error = GetLastError();
    forget(path);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return fail(error);
  }
  return fail(ERROR_FILE_EXISTS);
}

plat_fs_code plat_fs_temp_write(plat_fs_temp& temp, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!WriteFile(handle_of(temp.handle), bytes.data() + done,
                   static_cast<DWORD>(bytes.size() - done), &put, nullptr))
      return fail(GetLastError());
    if (put == 0) return fail(ERROR_DISK_FULL);
    done += put;
  }
  return plat_fs_ok;
}

plat_fs_code plat_fs_temp_append(plat_fs_temp& temp, const plat_fs_temp& from) {
  char buffer[65536];
  uint64_t at = 0;
  for (;;) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!ReadFile(handle_of(from.handle), buffer, sizeof buffer, &got, &where)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) return plat_fs_ok;
      return fail(error);
    }
    if (got == 0) return plat_fs_ok;
    at += got;
    const plat_fs_code code = plat_fs_temp_write(temp, std::string_view(buffer, got));
    if (code != plat_fs_ok) return code;
  }
}

plat_fs_code plat_fs_temp_commit(plat_fs_temp& temp, const std::string& target) {
  const HANDLE h = handle_of(temp.handle);
  const bool flushed = FlushFileBuffers(h);
  const DWORD flush_error = GetLastError();
  CloseHandle(h);
  temp.handle = -1;
  if (!flushed) {
    plat_fs_temp_discard(temp);
    return fail(flush_error);
  }
  if (!MoveFileExA(temp.path.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    plat_fs_temp_discard(temp);
    return fail(error);
  }
  forget(temp.path);
  temp.path.clear();
  return plat_fs_ok;
}

void plat_fs_temp_discard(plat_fs_temp& temp) {
  if (temp.handle >= 0) CloseHandle(handle_of(temp.handle));
  temp.handle = -1;
  if (!temp.path.empty()) {
    DeleteFileA(temp.path.c_str());
    forget(temp.path);
  }
  temp.path.clear();
}
