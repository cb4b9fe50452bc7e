#include "platform/plat_sha256.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

namespace {

// libcrypto's two calls, from the library loaded at the first digest: the
// commands that hash nothing (the envelope, the merge) start without
// mapping and relocating it (0.6 ms of a short run). Null when it cannot
// be loaded.
struct crypto_calls {
  decltype(&EVP_Digest) digest = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
};

const crypto_calls& crypto() {
  static const crypto_calls calls = [] {
    crypto_calls c;
    void* library = dlopen("libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION), RTLD_NOW);
    if (!library) return c;
    c.digest = reinterpret_cast<decltype(&EVP_Digest)>(dlsym(library, "EVP_Digest"));
    c.sha256 = reinterpret_cast<decltype(&EVP_sha256)>(dlsym(library, "EVP_sha256"));
    if (!c.digest || !c.sha256) c = crypto_calls{};
    return c;
  }();
  return calls;
}

}  // namespace

std::string plat_sha256(std::string_view bytes) {
  const crypto_calls& c = crypto();
  if (!c.digest) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (c.digest(bytes.data(), bytes.size(), digest, &size, c.sha256(), nullptr) != 1) return {};
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}
