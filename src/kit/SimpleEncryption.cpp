#include "kit/SimpleEncryption.h"

#include "platform/base/log.h"

#include <nlohmann/json.hpp>

#include <array>
#include <bit>
#include <fstream>
#include <sstream>

namespace QUORIX {
namespace crypto = engine::crypto;

namespace {

std::string CheckKey(std::string_view cipherKey) {
    if (cipherKey.size() != SimpleEncryption::KeyLength) {
        return "the cipher key must be 32 ASCII characters, not " + std::to_string(cipherKey.size());
    }
    for (char c : cipherKey) {
        if (static_cast<unsigned char>(c) > 0x7F || c == '\0') return "the cipher key must be ASCII characters only";
    }
    return {};
}

std::string Encrypt(const crypto::Aes256Ecb& aes, std::string_view text) {
    auto r = aes.Encrypt(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!r) throw CryptographicException("SimpleEncryption: " + r.error);
    return crypto::EncodeBase64(r.value);
}

crypto::Bytes DecodeValueBytes(std::string_view valueText, std::size_t minimum, std::size_t maximum,
                               const char* what) {
    auto bytes = crypto::DecodeBase64(valueText);
    if (!bytes) throw FormatException("SimpleEncryption: the decrypted " + std::string(what) + " is " + bytes.error);
    if (bytes.value.size() < minimum || bytes.value.size() > maximum) {
        throw FormatException("SimpleEncryption: the decrypted " + std::string(what) + " has " +
                              std::to_string(bytes.value.size()) + " bytes, expected " + std::to_string(minimum) +
                              (minimum == maximum ? "" : " or more"));
    }
    return std::move(bytes.value);
}

std::string FourBytesText(std::uint32_t bits) {
    std::array<std::uint8_t, 4> le{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    return crypto::EncodeBase64(le);
}

std::uint32_t FourBytesValue(const crypto::Bytes& b) {
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

}  // namespace

bool SimpleEncryption::SetKey(std::string cipherKey) {
    std::string why = CheckKey(cipherKey);
    if (!why.empty()) {
        engine::log::Error("SimpleEncryption: " + why + "; the key is not changed");
        return false;
    }
    key = std::move(cipherKey);
    provider.reset();
    return true;
}

bool SimpleEncryption::HasKey() { return !key.empty(); }

void SimpleEncryption::ClearKey() {
    key.clear();
    provider.reset();
}

const crypto::Aes256Ecb& SimpleEncryption::SetupProvider() {
    if (!provider) {
        if (key.empty()) {
            throw CryptographicException("SimpleEncryption: no cipher key is set (see " +
                                         std::string(kEncryptionSettingsFile) + ")");
        }
        auto made = crypto::Aes256Ecb::Create(
            crypto::ByteView(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
        if (!made) throw CryptographicException("SimpleEncryption: " + made.error);
        provider = std::move(made.value);
    }
    return *provider;
}

std::string SimpleEncryption::EncryptString(std::string_view sourceString) {
    return Encrypt(SetupProvider(), sourceString);
}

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

bool SimpleEncryption::DecryptBool(std::string_view sourceString) {
    auto bytes = DecodeValueBytes(DecryptString(sourceString), 1, SIZE_MAX, "boolean");
    return bytes[0] != 0;
}

bool LoadEncryptionSettings(const std::string& contentDir) {
    const std::string path = (contentDir.empty() ? std::string() : contentDir + "/") + kEncryptionSettingsFile;
    auto fail = [&](const std::string& why) {
        engine::log::Warning("Encryption settings " + path + ": " + why +
                             "; encrypted preferences are refused until a key is set");
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot open the file");
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) return fail("cannot read the file");
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded()) return fail("not valid JSON");
    if (!j.is_object()) return fail("expected a JSON object");
    auto it = j.find("cipherKey");
    if (it == j.end()) return fail("/cipherKey is missing");
    if (!it->is_string()) return fail("/cipherKey must be a string");
    std::string why = CheckKey(it->get_ref<const std::string&>());
    if (!why.empty()) return fail("/cipherKey: " + why);
    return SimpleEncryption::SetKey(it->get<std::string>());
}

}  // namespace QUORIX
