// wcmerge without a window: the merge program over the whole runtime, with a
// host that types a script instead of a window that shows the screen. Used
// to run the program under the sanitizers, where the window is not.
//
// WCMERGE_TEST_KEYS     the keys to type, "\r" for Enter, e.g. "X\rcurves\rFILELIST\r"
// WCMERGE_TEST_ANSWERS  answers to the error dialogs in order, y or n (then No)
//
// After the keys it waits for the end prompt on row 25 and presses a key.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "program/program_main.h"
#include "runtime/control/error.h"
#include "runtime/control/message_box.h"
#include "runtime/control/startup.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/text_page.h"

namespace {

std::string g_answers;  // dialog answers still to give

int scripted_answer(const char*, const char*, uint32_t style) {
  if ((style & mb_yesno) == 0) return id_ok;
  if (g_answers.empty()) return id_no;
  char answer = g_answers.front();
  g_answers.erase(0, 1);
  return answer == 'y' ? id_yes : id_no;
}

void type_key(uint32_t code) {
  key_down(code);
  key_up(code);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

bool end_prompt_shown() {
  for (uint32_t column = 0; column < 80; ++column) {
    uint8_t c = page_cell_char(display_page, 24 * 80 + column);
    if (c != ' ' && c != 0) return true;
  }
  return false;
}

void run_script(int, char**) {
  const char* keys = std::getenv("WCMERGE_TEST_KEYS");
  for (const char* k = keys ? keys : ""; *k; ++k) type_key(static_cast<uint8_t>(*k));
  while (!end_prompt_shown()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the prompt drains older keys first
  type_key(' ');
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // the exit sequence ends the process
}

const display_host scripted_host = {"scripted", run_script, false, nullptr};

}  // namespace

int main(int argc, char** argv) {
  const char* answers = std::getenv("WCMERGE_TEST_ANSWERS");
  g_answers = answers ? answers : "";
  message_box_set_provider(scripted_answer);
  runtime_main(argc, argv, program_main, &scripted_host);
}
