// Files for the report and the envelope on Windows. Sections: error
// numbers and fault injection; reading; looking at a path; new files that
// replace a target: their removal when Ctrl+C, Ctrl+Break or the console's
// closing ends the process, the leftovers of runs that are gone, writing
// and committing.
#include "platform/plat_fs.h"
#include "platform/plat_fs_temp_name.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

// ---- Error numbers and fault injection ----

namespace {

thread_local int g_last_error = 0;

plat_fs_code fail(DWORD error) {
  g_last_error = static_cast<int>(error);
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? plat_fs_missing
                                                                          : plat_fs_failed;
}

HANDLE handle_of(int64_t handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Error to fail the next call of each operation with, 0 = none.
std::atomic<int> g_fail_next[static_cast<int>(plat_fs_op::count)];

// True (the last error set) when a fault is armed for `op`; it is then used up.
bool fault(plat_fs_op op) {
  const int error = g_fail_next[static_cast<int>(op)].exchange(0);
  if (error == 0) return false;
  SetLastError(static_cast<DWORD>(error));
  return true;
}

}  // namespace

void plat_fs_fail_next(plat_fs_op op, int system_error) {
  g_fail_next[static_cast<int>(op)].store(system_error);
}

void plat_fs_faults_clear() {
  for (std::atomic<int>& armed : g_fail_next) armed.store(0);
}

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

// ---- New files that replace a target: removal on a stop ----

namespace {

// Files to remove when the console's events end the process. A slot is
// claimed, its path written, and only then marked used; it is freed once
// its file is renamed or removed.
constexpr int cleanup_slots = 8;
enum slot_state : int { slot_free, slot_claimed, slot_used };
struct cleanup_slot {
  char path[MAX_PATH * 4] = {};
  std::atomic<int> state{slot_free};
};
cleanup_slot g_cleanup[cleanup_slots];
std::atomic<bool> g_handler_installed{false};

// The handles of those files: a file open without delete sharing cannot be
// deleted by name, even by this process, so the handler marks it through
// its handle to go when the process ends, which closes it.
std::atomic<intptr_t> g_cleanup_handles[cleanup_slots];

BOOL WINAPI on_console_event(DWORD) {
  plat_fs_temp_remove_all();
  return FALSE;  // the next handler (the default one) ends the process
}

int remember(const std::string& path) {
  if (path.size() >= sizeof g_cleanup[0].path) return -1;
  for (int i = 0; i < cleanup_slots; ++i) {
    cleanup_slot& slot = g_cleanup[i];
    int expected = slot_free;
    if (!slot.state.compare_exchange_strong(expected, slot_claimed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    g_cleanup_handles[i].store(0);
    slot.state.store(slot_used);
    return i;
  }
  return -1;
}

void remember_handle(int slot, HANDLE h) {
  if (slot >= 0) g_cleanup_handles[slot].store(reinterpret_cast<intptr_t>(h));
}

// Before a handle is closed: the handler no longer uses it.
void forget_handle(HANDLE h) {
  for (std::atomic<intptr_t>& held : g_cleanup_handles) {
    intptr_t expected = reinterpret_cast<intptr_t>(h);
    held.compare_exchange_strong(expected, 0);
  }
}

void forget(const std::string& path) {
  for (int i = 0; i < cleanup_slots; ++i) {
    cleanup_slot& slot = g_cleanup[i];
    if (slot.state.load() == slot_used && path == slot.path) {
      g_cleanup_handles[i].store(0);
      slot.state.store(slot_free);
    }
  }
}

}  // namespace

void plat_fs_temp_remove_all() {
  for (int i = 0; i < cleanup_slots; ++i) {
    cleanup_slot& slot = g_cleanup[i];
    if (slot.state.load() != slot_used) continue;
    const intptr_t h = g_cleanup_handles[i].load();
    if (h != 0) {
      FILE_DISPOSITION_INFO gone{};
      gone.DeleteFile = TRUE;
      SetFileInformationByHandle(reinterpret_cast<HANDLE>(h), FileDispositionInfo, &gone,
                                 sizeof gone);
    }
    DeleteFileA(slot.path);  // a file not open (yet, or any more)
  }
}

// ---- Leftovers of runs that are gone ----

namespace {

// Whether process `pid` is running.
bool process_alive(unsigned long pid) {
  const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // someone else's, running
  const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return alive;
}

// Deletes the temporaries of `base` in `start` (the folder and its '\\')
// of runs that are gone. A living run's file is open without delete
// sharing, so its deletion fails; the process is asked as well, for the
// moment between a run's closing its file and renaming it.
void remove_leftovers(const std::string& start, const std::string& base) {
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((start + "." + base + ".*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    unsigned long pid = 0;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    if (!plat_fs_is_temp_name(found.cFileName, base, pid) || process_alive(pid)) continue;
    DeleteFileA((start + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

// ---- Writing and committing ----

plat_fs_code plat_fs_temp_create(const std::string& folder, const std::string& base,
                                 plat_fs_temp& temp) {
  temp = plat_fs_temp{};
  if (!g_handler_installed.exchange(true)) SetConsoleCtrlHandler(on_console_event, TRUE);
  static std::atomic<unsigned> turn{0};
  const std::string start = (folder.empty() ? std::string(".") : folder) + "\\";
  remove_leftovers(start, base);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char ending[32];
    std::snprintf(ending, sizeof ending, "%lu-%u.tmp", GetCurrentProcessId(), turn.fetch_add(1));
    const std::string path = start + "." + base + "." + ending;
    const int slot = remember(path);
    // No delete sharing: no other run can delete it while it is open.
    const HANDLE h =
        fault(plat_fs_op::create)
            ? INVALID_HANDLE_VALUE
            : CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      remember_handle(slot, h);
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
  if (fault(plat_fs_op::write)) return fail(GetLastError());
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

// Open with delete access and without delete sharing, the file could be
// opened by no program that does not share deletion (the C library's
// fopen does not).
void plat_fs_temp_share(plat_fs_temp& temp) {
  if (temp.handle < 0) return;
  const HANDLE h = handle_of(temp.handle);
  forget_handle(h);
  CloseHandle(h);
  temp.handle = -1;
}

plat_fs_code plat_fs_temp_commit(plat_fs_temp& temp, const std::string& target) {
  const HANDLE h = handle_of(temp.handle);
  const bool flushed = !fault(plat_fs_op::sync) && FlushFileBuffers(h);
  const DWORD flush_error = GetLastError();
  forget_handle(h);
  CloseHandle(h);
  temp.handle = -1;
  if (!flushed) {
    plat_fs_temp_discard(temp);
    return fail(flush_error);
  }
  // Windows renames no file that is open without delete sharing, so the
  // file is closed first; the write-through rename returns once the new
  // name is on disk, which is the folder's sync.
  if (fault(plat_fs_op::rename) ||
      !MoveFileExA(temp.path.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    plat_fs_temp_discard(temp);
    return fail(error);
  }
  forget(temp.path);
  temp.path.clear();
  if (fault(plat_fs_op::sync_folder)) return fail(GetLastError());
  return plat_fs_ok;
}

void plat_fs_temp_discard(plat_fs_temp& temp) {
  if (temp.handle >= 0) {
    forget_handle(handle_of(temp.handle));
    CloseHandle(handle_of(temp.handle));
  }
  temp.handle = -1;
  if (!temp.path.empty()) {
    DeleteFileA(temp.path.c_str());
    forget(temp.path);
  }
  temp.path.clear();
}
