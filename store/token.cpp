#include "store/token.h"

#include <openssl/crypto.h>

#include "store/os_random.h"

bool makeToken(std::string& token, std::string& error) {
  std::array<uint8_t, kTokenRandomBytes> bytes{};
  if (!osRandomBytes(bytes.data(), bytes.size(), error)) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  token.clear();
  for (uint8_t byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  return true;
}

bool wellFormedToken(std::string_view token) {
  if (token.size() != kTokenChars) return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

TokenHash hashToken(std::string_view token) {
  return sha256(token.data(), token.size());
}

bool sameTokenHash(const uint8_t* a, const uint8_t* b) {
  return CRYPTO_memcmp(a, b, sizeof(TokenHash)) == 0;
}
