// SHA-256 from the system's own library: OpenSSL's libcrypto on Linux,
// CNG (BCrypt) on Windows.
#pragma once
#include <string>
#include <string_view>

// The SHA-256 digest of `bytes` as 64 lowercase hexadecimal digits; "" when
// the system's library could not compute it.
std::string plat_sha256(std::string_view bytes);
