// Windows key messages as the runtime's key codes.
#pragma once
#include <windows.h>

#include <cstdint>

// The key code for key_down of one WM_KEYDOWN or WM_SYSKEYDOWN (virtual key
// and lParam); 0 for keys the program ignores. Characters come from the
// keyboard layout with the keys held now (as the message was taken), with
// the Ctrl state undone for the control letters (Ctrl+A arrives as 1 and is
// handed over as 'a': the key table applies Ctrl from the held keys);
// Delete is the Delete key's code, Ctrl+Pause (VK_CANCEL) is Break.
uint32_t win32_key_code(WPARAM virtual_key, LPARAM flags);
// The raw scan code of a key message: the keyboard's code, 0x100 added for
// the extended keys (the right-hand Ctrl and Alt, the cursor block).
uint32_t win32_scan_code(LPARAM flags);
