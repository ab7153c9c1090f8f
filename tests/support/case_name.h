// Names for the cases of parameterised suites: GoogleTest accepts only letters, digits and '_',
// and a case without a name generator is listed only by its position. CaseName joins the parts
// that tell a case apart into a name that is stable from run to run:
//   CaseName("volume", -0.5f, "pitch", 2)  ->  "volume_minus0_5_pitch_2"
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace havoc_test {

namespace case_name_detail {

inline bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

inline void Separate(std::string& out) {
    if (!out.empty() && out.back() != '_') out += '_';
}

// Letters and digits stay; a '-' that starts a number reads "minus", '+' "plus", '#' "sharp", and
// a '.' or '-' that ends the text "dot" or "dash", a ' ' that starts or ends it "space"; other
// punctuation becomes one '_'.
inline void AppendWord(std::string& out, std::string_view text) {
    if (text.empty()) {
        out += "empty";
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool last = i + 1 == text.size();
        if (IsAlnum(c)) {
            out += c;
        } else if (c == '-' && (i == 0 || !IsAlnum(text[i - 1]))) {
            Separate(out);
            out += "minus";
        } else if (c == '+' || c == '#') {
            Separate(out);
            out += c == '+' ? "plus" : "sharp";
        } else if ((last && (c == '.' || c == '-')) || (c == ' ' && (last || i == 0))) {
            Separate(out);
            out += c == '.' ? "dot" : c == ' ' ? "space" : "dash";
        } else {
            Separate(out);
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
}

template <typename T>
void AppendPart(std::string& out, const T& part) {
    Separate(out);
    if constexpr (std::is_same_v<T, bool>) {
        out += part ? "true" : "false";
    } else if constexpr (std::is_arithmetic_v<T>) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(part));
        AppendWord(out, buf);
    } else {
        AppendWord(out, std::string_view(part));
    }
}

}  // namespace case_name_detail

template <typename... Parts>
std::string CaseName(const Parts&... parts) {
    std::string out;
    (case_name_detail::AppendPart(out, parts), ...);
    return out.empty() ? "empty" : out;
}

}  // namespace havoc_test
