#include "runtime/control/message_box.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/control/diagnostic.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"

namespace {
std::atomic<dialog_provider> provider{nullptr};
std::atomic<bool> log_boxes{true};

constexpr uint32_t copies_written = 3;  // copies of boxes alike written per stretch

// Boxes alike (the same caption and text) in the stretch of the log since
// the last flush: the first copies_written are written, the rest counted.
struct box_log_state {
  std::mutex lock;                          // the program thread and the exiting thread
  std::map<std::string, uint32_t> seen;     // caption + text -> boxes alike
  std::vector<std::string> held_order;      // keys with boxes held back, in order of the first
  std::atomic<bool> current_written{true};  // the box being answered has its copy written
};
box_log_state g_box_log;

// Boxes alike asked again and again with nothing read between them (no
// INPUT # field or line) are a loop that Yes cannot leave, such as a list
// that cannot be opened: the repeat_limit-th is answered No. A statement
// that fails once a row for a whole file (every curve of a group cut short,
// answered Yes row after row) asks a few thousand times and then moves on:
// the limit lies well above that.
constexpr uint32_t repeat_limit = 10000;
struct repeat_state {
  std::mutex lock;
  uint64_t progress = 0;                  // g_diagnostics.progress when counting began
  std::map<std::string, uint32_t> alike;  // caption + text -> boxes since then
};
repeat_state g_repeats;

// Counts this box; true when it is the repeat_limit-th alike without progress.
bool repeats_without_progress(const std::string& key) {
  std::lock_guard<std::mutex> hold(g_repeats.lock);
  const uint64_t now = g_diagnostics.progress.load(std::memory_order_relaxed);
  if (now != g_repeats.progress) {
    g_repeats.progress = now;
    g_repeats.alike.clear();
  }
  return ++g_repeats.alike[key] >= repeat_limit;
}

// Whether this box's copy is written: counts it among the boxes alike.
bool take_copy(const char* text, const char* caption) {
  std::string key = caption;
  key += '\n';
  key += text;
  std::lock_guard<std::mutex> hold(g_box_log.lock);
  const uint32_t count = ++g_box_log.seen[key];
  if (count == copies_written + 1) g_box_log.held_order.push_back(std::move(key));
  return count <= copies_written;
}

void write_copy(const char* text, const char* caption) {
  std::fprintf(stderr, "%s\n", diagnostic_printable(caption).c_str());
  const char* line = text;
  for (;;) {
    const char* end = line;
    while (*end && *end != '\n') ++end;
    std::fprintf(
        stderr, "  %s\n",
        diagnostic_printable(std::string_view(line, static_cast<size_t>(end - line))).c_str());
    if (!*end) break;
    line = end + 1;
  }
  std::fflush(stderr);
}
}  // namespace

void message_box_set_log(bool on) { log_boxes.store(on); }
bool message_box_log_enabled() { return log_boxes.load(); }

void message_box_set_provider(dialog_provider p) { provider.store(p); }

bool message_box_has_provider() { return provider.load() != nullptr; }

void message_box_log_flush() {
  std::vector<std::string> held;
  std::map<std::string, uint32_t> seen;
  {
    std::lock_guard<std::mutex> hold(g_box_log.lock);
    held.swap(g_box_log.held_order);
    seen.swap(g_box_log.seen);
  }
  if (!log_boxes.load()) return;
  for (const std::string& key : held) {
    // "caption\ntext": the caption and the text's first line name the kind.
    const size_t caption_end = key.find('\n');
    const size_t line_end = key.find('\n', caption_end + 1);
    const std::string first_line = key.substr(caption_end + 1, line_end - caption_end - 1);
    std::fprintf(stderr, "\u2026 %u more alike: %s, %s\n", seen[key] - copies_written,
                 key.substr(0, caption_end).c_str(), first_line.c_str());
  }
  std::fflush(stderr);
}

void message_box_log_reset() {
  {
    std::lock_guard<std::mutex> hold(g_repeats.lock);
    g_repeats.progress = 0;
    g_repeats.alike.clear();
  }
  std::lock_guard<std::mutex> hold(g_box_log.lock);
  g_box_log.seen.clear();
  g_box_log.held_order.clear();
  g_box_log.current_written.store(true);
}

bool message_box_copy_written() { return g_box_log.current_written.load(); }

int message_box(const char* text, const char* caption, uint32_t style, const char* detail) {
  if (!text) text = "";
  if (!caption) caption = "";
  // The log shows what the user was asked: the caption, then each line,
  // then the detail.
  if ((style & 0xF) == mb_yesno && repeats_without_progress(std::string(caption) + '\n' + text)) {
    diagnostic_line(std::string("the same box came ") + std::to_string(repeat_limit) +
                    " times with nothing read between: answered No, the run ends");
    g_diagnostics.work_incomplete.store(true);
    return id_no;
  }
  const bool written = log_boxes.load() && take_copy(text, caption);
  g_box_log.current_written.store(written);
  if (written) {
    write_copy(text, caption);
    if (detail && *detail) diagnostic_line(detail);
  }
  if (dialog_provider p = provider.load()) {
    const auto before = static_cast<key_wait_kind>(g_flags.key_wait.load());
    key_wait_set(key_wait_dialog);
    const int answer = p(text, caption, style);
    key_wait_set(before);
    g_box_log.current_written.store(true);
    return answer;
  }
  g_box_log.current_written.store(true);
  return (style & 0xF) == mb_yesno ? id_no : id_ok;
}

void alert_text(const char* text) { message_box(text, "Alert", mb_ok); }

void alert_number(int32_t n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", n);
  alert_text(buffer);
}
