// Core runtime state plus an empty keyboard (Alt+Enter steps the display's
// full-screen state, as at start-up), a fake system keyboard (no
// lock on, nothing held) and helpers that press keys and read INKEY$.
#pragma once
#include <string>

#include "platform/plat_keys.h"
#include "runtime/display/canvas.h"
#include "runtime/screen/keyboard.h"
#include "tests/support/runtime_fixture.h"
#include "runtime/strings/str_store.h"

class keyboard_fixture : public runtime_fixture {
 protected:
  void SetUp() override {
    runtime_fixture::SetUp();
    plat_keys_set_fake(&system);
    keyboard_reset();
    fullscreen_reset();
    keyboard_set_alt_enter(fullscreen_advance);  // as start-up installs it
  }
  void TearDown() override {
    plat_keys_set_fake(nullptr);
    keyboard_reset();
    keyboard_set_alt_enter(nullptr);
    fullscreen_reset();
    runtime_fixture::TearDown();
  }

  // Presses the keys in order, releases them in reverse.
  void chord(std::initializer_list<uint32_t> keys) {
    for (uint32_t k : keys) key_down(k);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) key_up(*it);
  }
  // INKEY$ as a std::string.
  std::string inkey() {
    const uint32_t mark = str_temp_mark();
    str_desc* s = inkey_str();
    std::string out(reinterpret_cast<const char*>(s->chars), static_cast<size_t>(s->length));
    str_free_temps(mark, 0);
    return out;
  }

  plat_keys_snapshot system;  // what the fake system keyboard reports
};

inline std::string ext_key(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }
