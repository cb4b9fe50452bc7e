// Files for the report on POSIX systems. Sections: reading; looking at a
// path; new files that replace a target, and their removal on a stop signal.
#include "platform/plat_fs.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

thread_local int g_last_error = 0;

plat_fs_code fail(int error) {
  g_last_error = error;
  return (error == ENOENT || error == ENOTDIR) ? plat_fs_missing : plat_fs_failed;
}

}  // namespace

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

// ---- New files that replace a target ----

namespace {

// Files to remove when a stop signal ends the process. A slot's path is
// written before the slot is marked used, so the handler reads whole names.
constexpr int cleanup_slots = 8;
struct cleanup_slot {
  char path[PATH_MAX] = {};
  std::atomic<bool> used{false};
};
cleanup_slot g_cleanup[cleanup_slots];
std::atomic<bool> g_handlers_installed{false};

void on_stop(int signal_number) {
  for (cleanup_slot& slot : g_cleanup)
    if (slot.used.load()) unlink(slot.path);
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

int fd_of(const plat_fs_temp& temp) { return static_cast<int>(temp.handle); }

}  // namespace

plat_fs_code plat_fs_temp_create(const std::string& folder, const std::string& base,
                                 plat_fs_temp& temp) {
  temp = plat_fs_temp{};
  install_handlers();
  static std::atomic<unsigned> turn{0};
  const std::string start = (folder.empty() ? std::string(".") : folder) + "/." + base + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char ending[32];
    std::snprintf(ending, sizeof ending, "%d-%u.tmp", static_cast<int>(getpid()),
                  turn.fetch_add(1));
    const std::string path = start + ending;
    remember(path);  // before it exists, so no moment is left uncovered
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      temp.handle = fd;
      temp.path = path;
      return plat_fs_ok;
    }
    const int error = errno;
    forget(path);
    if (error != EEXIST) return fail(error);
  }
  return fail(EEXIST);
}

plat_fs_code plat_fs_temp_write(plat_fs_temp& temp, std::string_view bytes) {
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
  if (fsync(fd_of(temp)) != 0 || close(fd_of(temp)) != 0) {
    const int error = errno;
    temp.handle = -1;
    plat_fs_temp_discard(temp);
    return fail(error);
  }
  temp.handle = -1;
  if (rename(temp.path.c_str(), target.c_str()) != 0) {
    const int error = errno;
    plat_fs_temp_discard(temp);
    return fail(error);
  }
  forget(temp.path);
  temp.path.clear();
  return plat_fs_ok;
}

void plat_fs_temp_discard(plat_fs_temp& temp) {
  if (temp.handle >= 0) close(fd_of(temp));
  temp.handle = -1;
  if (!temp.path.empty()) {
    unlink(temp.path.c_str());
    forget(temp.path);
  }
  temp.path.clear();
}
