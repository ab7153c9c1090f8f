// Runs the openssl command-line tool to get reference cipher texts for the tests.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kit_test {

inline std::string RunCommand(const std::string& commandLine) {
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

inline bool HaveOpenSslTool() { return !RunCommand("openssl version 2>/dev/null").empty(); }

// Base64 of AES-256-ECB/PKCS#7 of `plain` under the ASCII key `key`, computed by the tool. The
// input reaches the shell only as octal escapes and the key only as hex digits, so no text of
// the test is ever interpreted by the shell.
inline std::string OpenSslEncrypt(std::string_view key, std::string_view plain) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string keyHex, escaped;
    for (unsigned char c : key) {
        keyHex += kHex[c >> 4];
        keyHex += kHex[c & 15];
    }
    for (unsigned char c : plain) {
        escaped += '\\';
        escaped += static_cast<char>('0' + (c >> 6));
        escaped += static_cast<char>('0' + ((c >> 3) & 7));
        escaped += static_cast<char>('0' + (c & 7));
    }
    return RunCommand("printf '" + escaped + "' | openssl enc -aes-256-ecb -K " + keyHex +
                      " -nosalt -base64 -A 2>/dev/null");
}

}  // namespace kit_test
