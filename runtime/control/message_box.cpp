#include "runtime/control/message_box.h"

#include <atomic>
#include <cstdio>

#include "runtime/control/diagnostic.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"

namespace {
std::atomic<dialog_provider> provider{nullptr};
std::atomic<bool> log_boxes{true};
}

void message_box_set_log(bool on) { log_boxes.store(on); }
bool message_box_log_enabled() { return log_boxes.load(); }

void message_box_set_provider(dialog_provider p) { provider.store(p); }

bool message_box_has_provider() { return provider.load() != nullptr; }

int message_box(const char* text, const char* caption, uint32_t style, const char* detail) {
  // The log shows what the user was asked: the caption, then each line.
  if (log_boxes.load()) {
    std::fprintf(stderr, "%s\n", caption ? caption : "");
    const char* line = text ? text : "";
    for (;;) {
      const char* end = line;
      while (*end && *end != '\n') ++end;
      std::fprintf(stderr, "  %.*s\n", static_cast<int>(end - line), line);
      if (!*end) break;
      line = end + 1;
    }
    std::fflush(stderr);
  }
  if (detail && *detail) diagnostic_line(detail);
  if (dialog_provider p = provider.load()) {
    const auto before = static_cast<key_wait_kind>(g_flags.key_wait.load());
    key_wait_set(key_wait_dialog);
    const int answer = p(text ? text : "", caption ? caption : "", style);
    key_wait_set(before);
    return answer;
  }
  return (style & 0xF) == mb_yesno ? id_no : id_ok;
}

void alert_text(const char* text) { message_box(text, "Alert", mb_ok); }

void alert_number(int32_t n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", n);
  alert_text(buffer);
}
