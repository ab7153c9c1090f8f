// QUORIX::PasswordDigest: a password kept as PBKDF2-HMAC-SHA256 of it with a random salt, both
// hex (how the settings store the developer password). The password itself is never stored.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace QUORIX {

struct PasswordDigest {
    static constexpr size_t kPasswordHashBytes = 32;
    std::string saltHex;
    std::string hashHex;
    int iterations = 0;

    bool IsSet() const { return !saltHex.empty() && !hashHex.empty() && iterations > 0; }
    // Whether `typed` is the password: exact and case-sensitive, the hashes compared in
    // constant time. False when no digest is set or the digest is malformed.
    bool Matches(const std::string& typed) const;
    // The digest of `password` with `salt` (for tools and tests that make settings).
    static PasswordDigest Make(const std::string& password, const std::vector<unsigned char>& salt, int iterations);
};

}  // namespace QUORIX
