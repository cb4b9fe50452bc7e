// Child processes on Windows: CreateProcessA with three pipes; a thread
// each feeds standard input and drains standard output and standard error,
// so that a program that answers while it reads never blocks. The child
// runs in a job object that ends with its last handle, so what it starts
// ends with it, at a limit, and when this process ends however it ends.
#include "platform/plat_pipe.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// The running child's job; null when none runs (or the system refused one).
std::atomic<HANDLE> g_job{nullptr};

// A job whose processes all end when its last handle is closed; null when
// the system makes none.
HANDLE make_job() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// One argument as the C run-time of the child splits its command line.
std::string quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      out.append(backslashes * 2 + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

// The program's full path on the PATH (".exe" added when it has no ending).
bool find_program(const std::string& name, std::string& path) {
  char buffer[MAX_PATH * 4];
  DWORD n = SearchPathA(nullptr, name.c_str(), ".exe", sizeof buffer, buffer, nullptr);
  if (n == 0 || n >= sizeof buffer) return false;
  path.assign(buffer, n);
  return true;
}

struct pipe_pair {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
};

void close_handle(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

// A pipe whose `child_end` (0: read, 1: write) is inherited.
bool make_pipe(pipe_pair& p, int child_end) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&p.read_end, &p.write_end, &inherit, 0)) return false;
  SetHandleInformation(child_end == 0 ? p.write_end : p.read_end, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

void plat_pipe_end_children() {
  HANDLE job = g_job.load();
  if (job) TerminateJobObject(job, 1);
}

plat_pipe_code plat_pipe_run(const std::vector<std::string>& argv, std::string_view input,
                             plat_pipe_result& result, const plat_pipe_limits& limits,
                             const std::string& folder) {
  result = plat_pipe_result{};
  if (argv.empty()) return plat_pipe_not_found;
  std::string program;
  if (!find_program(argv[0], program)) {
    result.system_error = static_cast<int>(GetLastError());
    return plat_pipe_not_found;
  }
  std::string command;
  for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + quoted(arg);

  pipe_pair in, out, err;
  if (!make_pipe(in, 0) || !make_pipe(out, 1) || !make_pipe(err, 1)) {
    result.system_error = static_cast<int>(GetLastError());
    for (pipe_pair* p : {&in, &out, &err}) {
      close_handle(p->read_end);
      close_handle(p->write_end);
    }
    return plat_pipe_failed;
  }
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in.read_end;
  start.hStdOutput = out.write_end;
  start.hStdError = err.write_end;
  PROCESS_INFORMATION child{};
  // Started suspended, so that it is in the job before it can start anything.
  const BOOL started = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                                      folder.empty() ? nullptr : folder.c_str(), &start, &child);
  const DWORD start_error = GetLastError();
  close_handle(in.read_end);
  close_handle(out.write_end);
  close_handle(err.write_end);
  if (!started) {
    close_handle(in.write_end);
    close_handle(out.read_end);
    close_handle(err.read_end);
    result.system_error = static_cast<int>(start_error);
    return plat_pipe_failed;
  }
  HANDLE job = make_job();
  if (job && !AssignProcessToJobObject(job, child.hProcess)) close_handle(job);
  g_job.store(job);
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  // Ends the child and, with a job, all it started.
  auto end_all = [&] {
    if (job)
      TerminateJobObject(job, 1);
    else
      TerminateProcess(child.hProcess, 1);
  };

  std::atomic<uint64_t> total{0};
  std::atomic<bool> too_much{false};
  auto drain = [&](HANDLE h, std::string& text) {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      text.append(buffer, got);
      if (limits.output_bytes && (total += got) > limits.output_bytes) {
        too_much = true;
        end_all();
      }
    }
  };
  std::thread feeder([&] {
    size_t done = 0;
    while (done < input.size()) {
      DWORD put = 0;
      if (!WriteFile(in.write_end, input.data() + done, static_cast<DWORD>(input.size() - done),
                     &put, nullptr))
        break;  // the child stopped reading
      done += put;
    }
    close_handle(in.write_end);
  });
  std::thread errors([&] { drain(err.read_end, result.errors); });
  std::thread output([&] { drain(out.read_end, result.output); });
  const DWORD wait = limits.time_ms ? limits.time_ms : INFINITE;
  bool timed_out = WaitForSingleObject(child.hProcess, wait) == WAIT_TIMEOUT;
  if (timed_out) {
    end_all();
    WaitForSingleObject(child.hProcess, INFINITE);
  }
  // What the child left running in its job ends with it (and its pipes with that).
  g_job.store(nullptr);
  if (job) TerminateJobObject(job, 1);
  output.join();
  errors.join();
  feeder.join();
  close_handle(job);
  close_handle(out.read_end);
  close_handle(err.read_end);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  if (timed_out || too_much) return plat_pipe_timed_out;
  result.exit_status = static_cast<int>(status);
  return plat_pipe_ok;
}
