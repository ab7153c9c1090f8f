// The game's texts in the player's language. One table (content/text/strings.json) holds every
// text a player reads, by key, in English and in each translation:
//
//     {"languages": ["en", "es"],
//      "strings": {"main.start": {"en": "TAP TO START", "es": "TOCA PARA EMPEZAR"},
//                  "hud.level":  {"en": "Level {n}",    "es": "Nivel {n}"}}}
//
// Content names a text by key wherever a string field is read: {"key": "main.start"} instead of
// the string (resolved when the scene is built, in the language of the process). Code asks the
// table with Get / Format. "{name}" in a text is a placeholder that Format fills.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// The language part of a locale name: "es_ES.UTF-8" and "es" give "es"; "C", "POSIX" and ""
// give "".
std::string LanguageOfLocale(std::string_view locale);
// The language the environment asks for, of those in `available`: the locale of messages is
// LC_ALL, else LC_MESSAGES, else LANG (the first one set); unless it is C or POSIX, the entries
// of LANGUAGE (a colon-separated list of preferences) come first. "en" when none is available.
std::string LanguageFromEnvironment(const std::vector<std::string>& available);

// The language scenes are built in and the table's Get uses by default ("en" until set).
void SetTextLanguage(std::string language);
const std::string& TextLanguage();

class StringTable;
class World;
// The table of a content folder (its text/strings.json), read on first use and kept; problems
// with it are logged once. A folder without the file has an empty table.
const StringTable& TextsOf(const std::string& contentDir);
// The table of the world's content.
const StringTable& TextsOf(World& world);

class StringTable {
public:
    // Reads a table (the format above); false with every problem in `problems` ("file: what").
    // What could be read is kept.
    bool Parse(const nlohmann::json& j, const std::string& file, std::vector<std::string>& problems);
    bool Load(const std::string& path, std::vector<std::string>& problems);

    const std::vector<std::string>& Languages() const { return languages_; }
    bool HasLanguage(std::string_view language) const;
    bool Has(std::string_view key) const { return entries_.find(std::string(key)) != entries_.end(); }
    bool Empty() const { return entries_.empty(); }
    // key -> language -> text.
    const std::map<std::string, std::map<std::string, std::string>>& Entries() const { return entries_; }

    // The key's text in `language` (TextLanguage() when empty); the English text when the
    // language has none; the key itself when the table has no such key (false from Find).
    std::string Get(std::string_view key, std::string_view language = {}) const;
    bool Find(std::string_view key, std::string& out, std::string_view language = {}) const;
    // Get, with each "{name}" replaced by its value.
    std::string Format(std::string_view key, const std::vector<std::pair<std::string, std::string>>& values,
                       std::string_view language = {}) const;
    // The "{name}" placeholders of a text, sorted.
    static std::vector<std::string> Placeholders(std::string_view text);

    // Problems a translator can fix: a key without English or without a translation, a
    // translation whose placeholders differ from the English ones.
    std::vector<std::string> Check() const;

private:
    std::string file_;
    std::vector<std::string> languages_;
    std::map<std::string, std::map<std::string, std::string>> entries_;
};

}  // namespace engine
