// Turns texts and numbers into Base64 texts of their AES encryption, and back.
//
// Cipher: AES-256 in ECB mode with PKCS#7 padding; the 256-bit key is the ASCII bytes of a
// 32-character text that comes from the game's settings (content/settings/encryption.json, read
// by LoadEncryptionSettings) or SetKey. ECB with a fixed key is deterministic on purpose: the same
// plain text always gives the same cipher text, which is what lets encrypted preference keys be
// found again. This keeps saved values from casual editing; it is no protection against a
// player who reads the key out of the game's files.
//
// Value texts: a float is the Base64 of its 4 IEEE 754 bytes, an int of its 4 two's-complement
// bytes (both little-endian), a bool of one byte 1 or 0; that text is then encrypted.
//
// Failures throw to the caller: FormatException for text that is not Base64 (or decodes to the
// wrong number of bytes), CryptographicException for data that is not whole cipher blocks, bad
// padding, or no key set. Nothing is logged on those paths.
// Main thread only. Depends on engine_crypto, engine_base and nlohmann_json.
#pragma once

#include "platform/crypto/crypto.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace QUORIX {

class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CryptographicException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SimpleEncryption {
public:
    SimpleEncryption() = delete;

    static constexpr std::size_t KeyLength = 32;

    // Sets the cipher key: exactly 32 ASCII characters. Otherwise logs an error, keeps the
    // previous key and returns false.
    static bool SetKey(std::string cipherKey);
    static bool HasKey();
    // Forgets the key (until the next SetKey or LoadEncryptionSettings).
    static void ClearKey();

    static std::string EncryptString(std::string_view sourceString);
    static std::string DecryptString(std::string_view sourceString);

    static std::string EncryptFloat(float value);
    static std::string EncryptInt(std::int32_t value);
    static std::string EncryptBool(bool value);

    static float DecryptFloat(std::string_view sourceString);
    static std::int32_t DecryptInt(std::string_view sourceString);
    // True for any non-zero first byte.
    static bool DecryptBool(std::string_view sourceString);

private:
    static const engine::crypto::Aes256Ecb& SetupProvider();

    // The cipher key text; empty until configured.
    inline static std::string key;
    // The AES cipher, created on first use after the key is set.
    inline static std::shared_ptr<const engine::crypto::Aes256Ecb> provider;
};

// Where the cipher key lives, relative to the content folder.
constexpr const char* kEncryptionSettingsFile = "settings/encryption.json";

// Reads {"cipherKey": "<32 ASCII characters>"} from "<contentDir>/settings/encryption.json" and
// sets it; the game does this at start-up. A missing or unreadable file, bad JSON, a missing key
// or one of the wrong length logs one warning naming the file and returns false (the previous
// key stays; with none, every encrypted read or write throws CryptographicException).
bool LoadEncryptionSettings(const std::string& contentDir);
// The same checks without setting the key: false with the reason ("/cipherKey is missing", ...)
// in `error`. ParseEncryptionSettings reads the file's text.
bool ReadEncryptionSettings(const std::string& contentDir, std::string& cipherKey, std::string& error);
bool ParseEncryptionSettings(std::string_view text, std::string& cipherKey, std::string& error);
std::string EncryptionSettingsPath(const std::string& contentDir);

}  // namespace QUORIX
