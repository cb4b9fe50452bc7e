// A tiny program run by the window tests: it shows a known screen, may ask
// a Yes/No question, then appends the bytes of every INKEY$ key as hex (one
// key per line) to the file named by WC_PROBE_KEYS, and counts its passes
// in WC_PROBE_BEAT so a test can see it held while paused.
//   WC_PROBE_MODE=dialog  ask "Probe Question" first; No ends the program.
//   WC_PROBE_MODE=echo    also print every printable key at the cursor.
//   WC_PROBE_CAPTION      another caption for that question.
//   WC_PROBE_REST_MS      before asking, leave the window at rest that long
//                         (a still screen: nothing is drawn) and write
//                         "asking" to the keys file.
//   WC_PROBE_LOCKS        a file that gets the lock bits of the keyboard
//                         flags (hex) whenever they change.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/plat_time.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/control/frame.h"
#include "runtime/control/message_box.h"
#include "runtime/run/startup.h"
#include "hosts/window/host_dialogs.h"
#include "hosts/window/window_host.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/text_page.h"
#include "tests/hosts/window/probe_screen.h"
#include "runtime/strings/str_store.h"

namespace {

void append(const char* path, const char* line) {
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line);
    std::fclose(f);
  }
}

void write_beat(const char* path, unsigned long beat) {
  if (!path) return;
  if (FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "%lu\n", beat);
    std::fclose(f);
  }
}

void probe_program() {
  const char* keys = std::getenv("WC_PROBE_KEYS");
  const char* beat_file = std::getenv("WC_PROBE_BEAT");
  const char* mode = std::getenv("WC_PROBE_MODE");
  const char* locks_file = std::getenv("WC_PROBE_LOCKS");
  const bool echo = mode && std::strcmp(mode, "echo") == 0;
  int locks_seen = -1;
  probe_draw_screen();
  if (mode && std::strcmp(mode, "dialog") == 0) {
    // Wait for the window host to take boxes (it does once its window is
    // up): before that a box answers No by itself.
    for (int waited_ms = 0; !host_dialogs_ready() && waited_ms < 20000; waited_ms += 10)
      plat_sleep_ms(10);
    if (const char* rest_ms = std::getenv("WC_PROBE_REST_MS")) {
      plat_sleep_ms(static_cast<uint32_t>(std::atoi(rest_ms)));
      append(keys, "asking");
    }
    const char* caption = std::getenv("WC_PROBE_CAPTION");
    const int answer = message_box("Something happened.\nContinue?",
                                   caption ? caption : "Probe Question", mb_yesno | mb_systemmodal);
    char line[32];
    std::snprintf(line, sizeof line, "answer %d", answer);
    append(keys, line);
    if (answer != id_yes) {
      g_flags.end_requested.store(1);
      stop_program_thread();
    }
  }
  for (unsigned long beat = 1;; ++beat) {
    const uint32_t mark = str_temp_mark();
    str_desc* k = inkey_str();
    if (k->length > 0) {
      char line[16] = {};
      for (int32_t i = 0; i < k->length; ++i) std::snprintf(line + 2 * i, 3, "%02x", k->chars[i]);
      append(keys, line);
      if (echo && k->length == 1 && k->chars[0] >= 32) print_str(k, false);
    }
    str_free_temps(mark, 0);
    const int locks = lowmem_load(lowmem_key_flags_1) & 0x70;  // Caps, Num, Scroll
    if (locks_file && locks != locks_seen) {
      char line[8];
      std::snprintf(line, sizeof line, "%02x", locks);
      append(locks_file, line);
      locks_seen = locks;
    }
    write_beat(beat_file, beat);
    plat_sleep_ms(10);
    check_events(1);
  }
}

}  // namespace

int main(int argc, char** argv) { runtime_main(argc, argv, probe_program, &window_host); }
