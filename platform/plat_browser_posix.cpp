// Chromium, the headless printer a Linux distribution packages.
#include "platform/plat_browser.h"

std::vector<plat_browser> plat_pdf_browsers() {
  return {{"Chromium", "chromium"}, {"Chromium", "chromium-browser"}};
}
