/*
 * Reads the user's locale paper size from Windows; only Letter maps to Letter.
 */
#include "platform/plat_paper.h"

#include <windows.h>

plat_paper plat_paper_here() {
  DWORD size = 0;  // DMPAPER_LETTER (1), DMPAPER_A4 (9), ...
  // With LOCALE_RETURN_NUMBER the DWORD fills a buffer sized in WCHARs.
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IPAPERSIZE | LOCALE_RETURN_NUMBER,
                      reinterpret_cast<LPWSTR>(&size), sizeof size / sizeof(WCHAR)) == 0)
    return plat_paper_a4;
  return size == DMPAPER_LETTER ? plat_paper_letter : plat_paper_a4;
}
