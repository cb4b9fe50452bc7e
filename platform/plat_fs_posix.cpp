// Files for the report and the envelope on POSIX systems. Sections: error
// numbers and fault injection; reading; looking at a path; new files that
// replace a target: their removal on a stop signal, the leftovers of runs
// that are gone, writing and committing.
#include "platform/plat_fs.h"
#include "platform/plat_fs_temp_name.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

// ---- Error numbers and fault injection ----

namespace {

thread_local int g_last_error = 0;

plat_fs_code fail(int error) {
  g_last_error = error;
  return (error == ENOENT || error == ENOTDIR) ? plat_fs_missing : plat_fs_failed;
}

// errno to fail the next call of each operation with, 0 = none.
std::atomic<int> g_fail_next[static_cast<int>(plat_fs_op::count)];

// True (errno set) when a fault is armed for `op`; it is then used up.
bool fault(plat_fs_op op) {
  const int error = g_fail_next[static_cast<int>(op)].exchange(0);
  if (error == 0) return false;
  errno = error;
  return true;
}

}  // namespace

void plat_fs_fail_next(plat_fs_op op, int system_error) {
  g_fail_next[static_cast<int>(op)].store(system_error);
}

void plat_fs_faults_clear() {
  for (std::atomic<int>& armed : g_fail_next) armed.store(0);
}

std::string plat_fs_error_text(int system_error) { return std::strerror(system_error); }

int plat_fs_last_error() { return g_last_error; }

// ---- Reading ----

plat_fs_code plat_fs_read(const std::string& path, uint64_t max_bytes, std::string& text) {
  text.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(errno);
  struct stat info {};
  plat_fs_code code = plat_fs_ok;
  if (fstat(fd, &info) != 0) {
    code = fail(errno);
  } else if (!S_ISREG(info.st_mode)) {
    code = plat_fs_not_regular;
  } else if (static_cast<uint64_t>(info.st_size) > max_bytes) {
    code = plat_fs_too_large;
  } else {
    text.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        code = fail(errno);
        break;
      }
      if (got == 0) break;
      if (text.size() + static_cast<uint64_t>(got) > max_bytes) {
        code = plat_fs_too_large;  // it grew while being read
        break;
      }
      text.append(buffer, static_cast<size_t>(got));
    }
  }
  close(fd);
  if (code != plat_fs_ok) text.clear();
  return code;
}

// ---- Looking at a path ----

plat_fs_code plat_fs_look(const std::string& path, plat_fs_info& info) {
  info = plat_fs_info{};
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    plat_fs_code code = fail(errno);
    return code == plat_fs_missing ? plat_fs_ok : code;
  }
  info.kind = S_ISLNK(st.st_mode)   ? plat_fs_info::link
              : S_ISREG(st.st_mode) ? plat_fs_info::regular
                                    : plat_fs_info::other;
  info.mode_writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  info.hard_links = static_cast<uint64_t>(st.st_nlink);
  return plat_fs_ok;
}

std::string plat_fs_real_path(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) {
    g_last_error = errno;
    return {};
  }
  return resolved;
}

// ---- New files that replace a target: removal on a stop signal ----

namespace {

// Files to remove when a stop signal ends the process. A slot is claimed,
// its path written, and only then marked used, so the handler reads whole
// names; it is freed once its file is renamed or removed.
constexpr int cleanup_slots = 8;
enum slot_state : int { slot_free, slot_claimed, slot_used };
struct cleanup_slot {
  char path[PATH_MAX] = {};
  std::atomic<int> state{slot_free};
};
cleanup_slot g_cleanup[cleanup_slots];
std::atomic<bool> g_handlers_installed{false};

void on_stop(int signal_number) {
  plat_fs_temp_remove_all();
  // End the way the signal would have ended the process.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void install_handlers() {
  if (g_handlers_installed.exchange(true)) return;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // started with the signal ignored: keep it so
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(s, &action, nullptr);
  }
}

void remember(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (cleanup_slot& slot : g_cleanup) {
    int expected = slot_free;
    if (!slot.state.compare_exchange_strong(expected, slot_claimed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(slot_used);
    return;
  }
}

void forget(const std::string& path) {
  for (cleanup_slot& slot : g_cleanup)
    if (slot.state.load() == slot_used && path == slot.path) slot.state.store(slot_free);
}

}  // namespace

void plat_fs_temp_remove_all() {
  for (cleanup_slot& slot : g_cleanup)
    if (slot.state.load() == slot_used) unlink(slot.path);
}

// ---- Leftovers of runs that are gone ----

namespace {

// Removes the temporaries of `base` in `start` (the folder and its '/')
// whose lock can be taken: their writer is gone. One a living run holds
// keeps its lock; one whose lock is taken here is removed under it, so a
// run that creates that name meanwhile finds its file gone and takes
// another name (plat_fs_temp_create).
void remove_leftovers(const std::string& start, const std::string& base) {
  DIR* folder = opendir(start.c_str());
  if (!folder) return;
  while (const dirent* entry = readdir(folder)) {
    unsigned long pid = 0;
    if (!plat_fs_is_temp_name(entry->d_name, base, pid)) continue;
    const std::string path = start + entry->d_name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;  // a link, or not ours to read: left alone
    struct stat held {};
    struct stat named {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      unlink(path.c_str());
    close(fd);  // drops the lock
  }
  closedir(folder);
}

int fd_of(const plat_fs_temp& temp) { return static_cast<int>(temp.handle); }

// fsync, again after an interruption.
int sync_fd(int fd) {
  int result;
  do result = fsync(fd);
  while (result != 0 && errno == EINTR);
  return result;
}

// Syncs the temporary's data: through its descriptor, and through its name
// as well where a program given the name (Chromium's PDF) put a new file
// there in place of the one held.
int sync_data(const plat_fs_temp& temp) {
  const int fd = static_cast<int>(temp.handle);
  if (fault(plat_fs_op::sync) || sync_fd(fd) != 0) return -1;
  struct stat held {};
  struct stat named {};
  if (fstat(fd, &held) != 0 || lstat(temp.path.c_str(), &named) != 0 ||
      (named.st_dev == held.st_dev && named.st_ino == held.st_ino) || !S_ISREG(named.st_mode))
    return 0;
  const int other = open(temp.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (other < 0) return -1;
  const int result = sync_fd(other);
  const int error = errno;
  close(other);
  errno = error;
  return result;
}

// Syncs the folder of a renamed file, so that the new name survives a
// power cut. A folder that cannot be opened for reading (write and search
// permission only) or that takes no sync (EINVAL) is left as it is.
int sync_folder(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;
  int error = 0;
  if (fault(plat_fs_op::sync_folder) || sync_fd(fd) != 0) error = errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}

}  // namespace

// ---- Writing and committing ----

plat_fs_code plat_fs_temp_create(const std::string& folder, const std::string& base,
                                 plat_fs_temp& temp) {
  temp = plat_fs_temp{};
  install_handlers();
  static std::atomic<unsigned> turn{0};
  const std::string start = (folder.empty() ? std::string(".") : folder) + "/";
  remove_leftovers(start, base);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char ending[32];
    std::snprintf(ending, sizeof ending, "%d-%u.tmp", static_cast<int>(getpid()),
                  turn.fetch_add(1));
    const std::string path = start + "." + base + "." + ending;
    remember(path);  // before it exists, so no moment is left uncovered
    const int fd =
        fault(plat_fs_op::create)
            ? -1
            : open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      const int error = errno;
      forget(path);
      if (error != EEXIST) return fail(error);
      continue;
    }
    // Locked at once. Another run's remove_leftovers may have opened the
    // file in the moment between: then it holds the lock (and removes the
    // file) or has removed it already (no links left); either way this
    // name is given up. A file system without flock leaves the file
    // unlocked, and then no other run can lock it to remove it either.
    struct stat st {};
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if ((!locked && errno == EWOULDBLOCK) || (locked && fstat(fd, &st) == 0 && st.st_nlink == 0)) {
      close(fd);
      forget(path);
      continue;
    }
    temp.handle = fd;
    temp.path = path;
    return plat_fs_ok;
  }
  return fail(EEXIST);
}

plat_fs_code plat_fs_temp_write(plat_fs_temp& temp, std::string_view bytes) {
  if (fault(plat_fs_op::write)) return fail(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd_of(temp), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return fail(put < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(put);
  }
  return plat_fs_ok;
}

plat_fs_code plat_fs_temp_append(plat_fs_temp& temp, const plat_fs_temp& from) {
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread(fd_of(from), buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(errno);
    if (got == 0) return plat_fs_ok;
    at += got;
    plat_fs_code code =
        plat_fs_temp_write(temp, std::string_view(buffer, static_cast<size_t>(got)));
    if (code != plat_fs_ok) return code;
  }
}

plat_fs_code plat_fs_temp_commit(plat_fs_temp& temp, const std::string& target) {
  struct stat old {};
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    fchmod(fd_of(temp), old.st_mode & 07777);
  // The file stays open (and locked) until it has its new name.
  if (sync_data(temp) != 0 || fault(plat_fs_op::rename) ||
      rename(temp.path.c_str(), target.c_str()) != 0) {
    const int error = errno;
    plat_fs_temp_discard(temp);
    return fail(error);
  }
  forget(temp.path);
  temp.path.clear();
  close(fd_of(temp));  // the data is on disk: nothing is left for close to report
  temp.handle = -1;
  const int error = sync_folder(target);
  return error == 0 ? plat_fs_ok : fail(error);
}

// Readers open it beside the lock.
void plat_fs_temp_share(plat_fs_temp&) {}

void plat_fs_temp_discard(plat_fs_temp& temp) {
  if (!temp.path.empty()) unlink(temp.path.c_str());  // while still locked
  if (temp.handle >= 0) close(fd_of(temp));
  temp.handle = -1;
  if (!temp.path.empty()) forget(temp.path);
  temp.path.clear();
}
