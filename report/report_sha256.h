// SHA-256 of the files the report reads, for the page's record of its inputs.
#pragma once
#include <string>
#include <string_view>

// The SHA-256 digest of `bytes` as 64 lowercase hexadecimal digits.
std::string report_sha256(std::string_view bytes);
