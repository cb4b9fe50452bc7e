// The front ends live in their own executable, wcmerge-frontend, beside
// wcmerge in a build tree or in its libexec folder once installed; it
// starts in place of this process (the same process id, standard streams
// and environment), so the window's and the terminal's libraries load only
// for the merge.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/plat_exec.h"
#include "platform/plat_process.h"
#include "program/frontend_main.h"

int frontend_start(int argc, char** argv) {
  const std::filesystem::path folder = std::filesystem::path(plat_exe_path()).parent_path();
  const std::filesystem::path places[] = {folder / "wcmerge-frontend",
                                          folder / WCMERGE_FRONTEND_INSTALLED / "wcmerge-frontend"};
  for (const std::filesystem::path& path : places) {
    if (!plat_exec_exists(path.string())) continue;
    std::string reason;
    plat_exec(path.string(), argv, reason);
    std::fprintf(stderr, "wcmerge: cannot start %s: %s\n", path.string().c_str(), reason.c_str());
    return 1;
  }
  std::fprintf(stderr, "wcmerge: cannot find %s or %s, which run the merge; reinstall wcmerge\n",
               places[0].string().c_str(), places[1].lexically_normal().string().c_str());
  return 1;
}
