// The Windows clipboard as UTF-8 text (CF_UNICODETEXT underneath).
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

// The clipboard's text as UTF-8; false when it holds none or cannot be
// opened. `owner` is the window that opens it.
bool win32_clipboard_get(HWND owner, std::string& utf8);
// Puts UTF-8 text on the clipboard, each LF as CR LF (the system's line
// end); false when the clipboard cannot be opened or the memory not had.
bool win32_clipboard_put(HWND owner, std::string_view utf8);
