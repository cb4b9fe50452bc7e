// The browsers that print a page to PDF without a window (headless), for
// the report's --pdf: where this system's users have them.
#pragma once
#include <string>
#include <vector>

struct plat_browser {
  std::string name;     // as a line to the user names it: "Chromium", "Microsoft Edge"
  std::string program;  // a path, or a name looked up on the PATH
};

// The browsers to try, in order; the caller runs each until one is found.
// Linux: Chromium under its two usual names. Windows: Microsoft Edge, then
// Google Chrome, each where its installer puts it (the App Paths registry
// key, the Program Files folders, Chrome's per-user folder), then by name
// on the PATH.
std::vector<plat_browser> plat_pdf_browsers();
