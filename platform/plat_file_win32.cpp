// Files on Windows: CreateFileA with the sharing the caller asks for, so
// sharing refusals and LockFile conflicts are the system's own, and
// GetLastError translated to the handle layer's codes. Sections: error
// translation and fault injection; open; transfers, seek and size;
// byte-range locks (part files are plat_whole_file_win32.cpp's).
//
// Writing is held to a name's drive folder: a name opened for writing whose
// final path (after links and junctions) leaves the folder of its drive, or
// the folder writes are confined to, is refused, and so is a file with
// more than one hard link. Only disk files are opened: a device name (NUL,
// CON, a pipe) is refused.
#include "platform/plat_file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plat_file_path.h"
#include "platform/plat_whole_file.h"

namespace {

struct file_faults {
  int fail_next[static_cast<int>(plat_file_op::count)] = {};  // error to fail with, 0 = none
  int64_t short_write_bytes = -1;                             // next write stops here; -1 = off
};
file_faults g_faults;
std::string g_write_folder;  // plat_file_confine_writes; "" when only the drive's rule holds
thread_local int g_last_error = 0;

// Returns true (with the error set as the last one) when a fault is armed.
bool fault(plat_file_op op) {
  int& armed = g_faults.fail_next[static_cast<int>(op)];
  if (armed == 0) return false;
  SetLastError(static_cast<DWORD>(armed));
  armed = 0;
  return true;
}

int32_t fail(DWORD error, int32_t fallback = handle_not_found) {
  g_last_error = static_cast<int>(error);
  return plat_file_code(static_cast<int>(error), fallback);
}

int32_t refuse(DWORD error) {
  g_last_error = static_cast<int>(error);
  return handle_denied;
}

HANDLE handle_of(plat_file_handle handle) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle));
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// True when `path` is `folder` or lies inside it (names compared ignoring
// case, either separator).
bool below(const std::string& path, std::string folder) {
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (path.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    char a = lower(path[i]), b = lower(folder[i]);
    if (a == '/') a = '\\';
    if (b == '/') b = '\\';
    if (a != b) return false;
  }
  if (path.size() == folder.size()) return true;
  return path[folder.size()] == '\\' || path[folder.size()] == '/' || folder.back() == '\\' ||
         folder.back() == ':';
}

// The final path of an open handle ("\\?\C:\..."); "" when it cannot be told.
std::string final_path(HANDLE h) {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleA(h, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= sizeof buffer) return {};
  return std::string(buffer, n);
}

// The final path of a folder; "" when it cannot be opened.
std::string final_folder_path(const std::string& folder) {
  const HANDLE h =
      CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string path = final_path(h);
  CloseHandle(h);
  return path;
}

// True when the file behind `h` lies inside `folder`, after every link.
bool really_inside(HANDLE h, const std::string& folder) {
  const std::string file = final_path(h);
  const std::string root = final_folder_path(folder);
  if (file.empty() || root.empty()) return true;  // the system cannot tell: the name's check stands
  return below(file, root);
}

}  // namespace

int32_t plat_file_code(int system_error, int32_t fallback) {
  switch (static_cast<DWORD>(system_error)) {
    case ERROR_FILE_NOT_FOUND:
      return handle_not_found;
    case ERROR_PATH_NOT_FOUND:
      return handle_path_not_found;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
      return handle_io_failure;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NOT_LOCKED:
      return handle_denied;
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
      return handle_not_ready;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return handle_bad_name;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return handle_disk_full;
    default:
      return fallback;
  }
}

int plat_file_last_error() { return g_last_error; }

std::string plat_file_error_text(int system_error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(system_error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words =
      n && text ? std::string(text, n) : "system error " + std::to_string(system_error);
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.'))
    words.pop_back();
  return words;
}

bool plat_file_error_in_use(int system_error) {
  return system_error == ERROR_SHARING_VIOLATION || system_error == ERROR_LOCK_VIOLATION;
}

void plat_file_confine_writes(const std::string& folder) { g_write_folder = folder; }

void plat_file_fail_next(plat_file_op op, int system_error) {
  g_faults.fail_next[static_cast<int>(op)] = system_error;
}

void plat_file_short_next_write(uint32_t max_bytes) { g_faults.short_write_bytes = max_bytes; }

void plat_file_faults_clear() { g_faults = file_faults{}; }

bool plat_file_write_fault_armed() {
  return g_faults.fail_next[static_cast<int>(plat_file_op::write)] != 0 ||
         g_faults.short_write_bytes >= 0;
}

// ---- Open ----

int32_t plat_file_open(const char* name, uint32_t access, uint32_t share, int32_t disposition,
                       plat_file_handle& handle) {
  handle = plat_file_no_handle;
  if (fault(plat_file_op::open)) return fail(GetLastError());
  plat_path where;
  const int32_t code = plat_path_resolve(name, where);
  if (code != 0) {
    g_last_error = static_cast<int>(GetLastError());
    return code;
  }
  if (!where.exists && disposition != plat_file_open_always) return fail(ERROR_FILE_NOT_FOUND);
  if (where.exists && (where.mode & 0170000) == 0040000) return fail(ERROR_ACCESS_DENIED);

  const bool reads = access & plat_file_access_read;
  const bool writes = access & plat_file_access_write;
  if (writes && !g_write_folder.empty() && !below(where.path, g_write_folder))
    return refuse(ERROR_ACCESS_DENIED);
  if (writes && !where.drive_folder.empty() && !below(where.path, where.drive_folder))
    return refuse(ERROR_ACCESS_DENIED);

  // A read-only file is not written, by anyone (Wine run as root would).
  if (writes && where.exists &&
      plat_whole_refusal_of(true, (where.mode & 0222) != 0, 1) != plat_whole_refusal::none)
    return refuse(ERROR_ACCESS_DENIED);

  const DWORD desired = (reads ? GENERIC_READ : 0) | (writes ? GENERIC_WRITE : 0);
  DWORD sharing = ((share & plat_file_share_read) ? FILE_SHARE_READ : 0) |
                  ((share & plat_file_share_write) ? FILE_SHARE_WRITE : 0);
  // Emptied only once the checks below allowed the open.
  const DWORD how = disposition == plat_file_truncate_existing ? OPEN_EXISTING
                    : disposition == plat_file_open_always     ? OPEN_ALWAYS
                                                               : OPEN_EXISTING;
  const HANDLE h = CreateFileA(where.path.c_str(), desired, sharing, nullptr, how,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(GetLastError());
  const bool created = how == OPEN_ALWAYS && GetLastError() != ERROR_ALREADY_EXISTS;
  auto drop = [&](DWORD error) {
    CloseHandle(h);
    if (created) DeleteFileA(where.path.c_str());
    return refuse(error);
  };
  if (GetFileType(h) != FILE_TYPE_DISK) return drop(ERROR_ACCESS_DENIED);  // a device, a pipe
  if (writes) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info) &&
        plat_whole_refusal_of(true, true, info.nNumberOfLinks) != plat_whole_refusal::none)
      return drop(ERROR_ACCESS_DENIED);  // the same bytes under another name
    if (!g_write_folder.empty() && !really_inside(h, g_write_folder))
      return drop(ERROR_ACCESS_DENIED);
    if (!where.drive_folder.empty() && !really_inside(h, where.drive_folder))
      return drop(ERROR_ACCESS_DENIED);
  }
  if (disposition == plat_file_truncate_existing && !SetEndOfFile(h)) {
    const DWORD error = GetLastError();
    CloseHandle(h);
    return fail(error);
  }
  handle = static_cast<plat_file_handle>(reinterpret_cast<intptr_t>(h));
  return 0;
}

// ---- Transfers, seek and size ----

int32_t plat_file_read(plat_file_handle handle, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (fault(plat_file_op::read)) return fail(GetLastError(), handle_io_failure);
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (done < count) {
    DWORD got = 0;
    if (!ReadFile(handle_of(handle), bytes + done, count - done, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return fail(error, handle_io_failure);
    }
    if (got == 0) break;
    done += got;
  }
  return 0;
}

namespace {

int32_t write_pieces(plat_file_handle handle, const plat_file_piece* pieces, int32_t count,
                     uint32_t& done, bool may_fault) {
  done = 0;
  if (may_fault && fault(plat_file_op::write)) return fail(GetLastError(), handle_io_failure);
  constexpr int32_t max_pieces = 8;
  if (count < 0 || count > max_pieces) return fail(ERROR_INVALID_PARAMETER, handle_bad_argument);
  uint64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += pieces[i].count;
  uint64_t limit = total;
  if (may_fault && g_faults.short_write_bytes >= 0) {
    limit = std::min<uint64_t>(limit, static_cast<uint64_t>(g_faults.short_write_bytes));
    g_faults.short_write_bytes = -1;
  }
  // One WriteFile for the whole statement: its pieces are put together.
  const uint8_t* bytes = count == 1 ? static_cast<const uint8_t*>(pieces[0].bytes) : nullptr;
  std::vector<uint8_t> joined;
  if (count > 1) {
    joined.reserve(static_cast<size_t>(total));
    for (int32_t i = 0; i < count; ++i) {
      const auto* piece = static_cast<const uint8_t*>(pieces[i].bytes);
      joined.insert(joined.end(), piece, piece + pieces[i].count);
    }
    bytes = joined.data();
  }
  while (done < limit) {
    DWORD put = 0;
    if (!WriteFile(handle_of(handle), bytes + done, static_cast<DWORD>(limit - done), &put,
                   nullptr))
      return fail(GetLastError(), handle_io_failure);  // `done` tells how much went out before
    if (put == 0) break;
    done += put;
  }
  // Stopped short without a reason from the system: a full disk.
  if (done < total) return fail(ERROR_DISK_FULL);
  return 0;
}

}  // namespace

int32_t plat_file_write(plat_file_handle handle, const plat_file_piece* pieces, int32_t count,
                        uint32_t& done) {
  return write_pieces(handle, pieces, count, done, true);
}

int32_t plat_file_write_reserved(plat_file_handle handle, const plat_file_piece* pieces,
                                 int32_t count, uint32_t& done) {
  return write_pieces(handle, pieces, count, done, false);
}

int32_t plat_file_truncate(plat_file_handle handle, int64_t size_bytes) {
  if (fault(plat_file_op::truncate)) return fail(GetLastError(), handle_io_failure);
  const HANDLE h = handle_of(handle);
  LARGE_INTEGER here{}, zero{}, to{};
  to.QuadPart = size_bytes;
  if (!SetFilePointerEx(h, zero, &here, FILE_CURRENT) ||
      !SetFilePointerEx(h, to, nullptr, FILE_BEGIN))
    return fail(GetLastError(), handle_io_failure);
  const bool cut = SetEndOfFile(h);
  const DWORD error = GetLastError();
  SetFilePointerEx(h, here, nullptr, FILE_BEGIN);  // the file pointer stays where it was
  return cut ? 0 : fail(error, handle_io_failure);
}

// Cut in place: the name keeps its file, and other handles on it see it
// emptied.
int32_t plat_file_empty(plat_file_handle& handle, uint32_t, uint32_t) {
  return plat_file_truncate(handle, 0);
}

bool plat_count_line_ends(const std::string& path, int64_t upto, int64_t& count) {
  count = 0;
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char chunk[65536];
  int64_t left = upto;
  bool ok = true;
  while (left > 0) {
    DWORD got = 0;
    if (!ReadFile(h, chunk, static_cast<DWORD>(std::min<int64_t>(left, sizeof chunk)), &got,
                  nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    for (DWORD i = 0; i < got; ++i) count += chunk[i] == '\n';
    left -= got;
  }
  CloseHandle(h);
  return ok;
}

int32_t plat_file_reserve(plat_file_handle handle, int64_t offset, int64_t length) {
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = offset + length;
  if (!SetFileInformationByHandle(handle_of(handle), FileAllocationInfo, &room, sizeof room))
    return fail(GetLastError(), handle_io_failure);
  return 0;
}

void plat_file_unreserve(plat_file_handle handle, int64_t size_bytes, int64_t reserved_end) {
  if (reserved_end <= size_bytes) return;
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = size_bytes;
  SetFileInformationByHandle(handle_of(handle), FileAllocationInfo, &room, sizeof room);
}

int32_t plat_file_seek(plat_file_handle handle, int64_t offset) {
  if (fault(plat_file_op::seek)) return fail(GetLastError(), handle_not_permitted);
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (!SetFilePointerEx(handle_of(handle), to, nullptr, FILE_BEGIN))
    return fail(GetLastError(), handle_not_permitted);
  return 0;
}

int32_t plat_file_size(plat_file_handle handle, int64_t& size_bytes) {
  size_bytes = 0;
  if (fault(plat_file_op::size)) return fail(GetLastError(), handle_not_permitted);
  DWORD high = 0;
  const DWORD low = GetFileSize(handle_of(handle), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
    return fail(GetLastError(), handle_not_permitted);
  size_bytes = static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
  return 0;
}

uint64_t plat_file_identity(plat_file_handle handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle_of(handle), &info)) return 0;
  const uint64_t index = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return (static_cast<uint64_t>(info.dwVolumeSerialNumber) * 0x9E3779B97F4A7C15ull) ^ index;
}

bool plat_file_same(plat_file_handle a, plat_file_handle b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return GetFileInformationByHandle(handle_of(a), &first) &&
         GetFileInformationByHandle(handle_of(b), &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// ---- Byte-range locks ----

namespace {

// A length of 0 reaches to the end of the offsets a lock can name.
void split_range(uint64_t offset, uint64_t length, DWORD (&halves)[4]) {
  if (length == 0 || length > UINT64_MAX - offset) length = UINT64_MAX - offset;
  halves[0] = static_cast<DWORD>(offset);
  halves[1] = static_cast<DWORD>(offset >> 32);
  halves[2] = static_cast<DWORD>(length);
  halves[3] = static_cast<DWORD>(length >> 32);
}

}  // namespace

int32_t plat_file_lock(plat_file_handle handle, uint64_t offset, uint64_t length) {
  if (fault(plat_file_op::lock)) return fail(GetLastError(), handle_io_failure);
  DWORD r[4];
  split_range(offset, length, r);
  if (!LockFile(handle_of(handle), r[0], r[1], r[2], r[3]))
    return fail(GetLastError(), handle_io_failure);
  return 0;
}

int32_t plat_file_unlock(plat_file_handle handle, uint64_t offset, uint64_t length) {
  if (fault(plat_file_op::unlock)) return fail(GetLastError(), handle_io_failure);
  DWORD r[4];
  split_range(offset, length, r);
  if (!UnlockFile(handle_of(handle), r[0], r[1], r[2], r[3]))
    return fail(GetLastError(), handle_io_failure);
  return 0;
}

void plat_file_close(plat_file_handle handle) {
  if (handle == plat_file_no_handle) return;
  CloseHandle(handle_of(handle));
}

// ---- Part files ----
