// Files written whole on POSIX systems. Sections: errors and fault
// injection; removal on a stop signal; leftovers; making the new file;
// putting it in place; a command's file; a merge output's part file.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>

#include "platform/plat_file_beside_posix.h"
#include "platform/plat_whole_file.h"
#include "platform/plat_whole_file_posix.h"

// ---- Errors and fault injection ----

namespace {

thread_local int g_last_error = 0;

plat_fs_code fail(int error) {
  g_last_error = error;
  return (error == ENOENT || error == ENOTDIR) ? plat_fs_missing : plat_fs_failed;
}

// The handle layer's code for `error`, recorded.
int32_t fail_code(int error, int32_t fallback) {
  g_last_error = error;
  return plat_file_code(error, fallback);
}

// errno to fail the next call of each step with, 0 = none.
std::atomic<int> g_fail_next[static_cast<int>(plat_whole_op::count)];

// The armed error of `op` (used up), 0 when none.
int take_fault(plat_whole_op op) { return g_fail_next[static_cast<int>(op)].exchange(0); }

// True (errno set) when a fault is armed for `op`; it is then used up.
bool fault(plat_whole_op op) {
  const int error = take_fault(op);
  if (error == 0) return false;
  errno = error;
  return true;
}

}  // namespace

void plat_whole_fail_next(plat_whole_op op, int system_error) {
  g_fail_next[static_cast<int>(op)].store(system_error);
}

void plat_whole_faults_clear() {
  for (std::atomic<int>& armed : g_fail_next) armed.store(0);
}

int plat_whole_last_error() { return g_last_error; }

std::string plat_whole_error_text(int system_error) { return std::strerror(system_error); }

whole_faults whole_take_faults() {
  return {take_fault(plat_whole_op::sync), take_fault(plat_whole_op::rename),
          take_fault(plat_whole_op::sync_folder)};
}

// ---- Removal on a stop signal ----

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
  plat_whole_remove_all();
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

void plat_whole_remove_all() {
  for (cleanup_slot& slot : g_cleanup)
    if (slot.state.load() == slot_used) unlink(slot.path);
}

// ---- Leftovers ----

namespace {

// Removes what `name` holds in `folder` when it is a leftover: a plain
// file of one name whose lock can be taken (no living run holds it). One
// whose lock is taken here is removed under it, so a run that creates
// that name meanwhile finds its file gone and takes another name. Its room
// comes back beside the caller. True when the name is free afterwards.
bool clear_leftover(int folder, const char* name) {
  struct stat named {};
  if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISREG(named.st_mode) || named.st_nlink != 1) return false;
  const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT;  // not ours to read: left alone
  struct stat held {};
  bool removed = false;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 &&
      fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino)
    removed = unlinkat(folder, name, 0) == 0 || errno == ENOENT;
  beside_close(fd);  // drops the lock
  return removed;
}

// The leftover temporaries of `base` in `folder`.
void clear_temp_leftovers(int folder, const std::string& base) {
  const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* entries = listed < 0 ? nullptr : fdopendir(listed);
  if (!entries) {
    if (listed >= 0) close(listed);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    unsigned long pid = 0;
    if (plat_whole_is_temp_name(entry->d_name, base, pid)) clear_leftover(folder, entry->d_name);
  }
  closedir(entries);
}

// ---- Making the new file ----

// Creates the first name `next` gives (it gives "" when it has no more)
// that is free, with O_EXCL, and with `held` locks it. Another run's
// clear_leftover may have opened the file in the moment before the lock:
// then it holds the lock (and removes the file) or has removed it (no
// links left); either way that name is given up. A file system without
// flock leaves the file unlocked, and then no other run can lock it to
// remove it either. The fd, or -1 with errno (EEXIST: no name was free).
int make_file(int folder, const std::function<std::string()>& next, int flags, mode_t mode,
              bool held, std::string& made) {
  for (std::string name = next(); !name.empty(); name = next()) {
    if (fault(plat_whole_op::create)) return -1;
    const int fd =
        openat(folder, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno != EEXIST) return -1;
      continue;
    }
    struct stat now {};
    const bool locked = !held || flock(fd, LOCK_EX | LOCK_NB) == 0;
    if ((!locked && errno == EWOULDBLOCK) ||
        (held && locked && fstat(fd, &now) == 0 && now.st_nlink == 0)) {
      close(fd);
      continue;
    }
    made = name;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// The folder of `path` and its last part.
void split(const std::string& path, std::string& folder, std::string& name) {
  const size_t cut = path.find_last_of('/');
  folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  name = cut == std::string::npos ? path : path.substr(cut + 1);
}

// fsync or fdatasync, again after an interruption.
int sync_fd(int fd, bool data_only) {
  int result;
  do result = data_only ? fdatasync(fd) : fsync(fd);
  while (result != 0 && errno == EINTR);
  return result;
}

// The data of `fd` reach the disk: through the descriptor, and through
// the name `path` as well where a program given the name (a browser
// printing a PDF) put a new file there in place of the one held.
int sync_data(int fd, const std::string& path, int injected) {
  if (injected != 0) return injected;
  if (sync_fd(fd, true) != 0) return errno;
  struct stat held {};
  struct stat named {};
  if (fstat(fd, &held) != 0 || lstat(path.c_str(), &named) != 0 ||
      (named.st_dev == held.st_dev && named.st_ino == held.st_ino) || !S_ISREG(named.st_mode))
    return 0;
  const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (other < 0) return errno;
  const int error = sync_fd(other, true) == 0 ? 0 : errno;
  close(other);
  return error;
}

// Syncs the folder of `path`, so that a new name survives a power cut. A
// folder that cannot be opened for reading (write and search permission
// only) or that takes no sync (EINVAL) is left as it is.
int sync_folder(const std::string& path, int injected) {
  std::string folder, name;
  split(path, folder, name);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;
  int error = injected;
  if (error == 0 && sync_fd(fd, false) != 0) error = errno == EINVAL ? 0 : errno;
  close(fd);
  return error;
}

}  // namespace

// ---- Putting it in place ----

int whole_put_in_place(int fd, const std::string& from, const std::string& to,
                       const whole_faults& faults) {
  if (const int error = sync_data(fd, from, faults.sync)) return error;
  if (faults.rename != 0) return faults.rename;
  if (rename(from.c_str(), to.c_str()) != 0) return errno;
  return sync_folder(to, faults.sync_folder);
}

// ---- A command's file ----

plat_fs_code plat_whole_create(const std::string& folder, const std::string& base,
                               plat_whole_temp& temp) {
  temp = plat_whole_temp{};
  install_handlers();
  const std::string start = (folder.empty() ? std::string(".") : folder) + "/";
  const int at = open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) return fail(errno);
  clear_temp_leftovers(at, base);
  static std::atomic<unsigned> turn{0};
  int attempts = 0;
  std::string path;
  // Each name is remembered before it exists, so no moment is uncovered.
  const auto next = [&]() -> std::string {
    if (!path.empty()) forget(path);
    if (attempts++ == 100) return path = {};
    char ending[32];
    std::snprintf(ending, sizeof ending, "%d-%u.tmp", static_cast<int>(getpid()),
                  turn.fetch_add(1));
    const std::string name = "." + base + "." + ending;
    path = start + name;
    remember(path);
    return name;
  };
  std::string made;
  const int fd = make_file(at, next, O_RDWR, 0666, true, made);
  const int error = errno;
  close(at);
  if (fd < 0) {
    if (!path.empty()) forget(path);
    return fail(error);
  }
  temp.handle = fd;
  temp.path = start + made;
  return plat_fs_ok;
}

plat_fs_code plat_whole_write(plat_whole_temp& temp, std::string_view bytes) {
  if (fault(plat_whole_op::write)) return fail(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        write(static_cast<int>(temp.handle), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return fail(put < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(put);
  }
  return plat_fs_ok;
}

plat_fs_code plat_whole_append(plat_whole_temp& temp, const plat_whole_temp& from) {
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread(static_cast<int>(from.handle), buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(errno);
    if (got == 0) return plat_fs_ok;
    at += got;
    const plat_fs_code code =
        plat_whole_write(temp, std::string_view(buffer, static_cast<size_t>(got)));
    if (code != plat_fs_ok) return code;
  }
}

plat_fs_code plat_whole_commit(plat_whole_temp& temp, const std::string& target) {
  const int fd = static_cast<int>(temp.handle);
  struct stat old {};
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
  // The file stays open (and locked) until it has its new name.
  const int error = whole_put_in_place(fd, temp.path, target, whole_take_faults());
  struct stat named {};
  const bool renamed = error == 0 || (lstat(temp.path.c_str(), &named) != 0 && errno == ENOENT);
  if (!renamed) {
    plat_whole_discard(temp);
    return fail(error);
  }
  forget(temp.path);
  temp.path.clear();
  close(fd);  // the data is on disk: nothing is left for close to report
  temp.handle = -1;
  return error == 0 ? plat_fs_ok : fail(error);
}

// Readers open it beside the lock.
void plat_whole_share(plat_whole_temp&) {}

void plat_whole_discard(plat_whole_temp& temp) {
  if (!temp.path.empty()) unlink(temp.path.c_str());  // while still locked
  if (temp.handle >= 0) close(static_cast<int>(temp.handle));
  temp.handle = -1;
  if (!temp.path.empty()) forget(temp.path);
  temp.path.clear();
}

// ---- A merge output's part file ----

namespace {

// The path an open file has now; false when it has none (it was deleted).

}  // namespace

bool whole_path_of(int fd, std::string& path) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char buffer[PATH_MAX];
  const ssize_t n = readlink(link, buffer, sizeof buffer - 1);
  if (n <= 0 || buffer[0] != '/') return false;
  path.assign(buffer, static_cast<size_t>(n));
  constexpr std::string_view gone = " (deleted)";
  return !(path.size() > gone.size() &&
           path.compare(path.size() - gone.size(), gone.size(), gone) == 0);
}

whole_beside::~whole_beside() {
  if (folder >= 0) close(folder);
}

int32_t whole_make_beside(plat_file_handle target, int access_flags, bool held,
                          whole_beside& made) {
  std::string path, folder;
  struct stat info {};
  const int target_fd = static_cast<int>(target);
  if (!whole_path_of(target_fd, path) || fstat(target_fd, &info) != 0)
    return fail_code(ENOENT, handle_not_found);
  split(path, folder, made.name);
  made.folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (made.folder < 0) return fail_code(errno, handle_not_found);
  const std::vector<std::string> names = plat_whole_part_names(made.name, NAME_MAX);
  // Every leftover goes; names that hold something no run may remove are
  // passed over.
  std::vector<bool> free_names(names.size(), true);
  if (held)
    for (size_t i = 0; i < names.size(); ++i)
      free_names[i] = clear_leftover(made.folder, names[i].c_str());
  size_t at = 0;
  const auto next = [&]() -> std::string {
    while (at < names.size())
      if (free_names[at++]) return names[at - 1];
    return {};
  };
  made.fd = make_file(made.folder, next, access_flags, 0600, held, made.made);
  if (made.fd < 0)
    return errno == EEXIST ? fail_code(EEXIST, handle_denied) : fail_code(errno, handle_not_found);
  fchmod(made.fd, info.st_mode & 07777);  // the target's permissions, which the name keeps
  return handle_ok;
}

int32_t plat_whole_open_part(plat_file_handle target, plat_file_handle& part) {
  part = plat_file_no_handle;
  whole_beside made;
  const int32_t code = whole_make_beside(target, O_WRONLY, true, made);
  if (code != handle_ok) return code;
  part = made.fd;
  return handle_ok;
}

void plat_whole_discard_part(plat_file_handle part) {
  if (part == plat_file_no_handle) return;
  std::string path;
  if (whole_path_of(static_cast<int>(part), path)) unlink(path.c_str());
  close(static_cast<int>(part));
}

int32_t plat_whole_replace(plat_file_handle part, plat_file_handle target) {
  std::string from, to;
  const int part_fd = static_cast<int>(part);
  const int target_fd = static_cast<int>(target);
  if (!whole_path_of(part_fd, from) || !whole_path_of(target_fd, to)) {
    close(part_fd);
    close(target_fd);
    return fail_code(ENOENT, handle_io_failure);
  }
  beside_replace(part_fd, target_fd, from, to, plat_file_identity(target), whole_take_faults());
  return handle_ok;
}

int32_t plat_whole_settle(std::string& failed_target) {
  const int error = beside_settle(failed_target);
  return error == 0 ? handle_ok : fail_code(error, handle_io_failure);
}
