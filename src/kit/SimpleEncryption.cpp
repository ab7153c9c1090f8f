/*
 * Encrypts text, floats, integers and bools to Base64 text with AES-256 in ECB mode, and decrypts
 * them again, under one key shared by the whole class. Numbers and bools pass through Base64
 * twice: their bytes become Base64 text, and that text is then encrypted like any other string.
 * The cipher object is built from the key on first use and dropped whenever the key changes. A key
 * has to be set, directly or from the JSON settings file, before any value is converted; without
 * one the conversions throw, while the settings functions report failure by returning false.
 */
#include "kit/SimpleEncryption.h"

#include "platform/base/log.h"
#include "platform/json/json_text.h"

#include <nlohmann/json.hpp>

#include <array>
#include <bit>
#include <fstream>
#include <sstream>

namespace QUORIX {
namespace crypto = engine::crypto;

namespace {

// Returns an empty string for a usable key, otherwise the reason. The length is counted in bytes,
// so a key of 32 characters with one two-byte UTF-8 letter is refused as 33.
std::string CheckKey(std::string_view cipherKey) {
    if (cipherKey.size() != SimpleEncryption::KeyLength) {
        return "the cipher key must be 32 ASCII characters, not " + std::to_string(cipherKey.size());
    }
    for (char c : cipherKey) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass the comparison
        // without the cast.
        if (static_cast<unsigned char>(c) > 0x7F || c == '\0') return "the cipher key must be ASCII characters only";
    }
    return {};
}

// ECB takes no initialisation vector, so equal text under an equal key gives equal output. A mode
// with a random one would leave PreferencesUtility unable to find entries by their encrypted key.
std::string Encrypt(const crypto::Aes256Ecb& aes, std::string_view text) {
    auto r = aes.Encrypt(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!r) throw CryptographicException("SimpleEncryption: " + r.error);
    return crypto::EncodeBase64(r.value);
}

// Undoes the inner Base64 layer. The length check is what lets callers index the result without
// checking again.
crypto::Bytes DecodeValueBytes(std::string_view valueText, std::size_t minimum, std::size_t maximum, const char* what) {
    auto bytes = crypto::DecodeBase64(valueText);
    if (!bytes) throw FormatException("SimpleEncryption: the decrypted " + std::string(what) + " is " + bytes.error);
    if (bytes.value.size() < minimum || bytes.value.size() > maximum) {
        throw FormatException("SimpleEncryption: the decrypted " + std::string(what) + " has " +
                              std::to_string(bytes.value.size()) + " bytes, expected " + std::to_string(minimum) +
                              (minimum == maximum ? "" : " or more"));
    }
    // The move is needed because a member of a local is not moved implicitly on return.
    return std::move(bytes.value);
}

// Shifting fixes the order as lowest byte first on any machine. 1.0f has the bits 0x3F800000, so
// the bytes are 00 00 80 3F and the text is "AACAPw==".
std::string FourBytesText(std::uint32_t bits) {
    std::array<std::uint8_t, 4> le{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    return crypto::EncodeBase64(le);
}

// Needs at least four bytes. Each byte is widened to unsigned before the shift, since a promoted
// int would overflow for a top byte of 0x80 or more.
std::uint32_t FourBytesValue(const crypto::Bytes& b) {
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

}  // namespace

// A refused key leaves the previous key and its cipher in use.
bool SimpleEncryption::SetKey(std::string cipherKey) {
    std::string why = CheckKey(cipherKey);
    if (!why.empty()) {
        engine::log::Error("SimpleEncryption: " + why + "; the key is not changed");
        return false;
    }
    key = std::move(cipherKey);
    // Without this, SetupProvider would go on returning the cipher made from the old key.
    provider.reset();
    return true;
}

bool SimpleEncryption::HasKey() { return !key.empty(); }

void SimpleEncryption::ClearKey() {
    key.clear();
    provider.reset();
}

// The reference lasts only until SetKey or ClearKey resets the provider, so fetch it for each
// operation and don't keep it.
const crypto::Aes256Ecb& SimpleEncryption::SetupProvider() {
    if (!provider) {
        if (key.empty()) {
            throw CryptographicException("SimpleEncryption: no cipher key is set (see " +
                                         std::string(kEncryptionSettingsFile) + ")");
        }
        // The key's characters serve directly as the 32 bytes of the AES-256 key, hence the exact
        // length CheckKey demands.
        auto made =
            crypto::Aes256Ecb::Create(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
        if (!made) throw CryptographicException("SimpleEncryption: " + made.error);
        provider = std::move(made.value);
    }
    return *provider;
}

std::string SimpleEncryption::EncryptString(std::string_view sourceString) {
    return Encrypt(SetupProvider(), sourceString);
}

// The provider comes first, so a missing key is reported before malformed text. Bad Base64 throws
// FormatException; a failed decryption throws CryptographicException.
std::string SimpleEncryption::DecryptString(std::string_view sourceString) {
    const crypto::Aes256Ecb& aes = SetupProvider();
    auto cipher = crypto::DecodeBase64(sourceString);
    if (!cipher) throw FormatException("SimpleEncryption: the encrypted text is " + cipher.error);
    auto plain = aes.Decrypt(cipher.value);
    if (!plain) throw CryptographicException("SimpleEncryption: " + plain.error);
    return crypto::ToText(plain.value);
}

std::string SimpleEncryption::EncryptFloat(float value) {
    return EncryptString(FourBytesText(std::bit_cast<std::uint32_t>(value)));
}

// The bits are kept as they are: -1 becomes FF FF FF FF, or "/////w==" before encryption.
std::string SimpleEncryption::EncryptInt(std::int32_t value) {
    return EncryptString(FourBytesText(static_cast<std::uint32_t>(value)));
}

std::string SimpleEncryption::EncryptBool(bool value) {
    std::array<std::uint8_t, 1> byte{static_cast<std::uint8_t>(value ? 1 : 0)};
    return EncryptString(crypto::EncodeBase64(byte));
}

float SimpleEncryption::DecryptFloat(std::string_view sourceString) {
    auto bytes = DecodeValueBytes(DecryptString(sourceString), 4, 4, "float");
    return std::bit_cast<float>(FourBytesValue(bytes));
}

std::int32_t SimpleEncryption::DecryptInt(std::string_view sourceString) {
    auto bytes = DecodeValueBytes(DecryptString(sourceString), 4, 4, "integer");
    return static_cast<std::int32_t>(FourBytesValue(bytes));
}

// Accepts one byte or more and looks at the first alone; any non-zero value there is true.
bool SimpleEncryption::DecryptBool(std::string_view sourceString) {
    auto bytes = DecodeValueBytes(DecryptString(sourceString), 1, SIZE_MAX, "boolean");
    return bytes[0] != 0;
}

// An empty directory gives the bare file name, because a leading "/" would point at the root.
std::string EncryptionSettingsPath(const std::string& contentDir) {
    return (contentDir.empty() ? std::string() : contentDir + "/") + kEncryptionSettingsFile;
}

// `error` must be empty on entry, as the result is read from it at the end. `cipherKey` is written
// only on success.
bool ParseEncryptionSettings(std::string_view text, std::string& cipherKey, std::string& error) {
    nlohmann::json j;
    engine::JsonTextError fault;
    if (!engine::ParseJsonText(text, j, fault)) {
        error = "not valid JSON: " + fault.pointer + ": " + fault.message;
        return false;
    }
    if (!j.is_object()) {
        error = "expected a JSON object";
        return false;
    }
    auto it = j.find("cipherKey");
    if (it == j.end()) error = "/cipherKey is missing";
    else if (!it->is_string()) error = "/cipherKey must be a string";
    else if (std::string why = CheckKey(it->get_ref<const std::string&>()); !why.empty()) error = "/cipherKey: " + why;
    else cipherKey = it->get<std::string>();
    return error.empty();
}

bool ReadEncryptionSettings(const std::string& contentDir, std::string& cipherKey, std::string& error) {
    error.clear();
    std::ifstream in(EncryptionSettingsPath(contentDir), std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // bad() reports real read errors; an empty file gets past it and is left to the JSON parser.
    if (in.bad()) {
        error = "cannot read the file";
        return false;
    }
    return ParseEncryptionSettings(text.str(), cipherKey, error);
}

// Failure is logged and returned, not thrown, and any key set earlier stays in place.
bool LoadEncryptionSettings(const std::string& contentDir) {
    std::string cipherKey, why;
    if (!ReadEncryptionSettings(contentDir, cipherKey, why)) {
        engine::log::Warning("Encryption settings " + EncryptionSettingsPath(contentDir) + ": " + why +
                             "; encrypted preferences are refused until a key is set");
        return false;
    }
    return SimpleEncryption::SetKey(cipherKey);
}

}  // namespace QUORIX
