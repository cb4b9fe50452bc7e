// The script host. Its thread (the process's first) waits for the program
// to wait for a key and types only then: a line of standard input (or the
// host's own answer) and Enter for each INPUT statement begun (one line
// each, however the host's wake-ups fall), a key at the end prompt. So no
// scripted key is ever in the queue while the program merges, where a key
// would stop the run. Dialogs are answered on the program thread from the
// next line of standard input.
//
// Sections: run state; the transcript; dialogs; typing; the host.
#include "hosts/script/script_host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "runtime/run/host_api.h"
#include "hosts/script/stdin_lines.h"
#include "platform/plat_file.h"
#include "platform/plat_file_path.h"
#include "platform/plat_process.h"
#include "platform/plat_stdio.h"
#include "platform/plat_text.h"
#include "platform/plat_time.h"
#include "base/printable.h"

namespace {

// ---- run state ----

script_options g_options;
std::vector<std::string> g_answers;  // the three prompt answers in list mode
size_t g_next_answer = 0;
std::atomic<bool> g_dialog_shown{false};
std::atomic<bool> g_end_reached{false};
std::atomic<bool> g_input_ended{false};  // input ran out while an answer was awaited

constexpr char drive_for_list = 'W';
constexpr uint32_t line_wait_ms = 1000;  // the exit's wait for the transcript's line

// ---- the transcript ----

// The line being printed, as UTF-8, the length in bytes of each screen
// character in it (so INPUT's take-back removes whole characters), and how
// much of it is on standard output already (a prompt shown before its
// answer is read). The program thread prints; the host's thread shows a
// prompt.
std::mutex g_line_lock;
std::string g_line;
std::vector<uint8_t> g_glyph_sizes;
size_t g_line_shown = 0;
std::atomic<bool> g_output_failed{false};  // a write to standard output failed: the run ends
// The answer being typed is on the screen already, with its line end (the
// console showed it as it was typed): the rest of the line is not written.
bool g_line_echoed = false;

// Writes the text whole, its lines ended as this system's text ends them.
// The first failure (a full disk, a reader gone) ends the run as the close
// button would, after one line on standard error; nothing more is written
// then.
void write_out(const char* lines, size_t count) {
  if (g_output_failed.load()) return;
  std::string out;
  plat_text_append(out, std::string_view(lines, count), plat_stdout_line_end());
  const int error = plat_stdout_write(out.data(), out.size());
  if (error == 0 || g_output_failed.exchange(true)) return;
  std::fprintf(stderr, "wcmerge: cannot write the transcript to standard output: %s\n",
               std::strerror(error));
  request_close(1);
}

// Writes what is not yet shown of the line, and the line end when asked.
// The caller holds g_line_lock.
void show_line_locked(bool end) {
  if (end) g_line += '\n';
  if (g_line.size() > g_line_shown && !g_line_echoed)
    write_out(g_line.data() + g_line_shown, g_line.size() - g_line_shown);
  if (end) {
    g_line.clear();
    g_glyph_sizes.clear();
    g_line_shown = 0;
    g_line_echoed = false;
  } else {
    g_line_shown = g_line.size();
  }
}

void show_line(bool end) {
  std::lock_guard<std::mutex> hold(g_line_lock);
  show_line_locked(end);
}

// Before an answer is read from standard input: the question is shown.
void show_prompt() { show_line(false); }

void tap_glyph(uint8_t c) {
  std::lock_guard<std::mutex> hold(g_line_lock);
  const size_t before = g_line.size();
  cp437_append_utf8(g_line, c);
  g_glyph_sizes.push_back(static_cast<uint8_t>(g_line.size() - before));
}

void tap_line_end() { show_line(true); }

// A character already shown stays on standard output; INPUT takes back
// only what was typed after its prompt, which is shown when the answer is
// read, so that does not happen.
void tap_take_back() {
  std::lock_guard<std::mutex> hold(g_line_lock);
  if (g_glyph_sizes.empty()) return;
  g_line.resize(g_line.size() - g_glyph_sizes.back());
  g_glyph_sizes.pop_back();
  if (g_line_shown > g_line.size()) g_line_shown = g_line.size();
}

const screen_tap transcript = {tap_glyph, tap_line_end, tap_take_back};

// ---- dialogs ----

// The answer goes under the box's copy on standard error, and is held back
// with it when the box is one of many alike.
int answer_dialog(const char*, const char*, uint32_t style) {
  g_dialog_shown.store(true);
  if ((style & 0xF) != mb_yesno) return id_ok;
  const bool written = message_box_copy_written();
  if (g_options.yes) {
    if (written) std::fputs("  answered Yes (--yes)\n", stderr);
    return id_yes;
  }
  std::string line;
  show_prompt();
  const stdin_read got = stdin_next_line(line);
  // The process is stopping (a signal, the window closed): nobody answered.
  if (got == stdin_read::stopping) {
    if (written) std::fputs("  not answered: the run was stopped\n", stderr);
    return id_no;
  }
  const bool yes = got == stdin_read::ok && !line.empty() && (line[0] == 'y' || line[0] == 'Y');
  if (written)
    std::fprintf(stderr, "  answered %s%s\n", yes ? "Yes" : "No",
                 got == stdin_read::end ? " (end of input)" : "");
  return yes ? id_yes : id_no;
}

// ---- typing ----

void type_key(uint32_t code) {
  for (;;) {
    const uint64_t seen = wake_seen(g_wake_room);
    if (key_queue_count() < key_queue_room) break;
    wake_wait(g_wake_room, seen, wake_limit_ms(10));  // until the program takes a key
  }
  key_down(code);
  key_up(code);
}

// The next answer for INPUT; false when there is none.
bool next_answer(std::string& line) {
  if (!g_options.list_path.empty()) {
    if (g_next_answer >= g_answers.size()) return false;
    line = g_answers[g_next_answer++];
    return true;
  }
  show_prompt();
  if (stdin_next_line(line) != stdin_read::ok) return false;
  if (plat_stdin_echoed_on_stdout()) {
    std::lock_guard<std::mutex> hold(g_line_lock);
    g_line_echoed = true;
  }
  return true;
}

// Ends the run as the close button would: the orderly exit closes the files.
[[noreturn]] void stop_for_lack_of_input() {
  g_input_ended.store(true);
  std::fputs("wcmerge: standard input ended while the program waited for an answer\n", stderr);
  request_close(1);
  for (;;) plat_sleep_ms(1000);
}

// ---- the host ----

void run(int, char**) {
  uint32_t lines_typed = 0;
  for (;;) {
    const uint32_t seen = key_wait_changes();
    // An INPUT that has its line in the queue already, still unread, is not
    // given another.
    while (lines_typed < inputs_begun()) {
      std::string line;
      if (!next_answer(line)) stop_for_lack_of_input();
      // Typed as a keyboard types it: each character as its screen byte
      // (the file layer turns names back into UTF-8). A line the code page
      // cannot hold is typed byte for byte.
      cp437_from_utf8(line, line);
      // INPUT takes no more characters than this: typing the rest would
      // only cost time.
      if (line.size() > static_cast<size_t>(input_max_length)) line.resize(input_max_length);
      for (unsigned char c : line) type_key(c);
      type_key(13);
      ++lines_typed;
    }
    if (program_waits_at_end()) {
      g_end_reached.store(true);
      type_key(' ');
    }
    key_wait_changes_await(seen);
  }
}

int before_exit(int code) {
  {
    // A program thread held in a write to a reader that has stopped
    // reading keeps the line: the exit does not wait for it.
    // (A bounded try, as the exit sequence waits for the threads to park.)
    std::unique_lock<std::mutex> hold(g_line_lock, std::defer_lock);
    const uint32_t started = plat_clock_ms();
    while (!hold.try_lock() && plat_clock_ms() - started < line_wait_ms) plat_sleep_ms(10);
    if (hold.owns_lock() && !g_line.empty()) show_line_locked(true);
  }
  // The count is the last line on standard error, so a long transcript of
  // dialogs does not hide that the run warned.
  const uint32_t warnings = g_diagnostics.warnings.load();
  if (stop_signal_received() != 0)
    code = script_stopped;
  else if (g_output_failed.load())
    code = script_incomplete;
  else if (g_input_ended.load())
    code = script_stopped;
  else if (g_dialog_shown.load() || g_diagnostics.work_incomplete.load() || !g_end_reached.load())
    code = script_incomplete;
  else if (code == script_complete && warnings > 0 && g_options.strict)
    code = script_warned;
  if (warnings > 0)
    std::fprintf(stderr, "wcmerge: %u warning%s%s\n", warnings, warnings == 1 ? "" : "s",
                 code == script_warned ? " (--strict: exit status 4)" : "");
  return code;
}

// Looks the list file up as the program will open it (`program_name` is its
// name as the program writes it, in this system's characters). False, after
// one line on standard error naming it as `shown`, when it cannot be read:
// the run would only give dialog after dialog.
bool list_readable(const std::string& program_name, const std::string& shown) {
  plat_path found;
  std::string reason = "No such file or directory";
  const int32_t code = plat_path_resolve(program_name.c_str(), found);
  if (code == handle_not_ready && program_name.size() >= 2 && program_name[1] == ':') {
    const char letter = static_cast<char>(
        program_name[0] >= 'a' && program_name[0] <= 'z' ? program_name[0] - 32 : program_name[0]);
    reason = std::string("drive ") + letter + ": is not mapped; set WCMERGE_DRIVE_" + letter +
             " to a folder";
  }
  if (code == 0 && found.exists && plat_file_readable(found.path, reason)) return true;
  const std::string line = "cannot read the list file " + shown + ": " + reason;
  std::fprintf(stderr, "wcmerge: %s\n", diagnostic_printable(line).c_str());
  return false;
}

// Answers typed at INPUT are split at commas and trimmed: quote those that
// would be.
bool typeable(const std::string& answer, std::string& typed) {
  if (answer.find('"') != std::string::npos) return false;
  const bool quote = answer.find(',') != std::string::npos || answer.empty() ||
                     answer.front() == ' ' || answer.back() == ' ';
  typed = quote ? "\"" + answer + "\"" : answer;
  return typed.size() <= 255;
}

}  // namespace

bool script_host_prepare(const script_options& options) {
  g_options = options;
  if (!options.list_path.empty()) {
    // W: is the list's parent folder, the list's folder is the folder
    // answer, and its name less ".CSV" the list answer.
    const std::string& path = options.list_path;
    const size_t name_at = path.find_last_of(plat_path_separators);
    const std::string folder_path = path.substr(0, name_at);
    const std::string name = path.substr(name_at + 1);
    const size_t folder_at = folder_path.find_last_of(plat_path_separators);
    std::string parent = folder_path.substr(0, folder_at);
    std::string folder = folder_path.substr(folder_at + 1);
    if (parent.empty()) parent.assign(1, '/');
    if (folder.empty()) folder.assign(1, '.');
    std::string typed_folder, typed_name;
    if (!typeable(folder, typed_folder) || !typeable(name.substr(0, name.size() - 4), typed_name)) {
      std::fprintf(stderr,
                   "wcmerge: %s: a folder or list name with a double quote cannot be answered\n",
                   path.c_str());
      return false;
    }
    const std::string setting = std::string("WCMERGE_DRIVE_") + drive_for_list;
    plat_set_env(setting.c_str(), parent.c_str());
    // The outputs go next to the list: nothing is written outside its
    // folder, even where W: is the whole file system (a list in /mnt).
    plat_file_confine_writes(folder_path.empty() ? "/" : folder_path);
    g_answers = {std::string(1, drive_for_list), typed_folder, typed_name};
    const std::string program_name = std::string(1, drive_for_list) + ":\\" + folder + "\\" + name;
    if (!list_readable(program_name, path)) return false;
  }
  return true;
}

bool script_list_readable(const std::string& program_name) {
  return list_readable(program_name, program_name);
}

const display_host script_host = {
    .name = "script",
    .run = run,
    .draws_pixels = false,
    .before_exit = before_exit,
    .dialog = answer_dialog,
    .tap = &transcript,
};
