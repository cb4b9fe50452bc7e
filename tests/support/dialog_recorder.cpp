/*
 * Installs record as the message-box provider: it appends each box to g_dialogs and returns the
 * next scripted answer, or No for yes/no boxes and OK otherwise.
 */
#include "tests/support/dialog_recorder.h"

#include "runtime/control/error.h"
#include "runtime/control/message_box.h"

dialog_recorder g_dialogs;

namespace {
int record(const char* text, const char* caption, uint32_t style) {
  g_dialogs.boxes.push_back({caption, text, style});
  if (!g_dialogs.answers.empty()) {
    int a = g_dialogs.answers.front();
    g_dialogs.answers.pop_front();
    return a;
  }
  return (style & 0xF) == mb_yesno ? id_no : id_ok;
}
}  // namespace

void dialog_recorder_install() {
  g_dialogs = dialog_recorder{};
  message_box_set_provider(record);
}

void dialog_recorder_remove() { message_box_set_provider(nullptr); }
