// The string table: the language the environment asks for, lookups with their fallbacks,
// placeholders, the translators' checks, and content naming texts by key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "platform/core/test_components.h"
#include "platform/core/strings.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// Sets the locale variables for the test's lifetime (null: unset), restoring them after.
class Locale {
public:
    Locale(std::initializer_list<std::pair<const char*, const char*>> values) {
        // All four variables are saved and cleared before any is set, so the locale of the machine
        // running the test can't leak into a case that names only some of them.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            // Copied into a string, because the pointer from getenv may no longer hold after the
            // variable is changed. An empty optional records that it was not set at all.
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
            ::unsetenv(name);
        }
        for (auto& [name, value] : values)
            if (value) ::setenv(name, value, 1);
    }
    ~Locale() {
        for (auto& [name, value] : saved_) {
            // A variable that was absent is removed again rather than set to an empty text, which
            // would be a different environment.
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

struct EnvCase {
    const char* name;
    // In the order the Locale initialiser passes them; null leaves that variable unset.
    const char *language, *lcAll, *lcMessages, *lang;
    const char* expected;
};
void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.name; }

class LanguageFromLocale : public ::testing::TestWithParam<EnvCase> {};

TEST_P(LanguageFromLocale, PicksTheLanguageTheGameHas) {
    const EnvCase& c = GetParam();
    Locale env{{"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
    // The game offers English and Spanish here, so any other language has to end in a fallback.
    EXPECT_EQ(LanguageFromEnvironment({"en", "es"}), c.expected);
}

// The rows fix the precedence: LC_ALL beats LC_MESSAGES, which beats LANG. LANGUAGE is a list
// tried in order before them: with "fr:es:en" the game has no fr, so es wins even though LANG says
// de_DE. A locale of C switches that list off, so LANGUAGE "es" still gives "en". Region, encoding
// and letter case don't matter: es_MX, es_ES.UTF-8 and ES_es all give "es".
INSTANTIATE_TEST_SUITE_P(
    Env, LanguageFromLocale,
    ::testing::Values(EnvCase{"NothingSetIsEnglish", nullptr, nullptr, nullptr, nullptr, "en"},
                      EnvCase{"LangEsES", nullptr, nullptr, nullptr, "es_ES.UTF-8", "es"},
                      EnvCase{"LangEsMexico", nullptr, nullptr, nullptr, "es_MX", "es"},
                      EnvCase{"LangWithoutTextsIsEnglish", nullptr, nullptr, nullptr, "fr_FR.UTF-8", "en"},
                      EnvCase{"LcMessagesOverLang", nullptr, nullptr, "es_ES.UTF-8", "en_GB.UTF-8", "es"},
                      EnvCase{"LcAllOverLcMessages", nullptr, "en_US.UTF-8", "es_ES.UTF-8", "es_ES.UTF-8", "en"},
                      EnvCase{"LanguageListFirstOneTheGameHas", "fr:es:en", nullptr, nullptr, "de_DE.UTF-8", "es"},
                      EnvCase{"CLocaleIgnoresTheLanguageList", "es", "C", nullptr, nullptr, "en"},
                      EnvCase{"PosixIsEnglish", nullptr, nullptr, nullptr, "POSIX", "en"},
                      EnvCase{"UpperCaseCode", nullptr, nullptr, nullptr, "ES_es", "es"}),
    [](const ::testing::TestParamInfo<EnvCase>& i) { return std::string(i.param.name); });

// Builds a table from text in memory. The text must be well-formed JSON, as json::parse throws
// otherwise. Problems found in its content are dropped unless the caller passes a list, which is
// then overwritten.
StringTable Table(const char* text, std::vector<std::string>* problems = nullptr) {
    StringTable t;
    std::vector<std::string> p;
    t.Parse(nlohmann::json::parse(text), "strings.json", p);
    if (problems) *problems = p;
    return t;
}

// "only.en" has no Spanish on purpose, to exercise the fallback to English.
const char* kTable = R"({"languages": ["en", "es"], "strings": {
    "go": {"en": "GO", "es": "¡VAMOS!"},
    "level": {"en": "Level {n}", "es": "Nivel {n}"},
    "only.en": {"en": "English only"}}})";

TEST(StringTable, LooksUpInTheLanguageAndFallsBackToEnglishThenTheKey) {
    StringTable t = Table(kTable);
    EXPECT_EQ(t.Get("go", "es"), "¡VAMOS!");
    EXPECT_EQ(t.Get("go", "en"), "GO");
    EXPECT_EQ(t.Get("only.en", "es"), "English only");
    // A language the table doesn't list falls back to English as well.
    EXPECT_EQ(t.Get("go", "fr"), "GO");
    std::string out;
    // Find reports the miss through its result but still fills out with the key, so the caller has
    // something to show.
    EXPECT_FALSE(t.Find("no.such.key", out, "es"));
    EXPECT_EQ(out, "no.such.key");
    SetTextLanguage("es");
    EXPECT_EQ(t.Get("go"), "¡VAMOS!") << "the process's language by default";
    // The language is shared by the whole process, so it is put back for the tests that follow.
    SetTextLanguage("en");
}

TEST(StringTable, FormatFillsPlaceholdersAndLeavesUnknownOnes) {
    StringTable t = Table(kTable);
    EXPECT_EQ(t.Format("level", {{"n", "12"}}, "es"), "Nivel 12");
    // Only a matching name is filled in: the argument is m and the text has {n}, so the braces
    // stay in the result.
    EXPECT_EQ(t.Format("level", {{"m", "12"}}, "en"), "Level {n}");
    // The names come back sorted with repeats kept. Two texts that merely order their placeholders
    // differently thus give equal lists, while a dropped repeat shows.
    EXPECT_EQ(StringTable::Placeholders("{b} and {a} {b}"), (std::vector<std::string>{"a", "b", "b"}));
}

TEST(StringTable, CheckNamesMissingTranslationsAndDifferentPlaceholders) {
    StringTable t = Table(R"({"languages": ["en", "es"], "strings": {
        "fine": {"en": "Fine", "es": "Bien"},
        "untranslated": {"en": "Hello"},
        "wrong": {"en": "Level {n}", "es": "Nivel {nivel}"},
        "noenglish": {"es": "Hola"}}})");
    // The table parses, as each row has the right shape; Check compares the languages with each
    // other. Three of the four rows are at fault, and "wrong" is one because {n} became {nivel}.
    std::vector<std::string> p = t.Check();
    std::string all;
    // Joined into one text, so the searches don't depend on the order of the problems and a
    // failure prints them all.
    for (auto& s : p) all += s + "\n";
    EXPECT_EQ(p.size(), 3u) << all;
    EXPECT_NE(all.find("/strings/untranslated: no \"es\" text"), std::string::npos) << all;
    EXPECT_NE(all.find("/strings/wrong/es: the placeholders differ"), std::string::npos) << all;
    EXPECT_NE(all.find("/strings/noenglish: no English text"), std::string::npos) << all;
}

TEST(StringTable, ParseReportsBadShapesAndKeepsTheRest) {
    std::vector<std::string> p;
    // Four separate faults: no "en" among the languages, a text in the unlisted "de", a number in
    // place of an object, and a number in place of a text. All are reported in one pass.
    StringTable t =
        Table(R"({"languages": ["es"], "strings": {"a": {"es": "A", "de": "A"}, "b": 3, "c": {"es": 4}}})", &p);
    std::string all;
    for (auto& s : p) all += s + "\n";
    EXPECT_NE(all.find("English (\"en\") is missing"), std::string::npos) << all;
    EXPECT_NE(all.find("/strings/a/de: a language the table does not list"), std::string::npos) << all;
    EXPECT_NE(all.find("/strings/b: expected an object"), std::string::npos) << all;
    EXPECT_NE(all.find("/strings/c/es: expected a string"), std::string::npos) << all;
    // The Spanish text survives although its neighbour "de" was rejected.
    EXPECT_EQ(t.Get("a", "es"), "A");
}

// A table file that is no table (broken, out of range, nested past the reader's limit, missing)
// is refused with the file and where it went wrong, and leaves an empty table, never a crash.
TEST(StringTable, LoadRefusesFilesThatAreNoTable) {
    // The brackets balance, so the depth of 200 is what gets this file refused.
    std::string deep =
        R"({"languages": ["en"], "strings": {"a": )" + std::string(200, '[') + std::string(200, ']') + "}}";
    struct Bad {
        const char* what;
        std::string text;  // empty: no file
        const char* says;
    };
    for (const Bad& c : {Bad{"broken", R"({"languages": ["en"], "strings": {)", "strings.json: /"},
                         Bad{"out of range", R"({"languages": ["en"], "strings": {"a": {"en": 1e999}}})", "1e999"},
                         Bad{"nested too deep", deep, "deeper than"}, Bad{"missing", "", "cannot be read"}}) {
        havoc_test::TempDir dir;
        if (!c.text.empty()) dir.Write("strings.json", c.text);
        // A new table each round, so Empty() below speaks for this load alone.
        StringTable t;
        std::vector<std::string> p;
        EXPECT_FALSE(t.Load(dir.str() + "/strings.json", p)) << c.what;
        // Exactly one problem: the file is given up at its first fault, unlike the faults of
        // content that Parse collects.
        ASSERT_EQ(p.size(), 1u) << c.what;
        EXPECT_NE(p[0].find(c.says), std::string::npos) << c.what << ": " << p[0];
        EXPECT_TRUE(t.Empty()) << c.what;
    }
}

// Content names a text by key in any string field; the scene is built in the process's language.
TEST(StringTable, ContentNamesTextsByKey) {
    // There is no fixture here to register Recorder, which the scenes need.
    core_test::RegisterTestTypes();
    havoc_test::TempDir dir;
    dir.Write("text/strings.json", kTable);
    const char* scene = R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": {"key": "go"}}]}]})";
    for (const char* lang : {"es", "en"}) {
        // Must come before the scene is loaded: the key is replaced by its text while the field is
        // read, so label holds plain text afterwards.
        SetTextLanguage(lang);
        havoc_test::TestWorld w{dir.str()};
        ASSERT_TRUE(w.LoadText(scene)) << w->LastLoadErrors()[0];
        EXPECT_EQ(w->Find("A")->GetComponent<core_test::Recorder>()->label,
                  std::string(lang) == "es" ? "¡VAMOS!" : "GO");
    }
    havoc_test::TestWorld w{dir.str()};
    // Content is stricter than a lookup in code: an unknown key fails the load instead of showing
    // the key itself.
    EXPECT_FALSE(
        w.LoadText(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": {"key": "nope"}}]}]})"));
    ASSERT_FALSE(w->LastLoadErrors().empty());
    EXPECT_NE(w->LastLoadErrors()[0].find("no text \"nope\" in text/strings.json"), std::string::npos)
        << w->LastLoadErrors()[0];
    EXPECT_FALSE(
        w.LoadText(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "label": {"text": "go"}}]}]})"));
    // Index 0 is already the new error, so a load doesn't add to the errors of the one before.
    EXPECT_NE(w->LastLoadErrors()[0].find("expected a string or {\"key\""), std::string::npos)
        << w->LastLoadErrors()[0];
    // Leaves the process in English for later tests.
    SetTextLanguage("en");
}

}  // namespace
