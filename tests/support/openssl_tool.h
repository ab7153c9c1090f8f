// The openssl command-line tool as a reference for the cipher tests: its output is what ours must
// match. Inputs reach the shell only as octal escapes and keys only as hex digits, so no text of a
// test is ever interpreted by the shell.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace havoc_test {

// Runs a fixed command line and returns its output without the final line break; empty when the
// command fails or the tool is not there.
inline std::string RunOpenSsl(const std::string& commandLine) {
    FILE* p = popen(commandLine.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0) return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline bool HaveOpenSslTool() { return !RunOpenSsl("openssl version 2>/dev/null").empty(); }

// Calls f with every byte of text (a string, a C string) or of a container of bytes.
template <class Bytes, class F>
void ForEachByte(const Bytes& bytes, F f) {
    if constexpr (std::is_convertible_v<const Bytes&, std::string_view>) {
        for (char b : std::string_view(bytes)) f(static_cast<unsigned char>(b));
    } else {
        for (auto b : bytes) f(static_cast<unsigned char>(b));
    }
}

// The bytes as printf octal escapes, so the shell sees only digits and backslashes.
template <class Bytes>
std::string OctalEscapes(const Bytes& bytes) {
    std::string out;
    ForEachByte(bytes, [&](unsigned char c) {
        out += '\\';
        out += static_cast<char>('0' + (c >> 6));
        out += static_cast<char>('0' + ((c >> 3) & 7));
        out += static_cast<char>('0' + (c & 7));
    });
    return out;
}

template <class Bytes>
std::string HexDigits(const Bytes& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    ForEachByte(bytes, [&](unsigned char c) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    });
    return out;
}

// Base64 of AES-256-ECB/PKCS#7 of `plain` under the 32-byte `key` (text or bytes), computed by the tool.
template <class Key, class Plain>
std::string OpenSslEncrypt(const Key& key, const Plain& plain) {
    return RunOpenSsl("printf '" + OctalEscapes(plain) + "' | openssl enc -aes-256-ecb -K " + HexDigits(key) +
                      " -nosalt -base64 -A 2>/dev/null");
}

}  // namespace havoc_test
