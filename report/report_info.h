// The test record a report starts with: "key: value" lines of an --info
// file (EUT, model, serial, standard, test site, operator, ...).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reads `text`: one "key: value" per line, split at the first ':', both
// trimmed, in the order written (blank lines and lines starting with '#'
// skipped, a UTF-8 byte order mark too). A key may repeat; a value may be
// empty. False with `error` naming the line for a line without ':' or with
// nothing before it.
bool report_parse_info(std::string_view text,
                       std::vector<std::pair<std::string, std::string>>& info, std::string& error);
