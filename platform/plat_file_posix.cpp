// Files on POSIX systems. Sections: error translation and fault injection;
// sharing (open file description locks on reserved bytes at the top of the
// offset range); open; transfers, seek and size; byte-range locks; and
// emptying a file by giving its name to a new one (plat_whole_file_posix.cpp
// makes the new file and the part files).
//
// Opening never blocks and never follows a name somewhere it must not go:
// every open is non-blocking until the file is known to be a regular file
// (a FIFO without a writer would otherwise hang), a file is created only
// with O_EXCL (so a dangling link is never followed), and a name opened for
// writing is resolved with openat2 and RESOLVE_BENEATH from its drive's
// folder, so no link can lead the write outside it.
//
// Sharing works like this: every open handle takes a lock on a marker byte
// for each access it holds ("has read", "has write") and for each access it
// denies ("denies read", "denies write"). A new opener first asks whether a
// marker it conflicts with is held by anyone else. Handles that can read
// share one read-locked byte per marker; write-only handles, which cannot
// take read locks, each write-lock a byte of their own in the marker's range.
#include "platform/plat_file.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/plat_file_beside_posix.h"
#include "platform/plat_file_path.h"
#include "platform/plat_whole_file.h"
#include "platform/plat_whole_file_posix.h"

namespace {

struct file_faults {
  int fail_next[static_cast<int>(plat_file_op::count)] = {};  // errno to fail with, 0 = none
  int64_t short_write_bytes = -1;     // next plat_file_write stops here; -1 = off
  int64_t short_reserved_bytes = -1;  // next plat_file_write_reserved stops here; -1 = off
};
file_faults g_faults;
std::string g_write_folder;  // plat_file_confine_writes; "" when only the drive's rule holds
thread_local int g_last_error = 0;

// Returns true (with errno set) when a fault is armed for `op`.
bool fault(plat_file_op op) {
  int& armed = g_faults.fail_next[static_cast<int>(op)];
  if (armed == 0) return false;
  errno = armed;
  armed = 0;
  return true;
}

// Records `error` and returns its code (`fallback` when the table has none).
int32_t fail(int error, int32_t fallback = handle_not_found) {
  g_last_error = error;
  return plat_file_code(error, fallback);
}

// Records `error` and refuses the open.
int32_t refuse(int error) {
  g_last_error = error;
  return handle_denied;
}

int fd_of(plat_file_handle handle) { return static_cast<int>(handle); }

// Device and inode mixed into one value; a clash only costs a cache refill
// or a wait that was not needed.
uint64_t identity_of(const struct stat& info) {
  return (static_cast<uint64_t>(info.st_dev) * 0x9E3779B97F4A7C15ull) ^
         static_cast<uint64_t>(info.st_ino);
}

// Marker bytes: four ranges just below the highest lockable offset.
constexpr off_t marker_span = 65536;
constexpr off_t marker_base = INT64_MAX - 4 * marker_span;
enum marker : int { has_read = 0, has_write = 1, denies_read = 2, denies_write = 3 };

off_t marker_start(marker m) { return marker_base + m * marker_span; }

// True when a handle other than `fd` holds the marker.
bool marker_held(int fd, marker m) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = marker_start(m);
  probe.l_len = marker_span;
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

// Takes the marker for this handle. Fails only on a lock conflict.
bool take_marker(int fd, bool can_read, marker m) {
  struct flock hold {};
  hold.l_whence = SEEK_SET;
  hold.l_len = 1;
  if (can_read) {
    hold.l_type = F_RDLCK;
    hold.l_start = marker_start(m);
    if (fcntl(fd, F_OFD_SETLK, &hold) == 0) return true;
    return errno != EAGAIN && errno != EACCES;
  }
  static std::atomic<uint32_t> turn{0};
  uint32_t seed = static_cast<uint32_t>(getpid()) * 2654435761u + turn.fetch_add(7919);
  hold.l_type = F_WRLCK;
  for (int attempt = 0; attempt < 64; ++attempt) {
    hold.l_start = marker_start(m) + 1 + (seed + attempt * 40503u) % (marker_span - 1);
    if (fcntl(fd, F_OFD_SETLK, &hold) == 0) return true;
    if (errno != EAGAIN && errno != EACCES) return true;  // no locks here: no sharing rules
  }
  return false;
}

// Applies the sharing rules to a freshly opened handle; false on a conflict.
bool claim_sharing(int fd, uint32_t access, uint32_t share) {
  bool reads = access & plat_file_access_read;
  bool writes = access & plat_file_access_write;
  bool deny_read = !(share & plat_file_share_read);
  bool deny_write = !(share & plat_file_share_write);
  if ((reads && marker_held(fd, denies_read)) || (writes && marker_held(fd, denies_write)) ||
      (deny_read && marker_held(fd, has_read)) || (deny_write && marker_held(fd, has_write)))
    return false;
  // A handle opened write-only takes its markers with write locks.
  bool can_read = reads;
  if (reads && !take_marker(fd, can_read, has_read)) return false;
  if (writes && !take_marker(fd, can_read, has_write)) return false;
  if (deny_read && !take_marker(fd, can_read, denies_read)) return false;
  if (deny_write && !take_marker(fd, can_read, denies_write)) return false;
  return true;
}

}  // namespace

int32_t plat_file_code(int system_error, int32_t fallback) {
  switch (system_error) {
    case ENOENT:
      return handle_not_found;
    case ENOTDIR:
      return handle_path_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EAGAIN:
    case EBUSY:
    case EXDEV:  // a name led outside its drive's folder
      return handle_denied;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return handle_not_ready;
    case EMFILE:
    case ENFILE:
    case EIO:
    case EFBIG:
    case EBADF:
      return handle_io_failure;
    case ENOSPC:
    case EDQUOT:
      return handle_disk_full;
    default:
      return fallback;
  }
}

int plat_file_last_error() { return g_last_error; }

std::string plat_file_error_text(int system_error) { return std::strerror(system_error); }

// EBUSY is left out: the sharing rules give it for a file this process
// holds too.
bool plat_file_error_in_use(int system_error) { return system_error == ETXTBSY; }

void plat_file_confine_writes(const std::string& folder) {
  g_write_folder = folder;
  while (g_write_folder.size() > 1 && g_write_folder.back() == '/') g_write_folder.pop_back();
}

void plat_file_fail_next(plat_file_op op, int system_error) {
  g_faults.fail_next[static_cast<int>(op)] = system_error;
}

void plat_file_short_next_write(uint32_t max_bytes) { g_faults.short_write_bytes = max_bytes; }

void plat_file_short_next(plat_file_op op, uint32_t max_bytes) {
  if (op == plat_file_op::write) g_faults.short_write_bytes = max_bytes;
  if (op == plat_file_op::write_reserved) g_faults.short_reserved_bytes = max_bytes;
}

void plat_file_faults_clear() { g_faults = file_faults{}; }

namespace {

// Opens the resolved name. For writing (`confine`) it is resolved again by
// the kernel from the drive's folder with RESOLVE_BENEATH, so the check
// and the open are one step; where openat2 is missing the path the handle
// reached is checked instead. -1 with errno on failure.
int open_resolved(const plat_path& where, int flags, bool confine) {
  std::string root = where.drive_folder;
  std::string_view inside_root = where.inside;
  if (confine && !g_write_folder.empty()) {
    // The name must lie inside the folder writes are confined to.
    const std::string& folder = g_write_folder;
    const std::string_view path = where.path;
    const bool below = folder == "/" ||
                       (path.size() > folder.size() &&
                        path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
    if (!below) {
      errno = EXDEV;
      return -1;
    }
    root = folder;
    inside_root = path.substr(folder == "/" ? 1 : folder.size() + 1);
  }
  bool confined = confine && !root.empty() && root != "/";
  if (!confined) return open(where.path.c_str(), flags, 0666);
  int folder = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return -1;
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags);
  how.mode = (flags & O_CREAT) ? 0666 : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const std::string inside_text(inside_root);
  const char* inside = inside_text.empty() ? "." : inside_text.c_str();
  int fd = static_cast<int>(syscall(SYS_openat2, folder, inside, &how, sizeof how));
  if (fd < 0 && errno == ENOSYS) {
    fd = open(where.path.c_str(), flags, 0666);
    char real_folder[PATH_MAX];
    char link[64];
    char real_file[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = fd < 0 ? -1 : readlink(link, real_file, sizeof real_file - 1);
    if (fd >= 0 && (n < 0 || !realpath(root.c_str(), real_folder) ||
                    std::strncmp(real_file, real_folder, std::strlen(real_folder)) != 0 ||
                    (real_file[std::strlen(real_folder)] != '/' &&
                     static_cast<size_t>(n) != std::strlen(real_folder)))) {
      close(fd);
      fd = -1;
      errno = EXDEV;
    }
  }
  int error = errno;
  close(folder);
  errno = error;
  return fd;
}

// Opens an existing file, or creates it with O_EXCL when `create` is set.
// A name that is there for O_EXCL but missing for a plain open is a
// dangling link: refused (EACCES) rather than followed.
int open_or_create(const plat_path& where, int flags, bool create, bool confine) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open_resolved(where, flags, confine);
    if (fd >= 0 || errno != ENOENT || !create) return fd;
    fd = open_resolved(where, flags | O_CREAT | O_EXCL, confine);
    if (fd >= 0 || errno != EEXIST) return fd;
    // Something appeared meanwhile, or the name is a dangling link: look again.
  }
  errno = EACCES;
  return -1;
}

}  // namespace

namespace {

// The system error an open file is refused with, 0 when it may be used:
// what is not a regular file (a folder; a FIFO, socket or device, not a
// file to read or write) and, for `writes`, what every file written whole
// refuses (read-only also for root; more names would show the same bytes).
int refusal_of(const struct stat& info, bool writes) {
  if (S_ISDIR(info.st_mode)) return EISDIR;
  const plat_whole_refusal refusal = plat_whole_refusal_of(
      S_ISREG(info.st_mode), (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0, info.st_nlink);
  if (refusal == plat_whole_refusal::not_regular) return ENXIO;
  if (!writes || refusal == plat_whole_refusal::none) return 0;
  return refusal == plat_whole_refusal::read_only ? EACCES : EMLINK;
}

// One try of plat_file_open. When the file it reached is being replaced
// beside the run, it is closed again and `replacing` is its identity.
int32_t open_file(const char* name, uint32_t access, uint32_t share, int32_t disposition,
                  plat_file_handle& handle, uint64_t& replacing) {
  handle = plat_file_no_handle;
  replacing = 0;
  if (fault(plat_file_op::open)) return fail(errno);
  plat_path where;
  int32_t code = plat_path_resolve(name, where);
  if (code != 0) {
    g_last_error = errno;
    return code;
  }
  if (!where.exists && disposition != plat_file_open_always) return fail(ENOENT);
  if (where.exists) {
    if (S_ISDIR(where.mode)) return fail(EISDIR);
    // Not a file: refused before the open (a FIFO without a reader would
    // fail an open for writing with ENXIO); the check after it holds.
    if (!S_ISREG(where.mode)) return refuse(ENXIO);
  }

  // Non-blocking until the file is known to be a regular file.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool reads = access & plat_file_access_read;
  bool writes = access & plat_file_access_write;
  flags |= (reads && writes) ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  int fd = open_or_create(where, flags, disposition == plat_file_open_always, writes);
  if (fd < 0) return fail(errno);
  if (!where.exists) plat_path_note_created(where.path);

  struct stat info {};
  if (fstat(fd, &info) != 0) {
    int error = errno;
    close(fd);
    return fail(error);
  }
  if (const int error = refusal_of(info, writes)) {
    close(fd);
    return refuse(error);
  }
  // A file whose part file is taking its name is met once that is done;
  // one that lost its name since the open (the part file took it in that
  // moment) is opened again by the name.
  struct stat now {};
  const uint64_t identity = fstat(fd, &now) == 0 ? identity_of(now) : 0;
  if (beside_replacing(identity) || (identity != 0 && now.st_nlink == 0)) {
    close(fd);
    replacing = identity;
    return handle_ok;
  }
  // O_NONBLOCK stays: it changes nothing for a regular file.
  if (!claim_sharing(fd, access, share)) {
    close(fd);
    return fail(EBUSY);
  }
  // Emptied only once the sharing rules allowed the open.
  if (disposition == plat_file_truncate_existing && ftruncate(fd, 0) != 0) {
    int error = errno;
    close(fd);
    return fail(error);
  }
  handle = fd;
  return 0;
}

}  // namespace

int32_t plat_file_open(const char* name, uint32_t access, uint32_t share, int32_t disposition,
                       plat_file_handle& handle) {
  // A name whose file keeps being replaced by another program gives up
  // as not found after many tries.
  constexpr int tries = 100;
  for (int attempt = 1;; ++attempt) {
    uint64_t replacing = 0;
    const int32_t code = open_file(name, access, share, disposition, handle, replacing);
    if (replacing == 0) return code;
    beside_wait_for_replace_of(replacing);
    if (attempt == tries) return fail(ENOENT);
  }
}

int32_t plat_file_read(plat_file_handle handle, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (fault(plat_file_op::read)) return fail(errno, handle_io_failure);
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t got = read(fd_of(handle), bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(errno, handle_io_failure);
    }
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  return 0;
}

namespace {

// `op` is the operation whose injected faults apply: write or write_reserved.
int32_t write_pieces(plat_file_handle handle, const plat_file_piece* pieces, int32_t count,
                     uint32_t& done, plat_file_op op) {
  done = 0;
  if (fault(op)) return fail(errno, handle_io_failure);
  constexpr int32_t max_pieces = 8;
  if (count < 0 || count > max_pieces) return fail(EINVAL, handle_bad_argument);
  uint64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += pieces[i].count;
  uint64_t limit = total;
  int64_t& short_bytes = op == plat_file_op::write_reserved ? g_faults.short_reserved_bytes
                                                            : g_faults.short_write_bytes;
  if (short_bytes >= 0) {
    limit = std::min<uint64_t>(limit, static_cast<uint64_t>(short_bytes));
    short_bytes = -1;
  }
  while (done < limit) {
    // The pieces from byte `done` on, cut at `limit`.
    struct iovec parts[max_pieces];
    int n = 0;
    uint64_t skip = done;
    uint64_t room = limit - done;
    for (int32_t i = 0; i < count && room > 0; ++i) {
      uint64_t size = pieces[i].count;
      if (skip >= size) {
        skip -= size;
        continue;
      }
      uint64_t take = std::min(size - skip, room);
      parts[n].iov_base = const_cast<uint8_t*>(static_cast<const uint8_t*>(pieces[i].bytes) + skip);
      parts[n].iov_len = take;
      ++n;
      room -= take;
      skip = 0;
    }
    ssize_t put = writev(fd_of(handle), parts, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      // Room an emptied output is still giving back comes first.
      if (errno == ENOSPC && beside_wait_for_cuts()) continue;
      return fail(errno, handle_io_failure);  // `done` tells how much went out before
    }
    if (put == 0) break;
    done += static_cast<uint32_t>(put);
  }
  // Stopped short without a reason from the system: a full disk.
  if (done < total) return fail(ENOSPC);
  return 0;
}

}  // namespace

int32_t plat_file_write(plat_file_handle handle, const plat_file_piece* pieces, int32_t count,
                        uint32_t& done) {
  return write_pieces(handle, pieces, count, done, plat_file_op::write);
}

int32_t plat_file_write_reserved(plat_file_handle handle, const plat_file_piece* pieces,
                                 int32_t count, uint32_t& done) {
  return write_pieces(handle, pieces, count, done, plat_file_op::write_reserved);
}

int32_t plat_file_truncate(plat_file_handle handle, int64_t size_bytes) {
  if (fault(plat_file_op::truncate)) return fail(errno, handle_io_failure);
  while (ftruncate(fd_of(handle), static_cast<off_t>(size_bytes)) != 0)
    if (errno != EINTR) return fail(errno, handle_io_failure);
  return 0;
}

bool plat_count_line_ends(const std::string& path, int64_t upto, int64_t& count) {
  count = 0;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char chunk[65536];
  int64_t left = upto;
  bool ok = true;
  while (left > 0) {
    const ssize_t got = read(fd, chunk, static_cast<size_t>(std::min<int64_t>(left, sizeof chunk)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t i = 0; i < got; ++i) count += chunk[i] == '\n';
    left -= got;
  }
  close(fd);
  return ok;
}

bool plat_file_write_fault_armed() {
  return g_faults.fail_next[static_cast<int>(plat_file_op::write)] != 0 ||
         g_faults.short_write_bytes >= 0;
}

int32_t plat_file_reserve(plat_file_handle handle, int64_t offset, int64_t length) {
  while (fallocate(fd_of(handle), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                   static_cast<off_t>(length)) != 0)
    if (errno != EINTR && !(errno == ENOSPC && beside_wait_for_cuts()))
      return fail(errno, handle_io_failure);
  return 0;
}

void plat_file_unreserve(plat_file_handle handle, int64_t size_bytes, int64_t reserved_end) {
  if (reserved_end <= size_bytes) return;
  fallocate(fd_of(handle), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
            static_cast<off_t>(size_bytes), static_cast<off_t>(reserved_end - size_bytes));
}

int32_t plat_file_seek(plat_file_handle handle, int64_t offset) {
  if (fault(plat_file_op::seek)) return fail(errno, handle_not_permitted);
  if (lseek(fd_of(handle), static_cast<off_t>(offset), SEEK_SET) < 0)
    return fail(errno, handle_not_permitted);
  return 0;
}

int32_t plat_file_size(plat_file_handle handle, int64_t& size_bytes) {
  size_bytes = 0;
  if (fault(plat_file_op::size)) return fail(errno, handle_not_permitted);
  struct stat info {};
  if (fstat(fd_of(handle), &info) != 0) return fail(errno, handle_not_permitted);
  size_bytes = static_cast<int64_t>(info.st_size);
  return 0;
}

uint64_t plat_file_identity(plat_file_handle handle) {
  struct stat info {};
  return fstat(fd_of(handle), &info) == 0 ? identity_of(info) : 0;
}

bool plat_file_same(plat_file_handle a, plat_file_handle b) {
  struct stat first {};
  struct stat second {};
  return fstat(fd_of(a), &first) == 0 && fstat(fd_of(b), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

// Locks or unlocks a byte range, kept below the sharing markers.
int32_t lock_range(plat_file_handle handle, uint64_t offset, uint64_t length, bool lock) {
  if (fault(lock ? plat_file_op::lock : plat_file_op::unlock))
    return fail(errno, handle_io_failure);
  uint64_t top = static_cast<uint64_t>(marker_base);
  if (offset >= top) return fail(EINVAL, handle_io_failure);
  uint64_t end = (length == 0 || length > top - offset) ? top : offset + length;
  int fd = fd_of(handle);
  struct flock range {};
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(end - offset);
  if (lock) {
    // A handle that cannot write can only take a shared lock.
    int mode = fcntl(fd, F_GETFL);
    range.l_type = (mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) ? F_RDLCK : F_WRLCK;
  } else {
    range.l_type = F_UNLCK;
  }
  if (fcntl(fd, F_OFD_SETLK, &range) != 0) return fail(errno, handle_io_failure);
  return 0;
}

}  // namespace

int32_t plat_file_lock(plat_file_handle handle, uint64_t offset, uint64_t length) {
  return lock_range(handle, offset, length, true);
}

int32_t plat_file_unlock(plat_file_handle handle, uint64_t offset, uint64_t length) {
  return lock_range(handle, offset, length, false);
}

void plat_file_close(plat_file_handle handle) {
  if (handle >= 0) close(fd_of(handle));
}

int32_t plat_file_empty(plat_file_handle& handle, uint32_t access, uint32_t share) {
  if (fault(plat_file_op::truncate)) return fail(errno, handle_io_failure);
  // A new empty file, under the same sharing claims before anyone can open
  // it by the name, takes the name at once; the old one is cut to nothing
  // and closed beside the run, so its room comes back also while another
  // program holds it open.
  whole_beside made;
  const int flags = (access & plat_file_access_read) ? O_RDWR : O_WRONLY;
  if (whole_make_beside(handle, flags, false, made) == 0) {
    if (claim_sharing(made.fd, access, share) &&
        renameat(made.folder, made.made.c_str(), made.folder, made.name.c_str()) == 0) {
      std::string path;
      if (whole_path_of(made.fd, path)) plat_path_note_created(path);
      beside_cut(fd_of(handle));
      handle = made.fd;
      return 0;
    }
    unlinkat(made.folder, made.made.c_str(), 0);
    close(made.fd);
  }
  // The folder takes no new file: cut in place.
  return plat_file_truncate(handle, 0);
}
