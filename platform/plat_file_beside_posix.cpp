#include "platform/plat_file_beside_posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

enum class job_kind : uint8_t { close, cut, replace };
struct beside_job {
  job_kind kind = job_kind::close;
  int fd = -1;                   // closed when the job is done (the part, for a replacement)
  int target = -1;               // a replacement's target, closed when it is done
  std::string from, to;          // a replacement's paths
  uint64_t target_identity = 0;  // a replacement's target, for the opens that wait for it
  whole_faults faults;           // injected into a replacement's steps
};

// Never destroyed: plat_exit ends the process without exit handlers while
// the threads may still wait here.
struct beside_state {
  std::mutex lock;
  std::condition_variable more;
  std::condition_variable done;    // signalled whenever a job is done
  std::deque<beside_job> waiting;  // jobs not started, oldest first
  int cuts = 0;                    // cuts waiting or under way
  std::deque<uint64_t> replacing;  // targets of replacements waiting or under way
  int first_error = 0;             // of a failed replacement, since beside_settle
  std::string first_failed;        // its target
  int threads = 0;                 // threads started
  int idle = 0;                    // threads waiting for a job
};
constexpr int beside_threads = 4;
// Beyond this many waiting jobs the caller does its own: a disk that
// cannot keep up must not run the process out of descriptors.
constexpr size_t beside_backlog = 64;

beside_state& state() {
  static beside_state* const s = new beside_state;
  return *s;
}

// Does the job; 0, or the system error of a failed replacement.
int do_job(const beside_job& job) {
  int error = 0;
  if (job.kind == job_kind::cut)
    while (ftruncate(job.fd, 0) != 0 && errno == EINTR) {
    }
  if (job.kind == job_kind::replace) {
    error = whole_put_in_place(job.fd, job.from, job.to, job.faults);
    close(job.target);
  }
  close(job.fd);
  return error;
}

// Counts the job done, under the lock.
void finish(beside_state& s, const beside_job& job, int error) {
  if (job.kind == job_kind::cut) --s.cuts;
  if (job.kind == job_kind::replace) {
    s.replacing.erase(std::find(s.replacing.begin(), s.replacing.end(), job.target_identity));
    if (error != 0 && s.first_error == 0) {
      s.first_error = error;
      s.first_failed = job.to;
    }
  }
  s.done.notify_all();
}

void beside_main(beside_state* s) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);  // signals are other threads' business
  std::unique_lock<std::mutex> hold(s->lock);
  for (;;) {
    ++s->idle;
    s->more.wait(hold, [s] { return !s->waiting.empty(); });
    --s->idle;
    const beside_job job = std::move(s->waiting.front());
    s->waiting.pop_front();
    hold.unlock();
    const int error = do_job(job);
    hold.lock();
    finish(*s, job, error);
  }
}

void hand_over(beside_job job) {
  beside_state& s = state();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (job.kind == job_kind::cut) ++s.cuts;
    if (job.kind == job_kind::replace) s.replacing.push_back(job.target_identity);
    if (s.idle == 0 && s.threads < beside_threads) {
      try {
        std::thread(beside_main, &s).detach();
        ++s.threads;
      } catch (...) {
      }
    }
    if (s.threads > 0 && s.waiting.size() < beside_backlog) {
      s.waiting.push_back(std::move(job));
      s.more.notify_one();
      return;
    }
  }
  const int error = do_job(job);
  std::lock_guard<std::mutex> hold(s.lock);
  finish(s, job, error);
}

}  // namespace

void beside_close(int fd) {
  beside_job job;
  job.fd = fd;
  hand_over(std::move(job));
}

void beside_cut(int fd) {
  beside_job job;
  job.kind = job_kind::cut;
  job.fd = fd;
  hand_over(std::move(job));
}

bool beside_wait_for_cuts() {
  beside_state& s = state();
  std::unique_lock<std::mutex> hold(s.lock);
  if (s.cuts == 0) return false;
  s.done.wait(hold, [&s] { return s.cuts == 0; });
  return true;
}

void beside_replace(int part, int target, const std::string& from, const std::string& to,
                    uint64_t target_identity, const whole_faults& faults) {
  hand_over({job_kind::replace, part, target, from, to, target_identity, faults});
}

bool beside_replacing(uint64_t identity) {
  beside_state& s = state();
  std::lock_guard<std::mutex> hold(s.lock);
  return std::find(s.replacing.begin(), s.replacing.end(), identity) != s.replacing.end();
}

void beside_wait_for_replace_of(uint64_t identity) {
  beside_state& s = state();
  std::unique_lock<std::mutex> hold(s.lock);
  s.done.wait(hold, [&] {
    return std::find(s.replacing.begin(), s.replacing.end(), identity) == s.replacing.end();
  });
}

int beside_settle(std::string& failed_target) {
  beside_state& s = state();
  std::unique_lock<std::mutex> hold(s.lock);
  s.done.wait(hold, [&s] { return s.replacing.empty(); });
  const int error = s.first_error;
  failed_target = s.first_failed;
  s.first_error = 0;
  s.first_failed.clear();
  return error;
}
