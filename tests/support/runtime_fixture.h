// Brings the runtime areas a test needs to their start-up state and undoes
// it afterwards. Areas are reset in start-up order.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/dialog_recorder.h"

// Low memory, control flags, error state, the string store and the dialog
// recorder. Areas with more state extend this fixture.
class runtime_fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Resets the core areas (also usable outside a fixture).
void runtime_reset_core();
