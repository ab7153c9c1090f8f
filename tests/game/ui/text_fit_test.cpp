// The shipped UI in Spanish: every label, laid out as the UI draws it, fits its rectangle wherever
// the English text does, and shows the table's text, not a key (every panel switched on, a few
// phone shapes); and the string table is complete and drawable with the game's font.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/ui/hud_fixture.h"
#include "platform/core/strings.h"
#include "platform/font/font.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_system.h"
#include "ui/UIManager.h"

using namespace engine;

namespace {

struct Shape {
    int width, height;
};
void PrintTo(const Shape& c, std::ostream* os) { *os << c.width << "x" << c.height; }

struct Fit {
    std::string text;
    bool fits = true;
};

class TextFit : public hud_test::Fixture, public ::testing::WithParamInterface<Shape> {
protected:
    void TearDown() override { SetTextLanguage("en"); }

    // Every label's text and whether it fits its rectangle, by path, with the scene built in
    // `language` and every panel switched on.
    std::map<std::string, Fit> Measure(const std::string& language) {
        SetTextLanguage(language);
        std::map<std::string, Fit> out;
        if (!world().LoadSceneNow(0)) {
            ADD_FAILURE() << "the game scene did not load";
            return out;
        }
        std::vector<Text*> labels = world().FindObjectsOfType<Text>(true);
        for (Text* t : labels)
            for (Transform* p = &t->transform(); p; p = p->parent()) p->gameObject().SetActive(true);
        UiSystem& ui = world().Service<UiSystem>();
        UiLayout layout = ComputeUiLayout(world(), float(GetParam().width), float(GetParam().height));
        for (Text* t : labels) {
            const UiElement* e = layout.Find(&t->gameObject());
            Font* font = ui.GetFont(t->bold);
            if (!e || !font || t->text.empty() || e->localRect.width <= 0) continue;
            float scale = e->screenRect.width / e->localRect.width;
            const TextBlock& block = t->BlockFor(font, e->screenRect.width, e->screenRect.height, scale);
            out[t->gameObject().Path()] = {block.text, block.layout.size.x <= e->screenRect.width + 1 &&
                                                           block.layout.size.y <= e->screenRect.height + 1};
        }
        return out;
    }
};

class TextFitLanguage : public hud_test::Fixture {
protected:
    void TearDown() override { SetTextLanguage("en"); }
};

// Until the screens' own layout checks run in every language: the Spanish texts fit wherever
// the English ones do, and no label shows a key instead of its text.
TEST_P(TextFit, SpanishTextsFitWhereTheEnglishOnesDo) {
    std::map<std::string, Fit> en = Measure("en"), es = Measure("es");
    ASSERT_GT(en.size(), 10u);
    EXPECT_EQ(en.size(), es.size());
    const StringTable& table = TextsOf(world());
    int translated = 0;
    for (const auto& [path, fit] : en) {
        auto it = es.find(path);
        ASSERT_NE(it, es.end()) << path;
        EXPECT_FALSE(table.Has(it->second.text)) << path << " shows the key " << it->second.text;
        if (it->second.text != fit.text) ++translated;
        if (fit.fits) {
            EXPECT_TRUE(it->second.fits) << path << ": \"" << it->second.text << "\" overflows its box (\"" << fit.text
                                         << "\" fits)";
        }
    }
    EXPECT_GT(translated, 10) << "the labels speak Spanish";
}

INSTANTIATE_TEST_SUITE_P(Phones, TextFit, ::testing::Values(Shape{540, 960}, Shape{1080, 2340}, Shape{1536, 2048}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                             return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

TEST_F(TextFitLanguage, TheHudNamesTheLevelInTheLanguage) {
    for (const char* lang : {"es", "en"}) {
        SetTextLanguage(lang);
        ASSERT_TRUE(world().LoadSceneNow(0));
        world().Step(1.0f / 90);
        UIManager* ui = UIManager::Instance();
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(ui->levelCounter.Get(), nullptr);
        EXPECT_EQ(ui->levelCounter->text, std::string(lang) == "es" ? "Nivel 1" : "Level 1");
    }
    SetTextLanguage("en");
}

// The table itself: both languages for every key, the same placeholders, and only letters the
// game's font draws.
TEST(StringTableContent, EveryTextIsTranslatedAndDrawable) {
    const StringTable& table = TextsOf(havoc_test::ContentDir());
    ASSERT_FALSE(table.Empty()) << "content/text/strings.json is missing";
    EXPECT_TRUE(table.HasLanguage("en"));
    EXPECT_TRUE(table.HasLanguage("es"));
    std::string problems;
    for (const std::string& p : table.Check()) problems += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << problems;
    for (bool bold : {false, true}) {
        Font font;
        ASSERT_TRUE(font.Load(DefaultFontPaths(bold))) << font.Error();
        for (const auto& [key, texts] : table.Entries())
            for (const auto& [lang, text] : texts) {
                std::string missing;
                EXPECT_TRUE(font.CanDraw(text, &missing)) << key << " (" << lang << "): " << missing;
            }
    }
}

}  // namespace
