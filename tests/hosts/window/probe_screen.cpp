/*
 * Prints each of sixteen foreground colours as blocks and sample text on a shifting background,
 * then a caption line, and leaves colours at 7 on 0.
 */
#include "tests/hosts/window/probe_screen.h"

#include "runtime/screen/text_page.h"
#include "runtime/strings/str_store.h"

void probe_draw_screen() {
  static const char blocks[] = "\xDB\xDB\xDB\xDB";
  for (uint32_t colour = 0; colour < 16; ++colour) {
    write_page->fg_color = colour;
    // Backgrounds stay in 0..7 and differ from foregrounds 0..7, e.g. colour 5 gets ground 0.
    write_page->bg_color = (colour + 3) % 8;
    print_str(str_from_cstring(blocks), false);
    print_str(str_from_cstring(" Aa@"), false);
  }
  new_line();
  write_page->fg_color = 15;
  write_page->bg_color = 1;
  print_str(str_from_cstring("Probe window: keys go to INKEY$"), true);
  write_page->fg_color = 7;
  write_page->bg_color = 0;
}
