// Files on POSIX systems. Sections: error translation and fault injection;
// sharing (open file description locks on reserved bytes at the top of the
// offset range); open; transfers, seek and size; byte-range locks.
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
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/plat_file_path.h"

namespace {

struct file_faults {
  int fail_next[static_cast<int>(plat_file_op::count)] = {};  // errno to fail with, 0 = none
  int64_t short_write_bytes = -1;                              // next write stops here; -1 = off
};
file_faults g_faults;
thread_local int g_last_error = 0;

// Returns true (with errno set) when a fault is armed for `op`.
bool fault(plat_file_op op) {
  int& armed = g_faults.fail_next[static_cast<int>(op)];
  if (armed == 0) return false;
  errno = armed;
  armed = 0;
  return true;
}

int32_t fail(int error) {
  g_last_error = error;
  return plat_file_code(error);
}

int fd_of(plat_file_handle handle) { return static_cast<int>(handle); }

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

int32_t plat_file_code(int system_error) {
  switch (system_error) {
    case ENOENT:
      return -5;  // file not found
    case ENOTDIR:
      return -6;  // path not found
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EAGAIN:
    case EBUSY:
      return -7;  // access denied, read-only, sharing or lock conflict
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return -8;  // drive or device not available
    case EMFILE:
    case ENFILE:
    case EIO:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EBADF:
      return -9;  // too many open files, I/O fault, disk full
    default:
      return -5;
  }
}

int plat_file_last_error() { return g_last_error; }

void plat_file_fail_next(plat_file_op op, int system_error) {
  g_faults.fail_next[static_cast<int>(op)] = system_error;
}

void plat_file_short_next_write(uint32_t max_bytes) { g_faults.short_write_bytes = max_bytes; }

void plat_file_faults_clear() { g_faults = file_faults{}; }

int32_t plat_file_open(const char* name, uint32_t access, uint32_t share, int32_t disposition,
                       plat_file_handle& handle) {
  handle = plat_file_no_handle;
  if (fault(plat_file_op::open)) return fail(errno);
  plat_path where;
  int32_t code = plat_path_resolve(name, where);
  if (code != 0) {
    g_last_error = errno;
    return code;
  }
  if (!where.exists && disposition != plat_file_open_always) return fail(ENOENT);
  if (where.exists) {
    struct stat info {};
    if (stat(where.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return fail(EISDIR);
  }

  int flags = O_CLOEXEC;
  bool reads = access & plat_file_access_read;
  bool writes = access & plat_file_access_write;
  flags |= (reads && writes) ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (disposition == plat_file_open_always) flags |= O_CREAT;
  int fd = open(where.path.c_str(), flags, 0666);
  if (fd < 0) return fail(errno);

  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    return fail(EISDIR);
  }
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

int32_t plat_file_read(plat_file_handle handle, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (fault(plat_file_op::read)) return fail(errno);
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t got = read(fd_of(handle), bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  return 0;
}

int32_t plat_file_write(plat_file_handle handle, const void* buffer, uint32_t count,
                        uint32_t& done) {
  done = 0;
  if (fault(plat_file_op::write)) return fail(errno);
  uint32_t limit = count;
  if (g_faults.short_write_bytes >= 0) {
    if (g_faults.short_write_bytes < limit) limit = static_cast<uint32_t>(g_faults.short_write_bytes);
    g_faults.short_write_bytes = -1;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (done < limit) {
    ssize_t put = write(fd_of(handle), bytes + done, limit - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      // Part of the data went out: report the short count, as a full disk does.
      if (done > 0) {
        g_last_error = errno;
        return 0;
      }
      return fail(errno);
    }
    done += static_cast<uint32_t>(put);
  }
  if (done < count) g_last_error = ENOSPC;
  return 0;
}

int32_t plat_file_seek(plat_file_handle handle, int64_t offset) {
  if (fault(plat_file_op::seek)) return fail(errno);
  if (lseek(fd_of(handle), static_cast<off_t>(offset), SEEK_SET) < 0) return fail(errno);
  return 0;
}

int32_t plat_file_size(plat_file_handle handle, int64_t& size_bytes) {
  size_bytes = 0;
  if (fault(plat_file_op::size)) return fail(errno);
  struct stat info {};
  if (fstat(fd_of(handle), &info) != 0) return fail(errno);
  size_bytes = static_cast<int64_t>(info.st_size);
  return 0;
}

uint64_t plat_file_identity(plat_file_handle handle) {
  struct stat info {};
  if (fstat(fd_of(handle), &info) != 0) return 0;
  // Mix device and inode into one value; a clash only costs a cache refill.
  return (static_cast<uint64_t>(info.st_dev) * 0x9E3779B97F4A7C15ull) ^
         static_cast<uint64_t>(info.st_ino);
}

namespace {

// Locks or unlocks a byte range, kept below the sharing markers.
int32_t lock_range(plat_file_handle handle, uint64_t offset, uint64_t length, bool lock) {
  if (fault(lock ? plat_file_op::lock : plat_file_op::unlock)) return fail(errno);
  uint64_t top = static_cast<uint64_t>(marker_base);
  if (offset >= top) return fail(EINVAL);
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
  if (fcntl(fd, F_OFD_SETLK, &range) != 0) return fail(errno);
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
