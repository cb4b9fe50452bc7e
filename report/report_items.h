// Items of a text file as the merge reads them with INPUT #: fields
// separated by commas or line ends, blanks before a field skipped, an
// unquoted field ends at a comma or line end and loses its trailing blanks,
// a quoted field runs to the closing quote (what follows up to the next
// comma or line end is dropped). CR LF and LF CR count as one line end.
// Byte 26 ends the text; reading up to it (not past a comma before it)
// ends the input.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct report_items {
  std::string_view text;  // the whole file
  size_t at = 0;          // offset of the next byte to read
  size_t end = 0;         // offset of the first byte 26, or the text's size
  bool past_end = false;  // a read met the byte 26 at `end`
};

report_items report_items_over(std::string_view text);

// Reads the next item into `item`; false (and `item` empty) when the text
// has ended before the item started.
bool report_next_item(report_items& items, std::string& item);

// EOF as the merge sees it: true when every byte has been read, or when a
// read met the byte 26. A comma right before a byte 26 leaves the input
// open: the merge starts one more group there.
bool report_items_at_end(const report_items& items);

// LTRIM$(RTRIM$(s)): spaces (only) removed at both ends.
std::string report_trim_spaces(std::string_view s);
