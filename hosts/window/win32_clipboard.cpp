// The Windows clipboard: CF_UNICODETEXT read and written, converted from
// and to UTF-8 here. Windows sends no message when another program lets go
// of the clipboard it holds open, so there is nothing to wait on: the open
// is tried once, and a paste or copy that finds the clipboard held beeps
// and does nothing; the user presses the key again.
#include "hosts/window/win32_clipboard.h"

#include <cstring>

namespace {

bool open_clipboard(HWND owner) {
  if (OpenClipboard(owner)) return true;
  MessageBeep(MB_OK);
  return false;
}

}  // namespace

bool win32_clipboard_get(HWND owner, std::string& utf8) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !open_clipboard(owner)) return false;
  bool got = false;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      // The text ends at its NUL, or at the end of the memory block.
      const size_t limit = GlobalSize(data) / sizeof(wchar_t);
      size_t length = 0;
      while (length < limit && wide[length]) ++length;
      const int bytes =
          WideCharToMultiByte(CP_UTF8, 0, wide, int(length), nullptr, 0, nullptr, nullptr);
      utf8.assign(size_t(bytes > 0 ? bytes : 0), '\0');
      if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, int(length), utf8.data(), bytes, nullptr, nullptr);
      GlobalUnlock(data);
      got = true;
    }
  }
  CloseClipboard();
  return got;
}

bool win32_clipboard_put(HWND owner, std::string_view utf8) {
  std::string text;
  for (const char c : utf8) {
    if (c == '\n') text += '\r';
    text += c;
  }
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  if (length < 0) return false;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (size_t(length) + 1) * sizeof(wchar_t));
  if (!memory) return false;
  auto* wide = static_cast<wchar_t*>(GlobalLock(memory));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide, length);
  wide[length] = L'\0';
  GlobalUnlock(memory);
  if (!open_clipboard(owner)) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!put) GlobalFree(memory);  // the system owns it only once it is set
  return put;
}
