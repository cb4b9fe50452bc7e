// Child processes on POSIX systems: posix_spawnp with three pipes, served
// by one poll loop; the child leads a process group of its own, which a
// limit, the child's end and a stop signal end as a whole.
#include "platform/plat_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

extern char** environ;

namespace {

struct pipe_fds {
  int read_end = -1;
  int write_end = -1;
};

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool make_pipe(pipe_fds& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read_end = fds[0];
  p.write_end = fds[1];
  return true;
}

// Appends what is waiting on fd to `text`; closes fd at its end.
void drain(int& fd, std::string& text) {
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    text.append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    close_fd(fd);
  }
}

// SIGPIPE is ignored while the child runs, so a child that exits before it
// has read all of its input ends the writing with EPIPE, not the process.
struct sigpipe_ignored {
  struct sigaction saved {};
  sigpipe_ignored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
  }
  ~sigpipe_ignored() { sigaction(SIGPIPE, &saved, nullptr); }
};

// The running child's process group (its pid); 0 when none runs. Set while
// the stop signals are blocked, cleared only once the child has ended but
// before it is reaped, so the id is never one the system gave to another.
std::atomic<pid_t> g_group{0};

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int stop_signal_count = 3;

// The stop signals' actions from before the run; `taken` marks the ones
// replaced for it. Written before the replacement is installed.
struct stop_actions {
  struct sigaction before[stop_signal_count] {};
  bool taken[stop_signal_count] = {};
};
stop_actions g_stop;

// Ends the group, then lets the signal take the course it had before.
void on_stop(int signal_number, siginfo_t* info, void* context) {
  plat_pipe_end_children();
  for (int i = 0; i < stop_signal_count; ++i) {
    if (stop_signals[i] != signal_number) continue;
    const struct sigaction& before = g_stop.before[i];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
      if (before.sa_sigaction) before.sa_sigaction(signal_number, info, context);
    } else if (before.sa_handler == SIG_DFL) {
      // Ends the way the signal would have ended the process (it is blocked
      // in here, so it arrives once the handler returns).
      signal(signal_number, SIG_DFL);
      raise(signal_number);
    } else if (before.sa_handler != SIG_IGN) {
      before.sa_handler(signal_number);
    }
  }
}

// Takes the stop signals for the run (not the ones that are ignored); the
// destructor gives back what was there.
struct stop_signals_taken {
  stop_signals_taken() {
    for (int i = 0; i < stop_signal_count; ++i) {
      g_stop.taken[i] = false;
      if (sigaction(stop_signals[i], nullptr, &g_stop.before[i]) != 0) continue;
      if ((g_stop.before[i].sa_flags & SA_SIGINFO) == 0 && g_stop.before[i].sa_handler == SIG_IGN)
        continue;
      struct sigaction action {};
      action.sa_sigaction = on_stop;
      sigemptyset(&action.sa_mask);
      for (int s : stop_signals) sigaddset(&action.sa_mask, s);
      action.sa_flags = SA_SIGINFO | SA_RESTART;
      g_stop.taken[i] = sigaction(stop_signals[i], &action, nullptr) == 0;
    }
  }
  ~stop_signals_taken() {
    for (int i = 0; i < stop_signal_count; ++i)
      if (g_stop.taken[i]) sigaction(stop_signals[i], &g_stop.before[i], nullptr);
  }
};

// The stop signals held back in this thread while it lives.
struct stop_signals_held {
  sigset_t saved;
  stop_signals_held() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : stop_signals) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &saved);
  }
  ~stop_signals_held() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
};

}  // namespace

void plat_pipe_end_children() {
  const pid_t group = g_group.load();
  if (group > 0) kill(-group, SIGKILL);
}

plat_pipe_code plat_pipe_run(const std::vector<std::string>& argv, std::string_view input,
                             plat_pipe_result& result, const plat_pipe_limits& limits,
                             const std::string& folder) {
  result = plat_pipe_result{};
  if (argv.empty()) return plat_pipe_not_found;
  pipe_fds in, out, err;
  if (!make_pipe(in) || !make_pipe(out) || !make_pipe(err)) {
    result.system_error = errno;
    close_fd(in.read_end), close_fd(in.write_end), close_fd(out.read_end);
    close_fd(out.write_end), close_fd(err.read_end), close_fd(err.write_end);
    return plat_pipe_failed;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read_end, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write_end, 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child leads a new process group, with no signal blocked and the
  // stop signals and SIGPIPE at their defaults, whatever this process holds.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : stop_signals) sigaddset(&defaults, s);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  sigpipe_ignored guard;
  stop_signals_taken taken;
  pid_t pid = 0;
  int spawned = 0;
  {
    // No stop signal between the start and the group's record.
    stop_signals_held held;
    spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    if (spawned == 0) g_group.store(pid);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close_fd(in.read_end);
  close_fd(out.write_end);
  close_fd(err.write_end);
  if (spawned != 0) {
    close_fd(in.write_end), close_fd(out.read_end), close_fd(err.read_end);
    result.system_error = spawned;
    return (spawned == ENOENT || spawned == EACCES || spawned == ENOEXEC) ? plat_pipe_not_found
                                                                          : plat_pipe_failed;
  }

  fcntl(in.write_end, F_SETFL, O_NONBLOCK);
  size_t written = 0;
  if (input.empty()) close_fd(in.write_end);
  const auto started = std::chrono::steady_clock::now();
  bool stopped = false;
  while (in.write_end >= 0 || out.read_end >= 0 || err.read_end >= 0) {
    int wait_ms = -1;
    if (limits.time_ms > 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
      if (spent >= limits.time_ms) {
        stopped = true;
        break;
      }
      wait_ms = static_cast<int>(limits.time_ms - spent);
    }
    if (limits.output_bytes > 0 &&
        result.output.size() + result.errors.size() > limits.output_bytes) {
      stopped = true;
      break;
    }
    pollfd fds[3] = {
        {in.write_end, POLLOUT, 0}, {out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}};
    if (poll(fds, 3, wait_ms) < 0) {
      if (errno == EINTR) continue;
      result.system_error = errno;
      stopped = true;
      break;
    }
    if (fds[0].revents != 0) {
      ssize_t n = write(in.write_end, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size())
        close_fd(in.write_end);
    }
    if (fds[1].revents != 0) drain(out.read_end, result.output);
    if (fds[2].revents != 0) drain(err.read_end, result.errors);
  }
  close_fd(in.write_end), close_fd(out.read_end), close_fd(err.read_end);
  if (stopped) kill(-pid, SIGKILL);

  // The child is waited for but left unreaped, so its group's id stays
  // its own while the rest of the group is ended.
  siginfo_t ended{};
  while (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  kill(-pid, SIGKILL);
  g_group.store(0);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.system_error = errno;
      return plat_pipe_failed;
    }
  }
  if (stopped && result.system_error != 0) return plat_pipe_failed;
  if (stopped) return plat_pipe_timed_out;
  if (!WIFEXITED(status)) return plat_pipe_failed;
  result.exit_status = WEXITSTATUS(status);
  return plat_pipe_ok;
}
