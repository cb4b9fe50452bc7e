// Files written whole on Windows. Sections: errors and fault injection;
// putting a file in place; removal when Ctrl+C, Ctrl+Break or the
// console's closing ends the process; leftovers; a command's file; a merge
// output's part file.
//
// Windows (and Wine) will not rename over a file that is open without
// delete sharing, nor rename such a file: a command's file (open without
// delete sharing, so that no other run deletes it) is closed before its
// rename, and so is a part file's target.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/plat_whole_file.h"

// ---- Errors and fault injection ----

namespace {

thread_local int g_last_error = 0;

plat_fs_code fail(DWORD error) {
  g_last_error = static_cast<int>(error);
  return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? plat_fs_missing
                                                                          : plat_fs_failed;
}

// The handle layer's code for `error`, recorded.
int32_t fail_code(DWORD error, int32_t fallback) {
  g_last_error = static_cast<int>(error);
  return plat_file_code(static_cast<int>(error), fallback);
}

HANDLE handle_of(int64_t handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }

// Error to fail the next call of each step with, 0 = none.
std::atomic<int> g_fail_next[static_cast<int>(plat_whole_op::count)];

// True (the last error set) when a fault is armed for `op`; it is then used up.
bool fault(plat_whole_op op) {
  const int error = g_fail_next[static_cast<int>(op)].exchange(0);
  if (error == 0) return false;
  SetLastError(static_cast<DWORD>(error));
  return true;
}

}  // namespace

void plat_whole_fail_next(plat_whole_op op, int system_error) {
  g_fail_next[static_cast<int>(op)].store(system_error);
}

void plat_whole_faults_clear() {
  for (std::atomic<int>& armed : g_fail_next) armed.store(0);
}

std::string plat_whole_error_text(int system_error) {
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(system_error), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.')) --n;
  if (n == 0) return "error " + std::to_string(system_error);
  return std::string(text, n);
}

int plat_whole_last_error() { return g_last_error; }

// ---- Putting a file in place ----

namespace {

// Flushes the file `h` (on disk before it has the name), closes `close_first`
// when it is set (a file Windows would not rename over, or rename), renames
// `from` to `to` with the rename written through (MoveFileEx returns once
// the new name is on disk, which is the folder's sync), and then the
// folder's sync fault applies. 0, or the system error of the failed step.
DWORD put_in_place(HANDLE h, HANDLE close_first, const std::string& from, const std::string& to) {
  if (fault(plat_whole_op::sync) || !FlushFileBuffers(h)) {
    const DWORD error = GetLastError();
    if (close_first != INVALID_HANDLE_VALUE) CloseHandle(close_first);
    return error;
  }
  if (close_first != INVALID_HANDLE_VALUE) CloseHandle(close_first);
  if (fault(plat_whole_op::rename) ||
      !MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return GetLastError();
  if (fault(plat_whole_op::sync_folder)) return GetLastError();
  return 0;
}

}  // namespace

// ---- Removal on a stop ----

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
  plat_whole_remove_all();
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

void plat_whole_remove_all() {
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

// ---- Leftovers ----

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
    if (!plat_whole_is_temp_name(found.cFileName, base, pid) || process_alive(pid)) continue;
    DeleteFileA((start + found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

// ---- A command's file ----

plat_fs_code plat_whole_create(const std::string& folder, const std::string& base,
                               plat_whole_temp& temp) {
  temp = plat_whole_temp{};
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
        fault(plat_whole_op::create)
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

plat_fs_code plat_whole_write(plat_whole_temp& temp, std::string_view bytes) {
  if (fault(plat_whole_op::write)) return fail(GetLastError());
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

plat_fs_code plat_whole_append(plat_whole_temp& temp, const plat_whole_temp& from) {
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
    const plat_fs_code code = plat_whole_write(temp, std::string_view(buffer, got));
    if (code != plat_fs_ok) return code;
  }
}

plat_fs_code plat_whole_commit(plat_whole_temp& temp, const std::string& target) {
  const HANDLE h = handle_of(temp.handle);
  forget_handle(h);
  temp.handle = -1;
  // Closed before the rename: Windows renames no file open without delete sharing.
  const DWORD error = put_in_place(h, h, temp.path, target);
  if (error != 0 && GetFileAttributesA(temp.path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    plat_whole_discard(temp);  // not renamed: the target is as it was
    return fail(error);
  }
  forget(temp.path);
  temp.path.clear();
  return error == 0 ? plat_fs_ok : fail(error);
}

// Open with delete access and without delete sharing, the file could be
// opened by no program that does not share deletion (the C library's
// fopen does not).
void plat_whole_share(plat_whole_temp& temp) {
  if (temp.handle < 0) return;
  const HANDLE h = handle_of(temp.handle);
  forget_handle(h);
  CloseHandle(h);
  temp.handle = -1;
}

void plat_whole_discard(plat_whole_temp& temp) {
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

// ---- A merge output's part file ----

namespace {

// The final path of an open handle ("\\?\C:\..."); "" when it cannot be told.
std::string final_path(HANDLE h) {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= sizeof buffer) return {};
  return std::string(buffer, n);
}

// Removes a part file a killed run left under `name`: a plain file (not a
// folder, link or junction). False when the name holds anything else.
bool clear_stale_part(const std::string& name) {
  const DWORD old = GetFileAttributesA(name.c_str());
  if (old == INVALID_FILE_ATTRIBUTES) return true;
  if (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  return DeleteFileA(name.c_str()) != 0;
}

}  // namespace

int32_t plat_whole_open_part(plat_file_handle target, plat_file_handle& part) {
  part = plat_file_no_handle;
  const std::string path = final_path(handle_of(target));
  if (path.empty()) return fail_code(ERROR_FILE_NOT_FOUND, handle_not_found);
  const size_t cut = path.find_last_of("\\/");
  const std::string folder = path.substr(0, cut + 1);
  // Every part file a killed run left goes; the first free name is taken.
  const std::vector<std::string> names = plat_whole_part_names(path.substr(cut + 1), 255);
  std::vector<bool> free_names;
  for (const std::string& name : names) free_names.push_back(clear_stale_part(folder + name));
  DWORD error = ERROR_FILE_EXISTS;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!free_names[i]) continue;
    const HANDLE h =
        fault(plat_whole_op::create)
            ? INVALID_HANDLE_VALUE
            : CreateFileA((folder + names[i]).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      part = static_cast<plat_file_handle>(reinterpret_cast<intptr_t>(h));
      return 0;
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return fail_code(error, error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                              ? handle_denied
                              : handle_not_found);
}

void plat_whole_discard_part(plat_file_handle part) {
  if (part == plat_file_no_handle) return;
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  SetFileInformationByHandle(handle_of(part), FileDispositionInfo, &gone, sizeof gone);
  CloseHandle(handle_of(part));
}

int32_t plat_whole_replace(plat_file_handle part, plat_file_handle target) {
  const std::string from = final_path(handle_of(part));
  const std::string to = final_path(handle_of(target));
  DWORD error = ERROR_FILE_NOT_FOUND;
  if (from.empty() || to.empty())
    CloseHandle(handle_of(target));
  else  // the target's handle goes before the rename: Windows will not rename over it
    error = put_in_place(handle_of(part), handle_of(target), from, to);
  CloseHandle(handle_of(part));
  return error == 0 ? handle_ok : fail_code(error, handle_io_failure);
}

// Replacements are done by the time plat_whole_replace returns.
int32_t plat_whole_settle(std::string& failed_target) {
  failed_target.clear();
  return 0;
}
