// Child processes on POSIX systems: posix_spawnp with three pipes, served
// by one poll loop.
#include "platform/plat_pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

plat_pipe_code plat_pipe_run(const std::vector<std::string>& argv, std::string_view input,
                             plat_pipe_result& result, const plat_pipe_limits& limits) {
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
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  sigpipe_ignored guard;
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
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
  if (stopped) kill(pid, SIGKILL);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.system_error = errno;
      return plat_pipe_failed;
    }
  }
  if (stopped) return plat_pipe_timed_out;
  if (!WIFEXITED(status)) return plat_pipe_failed;
  result.exit_status = WEXITSTATUS(status);
  return plat_pipe_ok;
}
