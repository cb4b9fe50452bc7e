/*
 * Before each test, resets low memory, flags, error state, diagnostics, the message-box log and
 * the string store in that order, then installs the dialog recorder, removed after.
 */
#include "tests/support/runtime_fixture.h"

#include "runtime/control/diagnostic.h"
#include "runtime/control/error.h"
#include "runtime/control/flags.h"
#include "runtime/control/message_box.h"
#include "runtime/lowmem/lowmem.h"
#include "runtime/strings/str_store.h"

void runtime_reset_core() {
  lowmem_reset();
  flags_reset();
  error_reset();
  diagnostic_reset();
  message_box_log_reset();
  strings_reset();
}

void runtime_fixture::SetUp() {
  runtime_reset_core();
  dialog_recorder_install();
}

void runtime_fixture::TearDown() { dialog_recorder_remove(); }
