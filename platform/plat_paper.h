// The paper size the user's locale prints on.
#pragma once

enum plat_paper {
  plat_paper_a4,      // 210 x 297 mm
  plat_paper_letter,  // 8.5 x 11 in (216 x 279 mm)
};

// The locale's paper: on Linux LC_PAPER's height (279 mm: Letter), on
// Windows the user's LOCALE_IPAPERSIZE; A4 where the locale says nothing.
plat_paper plat_paper_here();
