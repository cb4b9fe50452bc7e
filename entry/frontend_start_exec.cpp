// The front ends live in their own executable, wcmerge-frontend, beside
// wcmerge in a build tree or in its libexec folder once installed; it
// starts in place of this process (the same process id, standard streams
// and environment), so the window's and the terminal's libraries load only
// for the merge.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/plat_exec.h"
#include "platform/plat_process.h"
#include "entry/frontend_main.h"

namespace {

// The places to look, all absolute: beside wcmerge and in the libexec
// folder next to its own; where the system cannot say where wcmerge is,
// the installed places alone, never a name taken from the current folder.
std::vector<std::filesystem::path> frontend_places() {
  const std::string exe = plat_exe_path();
  const std::filesystem::path own(exe);
  if (!exe.empty() && own.is_absolute()) {
    const std::filesystem::path folder = own.parent_path();
    return {folder / "wcmerge-frontend",
            (folder / WCMERGE_FRONTEND_INSTALLED / "wcmerge-frontend").lexically_normal()};
  }
  std::vector<std::filesystem::path> places{std::filesystem::path(WCMERGE_FRONTEND_PREFIX) /
                                            "wcmerge-frontend"};
  const std::filesystem::path package =
      std::filesystem::path(WCMERGE_FRONTEND_PACKAGE) / "wcmerge-frontend";
  if (package != places.front()) places.push_back(package);
  return places;
}

}  // namespace

int frontend_start(int argc, char** argv) {
  (void)argc;
  const std::vector<std::filesystem::path> places = frontend_places();
  for (const std::filesystem::path& path : places) {
    if (!plat_exec_exists(path.string())) continue;
    std::string reason;
    plat_exec(path.string(), argv, reason);
    std::fprintf(stderr, "wcmerge: cannot start %s: %s\n", path.string().c_str(), reason.c_str());
    return 1;
  }
  std::string looked = places.front().string();
  if (places.size() > 1) looked += " or " + places.back().string();
  std::fprintf(stderr, "wcmerge: cannot find %s, which run the merge; reinstall wcmerge\n",
               looked.c_str());
  return 1;
}
