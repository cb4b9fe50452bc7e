#include "platform/plat_paper.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <string>

plat_paper plat_paper_here() {
  // Only the paper category is set from the environment, and put back at once.
  const char* before = std::setlocale(LC_PAPER, nullptr);
  const std::string saved = before ? before : "C";
  if (!std::setlocale(LC_PAPER, "")) return plat_paper_a4;
  // glibc gives the height in millimetres as the pointer's value.
  const auto height_mm =
      static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
  std::setlocale(LC_PAPER, saved.c_str());
  return height_mm == 279 ? plat_paper_letter : plat_paper_a4;
}
