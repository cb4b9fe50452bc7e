// Microsoft Edge, which every Windows 10 and 11 PC has, or Google Chrome:
// found where their installers put them. Neither is on the PATH as a rule;
// each registers its path under App Paths (what the Run box uses).
#include "platform/plat_browser.h"

#include <windows.h>

#include <cstdlib>

namespace {

// The default value of App Paths\<exe> in the user's or the machine's
// registry; "" when neither has it.
std::string app_path(const char* exe) {
  const std::string key =
      std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    char buffer[MAX_PATH * 4];
    DWORD size = sizeof buffer;
    if (RegGetValueA(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) ==
            ERROR_SUCCESS &&
        size > 1)
      return std::string(buffer);
  }
  return {};
}

bool is_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void add(std::vector<plat_browser>& found, const char* name, const std::string& program) {
  if (program.empty()) return;
  for (const plat_browser& b : found)
    if (lstrcmpiA(b.program.c_str(), program.c_str()) == 0) return;
  found.push_back({name, program});
}

// The browser's places: App Paths, then <folder>\<exe> under each of the
// variables that name a Program Files folder or the user's programs.
void look_for(std::vector<plat_browser>& found, const char* name, const char* exe,
              const char* folder) {
  const std::string registered = app_path(exe);
  if (!registered.empty() && is_file(registered)) add(found, name, registered);
  for (const char* base : {"ProgramFiles(x86)", "ProgramFiles", "ProgramW6432", "LOCALAPPDATA"}) {
    const char* value = std::getenv(base);
    if (value == nullptr || *value == '\0') continue;
    const std::string path = std::string(value) + "\\" + folder + "\\" + exe;
    if (is_file(path)) add(found, name, path);
  }
}

}  // namespace

std::vector<plat_browser> plat_pdf_browsers() {
  std::vector<plat_browser> found;
  look_for(found, "Microsoft Edge", "msedge.exe", "Microsoft\\Edge\\Application");
  look_for(found, "Google Chrome", "chrome.exe", "Google\\Chrome\\Application");
  add(found, "Microsoft Edge", "msedge");
  add(found, "Google Chrome", "chrome");
  return found;
}
