// The help and error lines of the Linux edition.
#include "platform/plat_words.h"

// Initialized in the order of the members of plat_words, so a member added or moved there must be
// matched here, or each later text lands in the wrong member. The paragraph texts (front ends,
// list path, drive letters, screens' statuses, --pdf help) end with a line break and the single
// lines do not. The Windows edition defines the same object, so only one of the two may be linked.
const plat_words plat_words_here = {
    "[--window | --terminal | --script]",
    R"(Front ends (without one, a LIST.CSV argument or piped standard input means
--script; otherwise the window opens when an X display can be opened and
the terminal when it cannot):
  --window      the 80 x 25 text screen in an X window
  --terminal    the same screen in this terminal (80 x 24 or larger)
  --script      no screen: keys from standard input, a transcript on
                standard output
)",
    R"(  LIST.CSV      merge the list file at this Linux path; the prompts are
                answered for you and outputs are written next to the curves
)",
    R"(Drive letters: C: is the root folder / unless WCMERGE_DRIVE_C names another
folder; any other letter X: is the folder named by WCMERGE_DRIVE_X.
)",
    "stopped by a signal",
    "The window and the terminal end with status 0 (1 when they cannot open).\n",
    "gnuplot is not installed; install it with: apt-get install gnuplot-nox",
    "Needs gnuplot.",
    R"(  --pdf                 also print the page to a PDF beside it (same name,
                        .pdf), one group per page;
                        needs Chromium (apt-get install chromium)
)",
    "the page was written, but --pdf needs Chromium; install it with: apt-get install chromium",
};
