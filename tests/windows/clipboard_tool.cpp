// Test helper for paste and copy in the window:
//   clipboard_tool menu TITLE copy|paste
//     chooses an item of the window menu of the top-level window titled
//     TITLE, as a click on it does (WM_SYSCOMMAND), and returns at once;
//   clipboard_tool get
//     writes the clipboard's text (CF_UNICODETEXT) to standard output as
//     UTF-8, byte for byte (line ends as they are).
// Exit status 0 when done, 1 when there is no such window or no text, 2 on
// a bad argument.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

int choose(const char* title, const char* item) {
  // The ids the window gives its own items (hosts/window/win32_window.cpp).
  WPARAM command = 0;
  if (std::strcmp(item, "copy") == 0)
    command = 0x0010;
  else if (std::strcmp(item, "paste") == 0)
    command = 0x0020;
  else
    return 2;
  HWND window = FindWindowA(nullptr, title);
  if (!window) return 1;
  return PostMessageA(window, WM_SYSCOMMAND, command, 0) ? 0 : 1;
}

int get() {
  if (!OpenClipboard(nullptr)) return 1;
  std::string utf8;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* wide = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    utf8.assign(size_t(bytes > 0 ? bytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), bytes, nullptr, nullptr);
    utf8.pop_back();  // the NUL
    GlobalUnlock(data);
  }
  CloseClipboard();
  if (!wide) return 1;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), DWORD(utf8.size()), &written, nullptr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "menu") == 0) return choose(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "get") == 0) return get();
  return 2;
}
