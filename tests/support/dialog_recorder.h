// A dialog provider for tests: records every box and answers from a script.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct recorded_box {
  std::string caption;
  std::string text;
  uint32_t style;
};

struct dialog_recorder {
  std::vector<recorded_box> boxes;  // every box shown, in order
  std::deque<int> answers;          // scripted answers; empty: No or OK
};
extern dialog_recorder g_dialogs;

// Installs the recorder as the message-box provider and clears it.
void dialog_recorder_install();
void dialog_recorder_remove();
