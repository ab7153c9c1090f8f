/*
 * Turns bytes into hex or Base64 text and back, and puts AES-256, password-based key derivation,
 * random bytes and comparison on top of libcrypto. Arguments are checked before OpenSSL is called,
 * sizes above all, because its functions take lengths as int. A refused argument or failed call
 * becomes a failed Result. Aes256Ecb::Create fetches the cipher and copies the key once; Encrypt
 * and Decrypt then only read that state. The one-shot functions build such an object for a single
 * call and drop it, which wipes its key copy.
 */
#include "platform/crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <climits>

namespace engine::crypto {
namespace {

// The oldest OpenSSL error on this thread as text, and the queue cleared, so one failure never
// leaks into the message of the next call.
std::string TakeOpenSslError(std::string_view what) {
    // Returns 0 when the queue is empty; the message is then just `what`, without parentheses.
    unsigned long code = ERR_get_error();
    std::string msg(what);
    if (code != 0) {
        std::array<char, 256> buf{};
        ERR_error_string_n(code, buf.data(), buf.size());
        msg += " (";
        msg += buf.data();
        msg += ")";
    }
    ERR_clear_error();
    return msg;
}

// A character's index is its 6-bit value, so Base64Value must stay the exact inverse of this
// order.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for anything outside the alphabet ('=' included: padding is handled by position).
int Base64Value(unsigned char c) {
    // The ranges join up without gaps: 'Z' gives 25, 'a' 26, 'z' 51, '0' 52 and '9' 61.
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Gives -1 for a non-hex character; DecodeHex uses the sign to tell which digit of a pair is bad.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lets every early return in Encrypt and Decrypt release the context, and the key schedule in it.
struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

}  // namespace

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string ToText(ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string EncodeHex(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first: 0xAF gives 'a', then 'f'.
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

Result<Bytes> DecodeHex(std::string_view hex) {
    // With an even length, hex[i + 1] below stays in range. Empty text passes and decodes to no
    // bytes.
    if (hex.size() % 2 != 0) return Result<Bytes>::Failure("hex text has an odd number of digits");
    Bytes out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]);
        int lo = HexValue(hex[i + 1]);
        // Both digits are checked before they are joined, as a -1 would spoil the byte. If both
        // are bad, the first is reported.
        if (hi < 0 || lo < 0) {
            return Result<Bytes>::Failure("hex text has a non-hex character at offset " +
                                          std::to_string(hi < 0 ? i : i + 1));
        }
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return Result<Bytes>::Success(std::move(out));
}

std::string EncodeBase64(ByteView bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 3 <= size because size - 3 would wrap around for inputs shorter than 3 bytes.
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22,
        // 5, 46, so "TWFu".
        std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out.push_back(kBase64Alphabet[v >> 18 & 63]);
        out.push_back(kBase64Alphabet[v >> 12 & 63]);
        out.push_back(kBase64Alphabet[v >> 6 & 63]);
        out.push_back(kBase64Alphabet[v & 63]);
    }
    std::size_t rest = bytes.size() - i;
    // One byte fills 8 of 12 bits and the rest are zero: "M" gives 19 and 16, so "TQ==".
    if (rest == 1) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        out.push_back(kBase64Alphabet[v >> 18 & 63]);
        out.push_back(kBase64Alphabet[v >> 12 & 63]);
        out += "==";
    } else if (rest == 2) {
        // Two bytes fill 16 of 18 bits: "Ma" gives 19, 22 and 4, so "TWE=".
        std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8;
        out.push_back(kBase64Alphabet[v >> 18 & 63]);
        out.push_back(kBase64Alphabet[v >> 12 & 63]);
        out.push_back(kBase64Alphabet[v >> 6 & 63]);
        out.push_back('=');
    }
    return out;
}

Result<Bytes> DecodeBase64(std::string_view text) {
    using R = Result<Bytes>;
    if (text.size() % 4 != 0) {
        return R::Failure("not valid Base64: length " + std::to_string(text.size()) + " is not a multiple of 4");
    }
    std::size_t padding = 0;
    // At most two '=' count as padding. A third stays among the data characters and fails in the
    // loop, so "A===" is refused at offset 1.
    if (!text.empty() && text.back() == '=') padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    const std::size_t dataChars = text.size() - padding;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    // Only the low `bits` bits of acc are still to be written; older ones shift out of the top
    // harmlessly. For "TQ==", 19 then 16 make 1232 with 12 bits; 1232 >> 4 is 77, 'M', and 4 spare
    // bits remain.
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < dataChars; ++i) {
        int v = Base64Value(static_cast<unsigned char>(text[i]));
        if (v < 0) {
            return R::Failure(
                text[i] == '=' ? "not valid Base64: '=' padding in the middle at offset " + std::to_string(i)
                               : "not valid Base64: character " + std::to_string(static_cast<unsigned char>(text[i])) +
                                     " at offset " + std::to_string(i) + " is outside the alphabet");
        }
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits & 0xFF));
        }
    }
    // With one '=' the last group leaves 2 spare bits, with two '=' 4: they must be zero, or the
    // same bytes would have several spellings.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        // "TR==" ends here: its last value is 17, which leaves 1 in the 4 spare bits.
        return R::Failure("not valid Base64: non-zero bits before the padding");
    }
    return R::Success(std::move(out));
}

// Owns the fetched cipher and the key copy.
struct Aes256Ecb::Impl {
    EVP_CIPHER* cipher = nullptr;
    std::array<std::uint8_t, kAes256KeySize> key{};
    ~Impl() {
        // A plain memset just before the object dies could be optimised away; OPENSSL_cleanse is
        // not.
        OPENSSL_cleanse(key.data(), key.size());
        // Accepts null, which is the case when the fetch in Create failed.
        EVP_CIPHER_free(cipher);
    }
};

Aes256Ecb::Aes256Ecb(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because deleting impl_ needs the complete Impl type.
Aes256Ecb::~Aes256Ecb() = default;

Result<std::shared_ptr<const Aes256Ecb>> Aes256Ecb::Create(ByteView key) {
    using R = Result<std::shared_ptr<const Aes256Ecb>>;
    if (key.size() != kAes256KeySize) {
        return R::Failure("AES-256 needs a 32-byte key, got " + std::to_string(key.size()) + " bytes");
    }
    auto impl = std::make_unique<Impl>();
    // The fetched cipher is a counted reference that ~Impl gives back.
    impl->cipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    if (!impl->cipher) return R::Failure(TakeOpenSslError("AES-256-ECB is not available"));
    std::copy(key.begin(), key.end(), impl->key.begin());
    // make_shared could not reach the private constructor.
    return R::Success(std::shared_ptr<const Aes256Ecb>(new Aes256Ecb(std::move(impl))));
}

Result<Bytes> Aes256Ecb::Encrypt(ByteView plain) const {
    using R = Result<Bytes>;
    // Leaves room for the padding block, so the output length still fits in an int.
    if (plain.size() > static_cast<std::size_t>(INT_MAX - kAesBlockSize)) return R::Failure("input too large");
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    // There is no IV argument because ECB uses none. PKCS#7 padding is on by default in a new
    // context.
    if (!ctx || EVP_EncryptInit_ex2(ctx.get(), impl_->cipher, impl_->key.data(), nullptr, nullptr) != 1) {
        return R::Failure(TakeOpenSslError("cannot start AES encryption"));
    }
    // Padding adds 1 to 16 bytes: 5 bytes become 16, and 16 become 32.
    Bytes out(plain.size() + kAesBlockSize);
    int written = 0, tail = 0;
    // Update writes the whole blocks and Final the padded last one behind them, hence the offset.
    // For 5 bytes `written` is 0 and `tail` 16.
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &written, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &tail) != 1) {
        return R::Failure(TakeOpenSslError("AES encryption failed"));
    }
    out.resize(static_cast<std::size_t>(written + tail));
    return R::Success(std::move(out));
}

Result<Bytes> Aes256Ecb::Decrypt(ByteView cipher) const {
    using R = Result<Bytes>;
    // Padding always adds at least a byte, so no valid ciphertext is empty.
    if (cipher.empty() || cipher.size() % kAesBlockSize != 0) {
        return R::Failure("the encrypted data is not a whole number of 16-byte blocks (" +
                          std::to_string(cipher.size()) + " bytes)");
    }
    if (cipher.size() > static_cast<std::size_t>(INT_MAX)) return R::Failure("input too large");
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex2(ctx.get(), impl_->cipher, impl_->key.data(), nullptr, nullptr) != 1) {
        return R::Failure(TakeOpenSslError("cannot start AES decryption"));
    }
    Bytes out(cipher.size() + kAesBlockSize);
    int written = 0, tail = 0;
    // Update holds back the last block, since only Final can check and strip its padding. From 32
    // bytes it writes 16, and Final adds 0 to 15.
    if (EVP_DecryptUpdate(ctx.get(), out.data(), &written, cipher.data(), static_cast<int>(cipher.size())) != 1) {
        return R::Failure(TakeOpenSslError("AES decryption failed"));
    }
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &tail) != 1) {
        // The message below is fixed, so the queued error is dropped here to keep it out of later
        // messages.
        ERR_clear_error();
        // Earlier blocks are already decrypted in `out`; they are wiped before the buffer is
        // freed.
        OPENSSL_cleanse(out.data(), out.size());
        return R::Failure("the padding is invalid (wrong key or damaged data)");
    }
    out.resize(static_cast<std::size_t>(written + tail));
    return R::Success(std::move(out));
}

Result<Bytes> EncryptAes256Ecb(ByteView key, ByteView plain) {
    auto cipher = Aes256Ecb::Create(key);
    // A failed Create leaves `value` null, so it must be checked before the call.
    if (!cipher) return Result<Bytes>::Failure(cipher.error);
    return cipher.value->Encrypt(plain);
}

Result<Bytes> DecryptAes256Ecb(ByteView key, ByteView cipher) {
    auto aes = Aes256Ecb::Create(key);
    if (!aes) return Result<Bytes>::Failure(aes.error);
    return aes.value->Decrypt(cipher);
}

Result<Bytes> DerivePbkdf2Sha256(std::string_view password, ByteView salt, int iterations, std::size_t length) {
    using R = Result<Bytes>;
    // Equal arguments give equal output, so changing any of them changes every derived key.
    if (iterations < 1) return R::Failure("PBKDF2 needs at least one iteration");
    if (length < 1 || length > 1024) return R::Failure("PBKDF2 output length must be 1 to 1024 bytes");
    if (password.size() > static_cast<std::size_t>(INT_MAX) || salt.size() > static_cast<std::size_t>(INT_MAX)) {
        return R::Failure("PBKDF2 input too large");
    }
    Bytes out(length);
    // OpenSSL reads `salt` through a pointer even when the length is 0; give it a valid one.
    static const std::uint8_t kNoSalt = 0;
    const std::uint8_t* saltPtr = salt.empty() ? &kNoSalt : salt.data();
    // Each started 32 bytes of output costs a full run of the iterations: 100 bytes take four.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), saltPtr, static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(length), out.data()) != 1) {
        return R::Failure(TakeOpenSslError("PBKDF2 failed"));
    }
    return R::Success(std::move(out));
}

Result<Bytes> RandomBytes(std::size_t count) {
    using R = Result<Bytes>;
    // The limit also keeps the cast to int below exact.
    if (count > (1u << 20)) return R::Failure("at most 1 MiB of random bytes per call");
    Bytes out(count);
    // A count of 0 skips the generator and succeeds with no bytes.
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
        return R::Failure(TakeOpenSslError("the random generator failed"));
    }
    return R::Success(std::move(out));
}

bool ConstantTimeEquals(ByteView a, ByteView b) {
    if (a.size() != b.size()) return false;
    // Empty views may hold null pointers, so they are settled before the compare.
    if (a.empty()) return true;
    // The result only tells equal from different; unlike memcmp, its sign gives no order.
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace engine::crypto
