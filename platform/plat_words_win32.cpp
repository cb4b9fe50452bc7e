// The help and error lines of the Windows edition.
#include "platform/plat_words.h"

// Uses the same member order and line-break pattern as the Linux edition. The raw strings let
// paths such as C:\Lab\LIST.CSV and %LOCALAPPDATA%\wcmerge\wcmerge.log, and the quoted "wcmerge",
// appear as written; in an ordinary literal each backslash would need doubling. The gnuplot and
// --pdf error lines are adjacent literals that join into one line, which is why "its " and "and "
// end with a space. The "\n" in report_needs breaks that help sentence after "bin".
const plat_words plat_words_here = {
    "[--window | --script]",
    R"(Front ends (without one, a LIST.CSV argument or piped standard input means
--script; otherwise the window opens):
  --window      the 80 x 25 text screen in a window
  --script      no screen: keys from standard input, a transcript on
                standard output
(--terminal, the screen in a terminal, is a front end of the Linux edition.)
)",
    R"(  LIST.CSV      merge the list file at this Windows path (C:\Lab\LIST.CSV,
                ..\curves\LIST.CSV); the prompts are answered for you and
                outputs are written next to the curves
)",
    R"(Drive letters: a letter is the PC's own drive (a mapped network drive
too) unless WCMERGE_DRIVE_X names a folder for letter X:, for example
  set WCMERGE_DRIVE_W=D:\Lab        (cmd.exe)
  $env:WCMERGE_DRIVE_W = 'D:\Lab'   (PowerShell)
)",
    "stopped by Ctrl+C, Ctrl+Break or the console closing",
    R"(The window ends with status 0 (1 when it cannot open). Started from the
Start menu or Explorer (wcmerge.exe, which has no console), it writes what
a console would show beside the boxes (the files behind a box, warnings)
to %LOCALAPPDATA%\wcmerge\wcmerge.log, emptied at each such start, and
names that file on its screen after the run. In cmd.exe and PowerShell,
"wcmerge" starts wcmerge.com, the same program for consoles.
)",
    "gnuplot.exe is not on the PATH; install gnuplot for Windows and add its "
    "bin folder to the PATH",
    "Needs gnuplot for Windows (its bin\nfolder on the PATH).",
    R"(  --pdf                 also print the page to a PDF beside it (same name,
                        .pdf), one group per page, with Microsoft Edge
                        (part of Windows 10 and 11) or Google Chrome
)",
    "the page was written, but --pdf needs Microsoft Edge or Google Chrome and "
    "neither was found; install one of them (Edge comes with Windows 10 and 11)",
};
