// Test helper, installed as gnuplot.exe on the PATH of a report test: a
// program with no manifest, so its arguments come in the system's ANSI code
// page, as they come to a gnuplot for Windows. "--version" answers; a
// script named by its first argument is read, and one small SVG picture is
// written for each "plot" line in it. A script it cannot open fails the
// run as gnuplot does.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("gnuplot 5.4 patchlevel 4");
    return 0;
  }
  if (argc != 2) return 2;
  std::FILE* script = std::fopen(argv[1], "rb");
  if (!script) {
    // The folder it was started in, as UTF-8, for the test's message.
    wchar_t folder[MAX_PATH];
    char text[MAX_PATH * 4] = "";
    if (GetCurrentDirectoryW(MAX_PATH, folder))
      WideCharToMultiByte(CP_UTF8, 0, folder, -1, text, sizeof text, nullptr, nullptr);
    std::fprintf(stderr, "cannot open script file \"%s\" in %s\n", argv[1], text);
    return 1;
  }
  char line[4096];
  while (std::fgets(line, sizeof line, script)) {
    if (std::strncmp(line, "plot ", 5) == 0)
      std::puts(
          "<svg width=\"800\" height=\"450\"><g id=\"stand_in\"><path d=\"M0,0\"/></g></svg>");
  }
  std::fclose(script);
  return 0;
}
