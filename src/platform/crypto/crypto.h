// Small cryptography toolbox over OpenSSL's libcrypto: AES-256-ECB with PKCS#7 padding, strict
// Base64, PBKDF2-HMAC-SHA256, random bytes and a constant-time comparison.
//
// Nothing here throws or crashes on bad input: every operation that can fail returns a Result
// whose `error` says why. OpenSSL headers stay in crypto.cpp.
// Depends on engine_base (logging is not used; errors go back to the caller).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// A value or the reason there is none. `error` is empty exactly when the call succeeded.
template <typename T>
struct Result {
    T value{};
    std::string error;

    bool Ok() const { return error.empty(); }
    explicit operator bool() const { return Ok(); }
    static Result Success(T v) { return Result{std::move(v), {}}; }
    static Result Failure(std::string why) {
        Result r;
        r.error = why.empty() ? std::string("unknown error") : std::move(why);
        return r;
    }
};

constexpr std::size_t kAes256KeySize = 32;
constexpr std::size_t kAesBlockSize = 16;

// Byte/text conversions (no encoding change: a std::string is just bytes).
Bytes ToBytes(std::string_view text);
std::string ToText(ByteView bytes);
std::string EncodeHex(ByteView bytes);          // lower-case, two digits per byte
Result<Bytes> DecodeHex(std::string_view hex);  // even length, [0-9a-fA-F] only

// Standard Base64 (RFC 4648 alphabet with '+' '/', '=' padding, no line breaks).
std::string EncodeBase64(ByteView bytes);
// Strict: length a multiple of 4, only alphabet characters, '=' only as one or two final
// characters, and unused bits of the last character zero. No whitespace is skipped.
Result<Bytes> DecodeBase64(std::string_view text);

// AES-256 in ECB mode with PKCS#7 padding. The key must be exactly 32 bytes.
// ECB is deterministic on purpose (equal plaintexts give equal ciphertexts); use it only where
// that is wanted, such as looking up encrypted keys.
class Aes256Ecb {
public:
    // Prepares a cipher for `key`; fails when the key is not 32 bytes or OpenSSL has no AES.
    static Result<std::shared_ptr<const Aes256Ecb>> Create(ByteView key);
    ~Aes256Ecb();
    Aes256Ecb(const Aes256Ecb&) = delete;
    Aes256Ecb& operator=(const Aes256Ecb&) = delete;

    // Each call uses a fresh cipher context, so calls are independent of each other.
    Result<Bytes> Encrypt(ByteView plain) const;
    // Fails when the input is empty or not whole blocks, or when the padding is wrong
    // (which is also what a wrong key usually gives).
    Result<Bytes> Decrypt(ByteView cipher) const;

private:
    struct Impl;
    explicit Aes256Ecb(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// One-shot forms of the above.
Result<Bytes> EncryptAes256Ecb(ByteView key, ByteView plain);
Result<Bytes> DecryptAes256Ecb(ByteView key, ByteView cipher);

// PBKDF2 with HMAC-SHA256. `iterations` at least 1, `length` from 1 to 1024 bytes.
Result<Bytes> DerivePbkdf2Sha256(std::string_view password, ByteView salt, int iterations, std::size_t length = 32);

// Bytes from OpenSSL's CSPRNG; `count` up to 1 MiB.
Result<Bytes> RandomBytes(std::size_t count);

// Compares in time that depends only on the length. Different lengths compare unequal at once
// (lengths are not secret here: hashes and tags have fixed sizes).
bool ConstantTimeEquals(ByteView a, ByteView b);

}  // namespace engine::crypto
