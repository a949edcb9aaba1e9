#include "store/digest.h"

#include <openssl/evp.h>

Sha256 sha256(const void* data, size_t size) {
  Sha256 digest{};
  unsigned int length = 0;
  if (EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    digest.fill(0);
  }
  return digest;
}
