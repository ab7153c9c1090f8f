// Checking a typed password against a digest, and making digests.
#include "kit/PasswordDigest.h"

#include "platform/crypto/crypto.h"

namespace QUORIX {

bool PasswordDigest::Matches(const std::string& typed) const {
    if (!IsSet()) return false;
    auto salt = engine::crypto::DecodeHex(saltHex);
    auto want = engine::crypto::DecodeHex(hashHex);
    // A full SHA-256 output only: a shortened stored hash would be easier to guess.
    if (!salt || !want || want.value.size() != kPasswordHashBytes) return false;
    auto got = engine::crypto::DerivePbkdf2Sha256(typed, salt.value, iterations, want.value.size());
    if (!got) return false;
    return engine::crypto::ConstantTimeEquals(got.value, want.value);
}

PasswordDigest PasswordDigest::Make(const std::string& password, const std::vector<unsigned char>& salt,
                                    int iterations) {
    PasswordDigest d;
    auto hash = engine::crypto::DerivePbkdf2Sha256(password, salt, iterations, kPasswordHashBytes);
    if (!hash) return d;
    d.saltHex = engine::crypto::EncodeHex(salt);
    d.hashHex = engine::crypto::EncodeHex(hash.value);
    d.iterations = iterations;
    return d;
}

}  // namespace QUORIX
