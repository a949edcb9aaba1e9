// Players' tokens: 256 random bits from the system, given to the client as 64
// lowercase hex digits. The store keeps only the SHA-256 of a token (a token
// is as random as its hash is long, so no salt or slow hash is needed: there
// is no dictionary to try) and compares hashes in constant time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/digest.h"

inline constexpr size_t kTokenRandomBytes = 32;
inline constexpr size_t kTokenChars = 2 * kTokenRandomBytes;

using TokenHash = Sha256;

// A new token. False with `error` when the system gives no random bytes.
bool makeToken(std::string& token, std::string& error);

// Whether `token` has a token's form (kTokenChars lowercase hex digits).
bool wellFormedToken(std::string_view token);

// The SHA-256 of the token's characters.
TokenHash hashToken(std::string_view token);

// Whether two hashes are equal, in a time that does not depend on where they
// differ.
bool sameTokenHash(const uint8_t* a, const uint8_t* b);
