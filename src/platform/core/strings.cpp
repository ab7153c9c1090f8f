/*
 * Loads a JSON table of texts, picks the language to show and looks texts up with fallbacks. Load
 * reads the file and hands the parsed JSON to Parse, which fills the language list and the entries
 * and collects problems instead of stopping at the first bad text. Get and Format both go through
 * Find, so they share its fallback from the wanted language to English to the key itself. TextsOf
 * keeps one table per content folder for the life of the process. The current language is a single
 * process-wide value, separate from the tables, so changing it needs no reload.
 */
#include "platform/core/strings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/json/json_text.h"

namespace engine {
namespace {

std::string g_language = "en";

// An empty variable counts as unset, so LC_ALL="" lets the search go on to LC_MESSAGES.
const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

// Cuts the name at the first '_', '.' or '@' and folds the rest to lower case, so "ES_mx" gives
// "es". Anything but ASCII letters in that part gives "", which callers treat as no language.
std::string LanguageOfLocale(std::string_view locale) {
    std::string_view l = locale.substr(0, locale.find_first_of("_.@"));
    if (l.empty() || l == "C" || l == "POSIX") return "";
    std::string out;
    for (char c : l) {
        // The three comparisons reject what lies below 'A', between 'Z' and 'a', and above 'z'.
        // What remains are letters, for which setting bit 0x20 gives the lower case ('E' 0x45
        // becomes 'e' 0x65).
        if (c < 'A' || (c > 'Z' && c < 'a') || c > 'z') return "";
        out += char(c | 0x20);
    }
    return out;
}

std::string LanguageFromEnvironment(const std::vector<std::string>& available) {
    auto has = [&](const std::string& lang) {
        return !lang.empty() && std::find(available.begin(), available.end(), lang) != available.end();
    };
    const char* locale = Env("LC_ALL");
    if (!locale) locale = Env("LC_MESSAGES");
    if (!locale) locale = Env("LANG");
    std::string fromLocale = locale ? LanguageOfLocale(locale) : "";
    // LANGUAGE counts only when the locale itself names a language, so LANG=C gives "en" whatever
    // the list says. With LANG=es_ES, LANGUAGE="fr:es" and a table of en and es, "fr" is passed
    // over and "es" is returned.
    if (const char* list = Env("LANGUAGE"); list && !fromLocale.empty()) {
        std::string_view l = list;
        // The last entry has no colon, so its end is clamped to the size and the next start is
        // size + 1, which ends the loop. Empty entries, as in "fr::es", become "" and are refused
        // by has().
        for (size_t start = 0; start <= l.size();) {
            size_t end = std::min(l.find(':', start), l.size());
            std::string lang = LanguageOfLocale(l.substr(start, end - start));
            if (has(lang)) return lang;
            start = end + 1;
        }
    }
    return has(fromLocale) ? fromLocale : "en";
}

const StringTable& TextsOf(const std::string& contentDir) {
    // Callers hold references into this map. Inserting into a std::map does not move its other
    // elements, so those references survive the loading of further folders.
    static std::map<std::string, StringTable> tables;
    auto it = tables.find(contentDir);
    if (it != tables.end()) return it->second;
    // The entry is made before the file is read, so a missing or broken file is also remembered:
    // later calls return the same table without reading or logging again.
    StringTable& t = tables[contentDir];
    const std::string path = contentDir + "/text/strings.json";
    // A folder without texts is a normal case. Probing first keeps Load from reporting it as a
    // file that cannot be read.
    std::ifstream probe(path);
    if (!probe) return t;
    std::vector<std::string> problems;
    t.Load(path, problems);
    for (const std::string& p : problems) log::Warning("Texts: " + p);
    return t;
}

const StringTable& TextsOf(World& world) { return TextsOf(world.resources().ContentDir()); }

void SetTextLanguage(std::string language) { g_language = language.empty() ? "en" : std::move(language); }
const std::string& TextLanguage() { return g_language; }

// Starts from an empty table and keeps each text that is well formed, even when the result is
// false. A wrong root or a wrong "strings" value ends the reading; smaller problems are noted and
// passed over.
bool StringTable::Parse(const nlohmann::json& j, const std::string& file, std::vector<std::string>& problems) {
    file_ = file;
    languages_.clear();
    entries_.clear();
    // The caller's list may already hold problems from elsewhere, so success is judged by whether
    // it grew here.
    size_t before = problems.size();
    auto problem = [&](const std::string& what) { problems.push_back(file + ": " + what); };
    if (!j.is_object()) {
        problem("expected an object with \"languages\" and \"strings\"");
        return false;
    }
    if (auto it = j.find("languages"); it != j.end() && it->is_array()) {
        for (const auto& l : *it)
            if (l.is_string() && !l.get<std::string>().empty()) languages_.push_back(l.get<std::string>());
            else problem("/languages: a language is a code like \"es\", not " + l.dump());
    } else {
        problem("/languages: expected the list of language codes");
    }
    if (!HasLanguage("en")) problem("/languages: English (\"en\") is missing; every text falls back to it");
    auto strings = j.find("strings");
    if (strings == j.end() || !strings->is_object()) {
        problem("/strings: expected an object of texts by key");
        return false;
    }
    for (auto it = strings->begin(); it != strings->end(); ++it) {
        if (!it.value().is_object()) {
            problem("/strings/" + it.key() + ": expected an object of texts by language");
            continue;
        }
        // The key is entered before its texts are checked. A key whose texts are all refused still
        // exists for Has, and Find then returns true with the key as the text.
        auto& entry = entries_[it.key()];
        for (auto t = it.value().begin(); t != it.value().end(); ++t) {
            if (!t.value().is_string()) {
                problem("/strings/" + it.key() + "/" + t.key() + ": expected a string");
                continue;
            }
            // A text in an unlisted language is reported but still stored, so Find can return it
            // when asked for that language.
            if (!HasLanguage(t.key()))
                problem("/strings/" + it.key() + "/" + t.key() + ": a language the table does not list");
            entry[t.key()] = t.value().get<std::string>();
        }
    }
    return problems.size() == before;
}

// When the file cannot be opened or is not valid JSON, the table is reset to empty, so texts of an
// earlier load do not linger. Problems found later by Parse leave the readable part in place.
bool StringTable::Load(const std::string& path, std::vector<std::string>& problems) {
    std::ifstream f(path);
    if (!f) {
        problems.push_back(path + ": cannot be read");
        *this = StringTable();
        return false;
    }
    std::stringstream text;
    text << f.rdbuf();
    nlohmann::json j;
    JsonTextError error;
    if (!ParseJsonText(text.str(), j, error)) {
        problems.push_back(error.Text(path));
        *this = StringTable();
        return false;
    }
    return Parse(j, path, problems);
}

bool StringTable::HasLanguage(std::string_view language) const {
    return std::find(languages_.begin(), languages_.end(), language) != languages_.end();
}

// The result tells whether the key exists, not whether a translation was found: falling back to
// English still gives true. `out` is set in every case, so Get can ignore the result.
bool StringTable::Find(std::string_view key, std::string& out, std::string_view language) const {
    auto it = entries_.find(std::string(key));
    if (it == entries_.end()) {
        out = std::string(key);
        return false;
    }
    // The default language is read at each lookup, so a change through SetTextLanguage shows in
    // the next call.
    std::string lang(language.empty() ? std::string_view(g_language) : language);
    auto t = it->second.find(lang);
    if (t == it->second.end()) t = it->second.find("en");
    out = t != it->second.end() ? t->second : std::string(key);
    return true;
}

std::string StringTable::Get(std::string_view key, std::string_view language) const {
    std::string out;
    Find(key, out, language);
    return out;
}

// Builds the result in one pass from left to right. For "Level {n}" with n = "3", the brace at 6
// closes at 8, "3" is appended and reading goes on at 9, giving "Level 3". Inserted values are not
// scanned again, so braces inside a value stay as they are.
std::string StringTable::Format(std::string_view key, const std::vector<std::pair<std::string, std::string>>& values,
                                std::string_view language) const {
    std::string text = Get(key, language), out;
    for (size_t i = 0; i < text.size();) {
        size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        if (close != std::string::npos) {
            std::string name = text.substr(i + 1, close - i - 1);
            auto v = std::find_if(values.begin(), values.end(), [&](const auto& p) { return p.first == name; });
            if (v != values.end()) {
                out += v->second;
                i = close + 1;
                continue;
            }
        }
        // A brace that is unclosed or whose name has no value is copied like any other character,
        // which leaves an unfilled "{name}" visible in the text.
        out += text[i++];
    }
    return out;
}

std::vector<std::string> StringTable::Placeholders(std::string_view text) {
    std::vector<std::string> out;
    // The search resumes just after the opening brace, not after the closing one, so "{a{b}"
    // yields both "a{b" and "b", the same names Format would try.
    for (size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1)) {
        size_t close = text.find('}', i);
        if (close == std::string_view::npos) break;
        out.emplace_back(text.substr(i + 1, close - i - 1));
    }
    // Sorting lets Check compare texts whose word order differs between languages. Repeats are
    // kept, so using "{n}" twice in one language and once in another counts as a difference.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> StringTable::Check() const {
    std::vector<std::string> problems;
    for (const auto& [key, texts] : entries_) {
        auto en = texts.find("en");
        if (en == texts.end()) {
            problems.push_back(file_ + ": /strings/" + key + ": no English text");
            // Without an English text there is nothing to compare placeholders with, so the key's
            // translations are not checked.
            continue;
        }
        for (const std::string& lang : languages_) {
            if (lang == "en") continue;
            auto t = texts.find(lang);
            if (t == texts.end()) {
                problems.push_back(file_ + ": /strings/" + key + ": no \"" + lang + "\" text (English is shown)");
                continue;
            }
            if (Placeholders(t->second) != Placeholders(en->second))
                problems.push_back(file_ + ": /strings/" + key + "/" + lang +
                                   ": the placeholders differ from English (\"" + en->second + "\")");
        }
    }
    return problems;
}

}  // namespace engine
