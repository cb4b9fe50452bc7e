/*
 * Computes SHA-256 with CNG: the provider is opened once and kept, each call makes its own hash
 * object, feeds the bytes in parts, and turns the 32-byte digest into 64 lowercase hex digits, or
 * "" on any failure.
 */
#include "platform/plat_sha256.h"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <limits>

namespace {

// The algorithm provider, opened once and kept for the process.
BCRYPT_ALG_HANDLE sha256_provider() {
  // Opened at the first call only; a failed open stays null for the whole process, so every later
  // call returns "" without trying again.
  static BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0)
      return BCRYPT_ALG_HANDLE(nullptr);
    return opened;
  }();
  return provider;
}

}  // namespace

std::string plat_sha256(std::string_view bytes) {
  BCRYPT_ALG_HANDLE provider = sha256_provider();
  if (!provider) return {};
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0) < 0) return {};
  // BCryptHashData takes at most 4 GiB at a time.
  bool good = true;
  for (size_t done = 0; good && done < bytes.size();) {
    // The smaller of the rest and ULONG's maximum, so the cast never truncates; an empty input
    // skips the loop and still finishes to a digest.
    const ULONG part = static_cast<ULONG>(
        std::min<size_t>(bytes.size() - done, std::numeric_limits<ULONG>::max()));
    good = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + done)),
                          part, 0) >= 0;
    done += part;
  }
  unsigned char digest[32];
  good = good && BCryptFinishHash(hash, digest, sizeof digest, 0) >= 0;
  BCryptDestroyHash(hash);
  if (!good) return {};
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}
