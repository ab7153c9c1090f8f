// Confetti over a panel: shown with the panel, its pieces burst up from the bottom edge, tumble
// down and are gone; the same every time, and off the game's shared random stream.
#include "platform/core/random.h"
#include "platform/ui/ui_test_support.h"

using namespace engine;

namespace {

class ConfettiTest : public ui_test::UiFixture {
protected:
    void Build() {
        std::string pieces;
        for (int i = 0; i < 12; ++i)
            pieces += std::string(i ? ", " : "") + R"({"name": "P)" + std::to_string(i) +
                      R"(", "active": false, "components": [
                {"type": "RectTransform", "sizeDelta": [20, 30]}, {"type": "Image", "color": [1, 0, 0, 1]}]})";
        ASSERT_TRUE(world.LoadText(R"({"objects": [{"name": "Canvas", "components": [
            {"type": "RectTransform"}, {"type": "Canvas"},
            {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920]}],
          "children": [{"name": "Panel", "active": false, "components": [
              {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
            "children": [{"name": "Confetti", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Confetti", "seed": 3, "delay": 0.1, "duration": 2.0}],
              "children": [)" + pieces +
                                   R"(]}]}]}]})"))
            << (world->LastLoadErrors().empty() ? "" : world->LastLoadErrors()[0]);
        LayoutUi(*world, 1080, 1920);
    }
    // Also finds hidden objects (the world's lookup sees active ones only).
    GameObject* Below(const std::string& rel) {
        Transform* t = Find("/Canvas")->transform().Find(rel);
        EXPECT_NE(t, nullptr) << rel;
        return t ? &t->gameObject() : nullptr;
    }
    std::vector<Vec2> Positions() {
        std::vector<Vec2> out;
        for (int i = 0; i < 12; ++i)
            out.push_back(
                Below("Panel/Confetti/P" + std::to_string(i))->GetComponent<RectTransform>()->anchoredPosition());
        return out;
    }
    int Shown() {
        int n = 0;
        for (int i = 0; i < 12; ++i) n += Below("Panel/Confetti/P" + std::to_string(i))->activeSelf();
        return n;
    }
};

TEST_F(ConfettiTest, BurstsWhenThePanelShowsFallsAndIsGone) {
    Build();
    world.Frames(30);
    EXPECT_EQ(Shown(), 0) << "nothing before the panel shows";
    Random before = SharedRandom();  // a copy of the game's generator as it stands
    Below("Panel")->SetActive(true);
    world.Frames(5);
    EXPECT_EQ(Shown(), 0) << "waits its delay";
    world.Frames(10);
    EXPECT_EQ(Shown(), 12);
    std::vector<Vec2> early = Positions();
    for (Vec2 p : early) EXPECT_LT(p.y, -700) << "near the bottom edge (the panel is 1920 tall)";
    world.Frames(27);  // 0.3 s into the burst: flying up
    std::vector<Vec2> up = Positions();
    float spread = 0;
    for (size_t i = 0; i < up.size(); ++i) {
        EXPECT_GT(up[i].y, early[i].y + 200) << "piece " << i << " flies up";
        spread = std::max(spread, std::fabs(up[i].x - up[0].x));
    }
    EXPECT_GT(spread, 200) << "spread across the panel";
    world.Frames(90);  // 1.3 s: coming down
    std::vector<Vec2> later = Positions();
    int falling = 0;
    world.Frames(9);
    std::vector<Vec2> next = Positions();
    for (size_t i = 0; i < later.size(); ++i) falling += next[i].y < later[i].y;
    EXPECT_EQ(falling, 12);
    world.Frames(60);
    EXPECT_EQ(Shown(), 0) << "gone after its duration";
    EXPECT_EQ(SharedRandom().NextU32(), before.NextU32()) << "the game's random stream is untouched";

    // Shown again, it bursts again, along the same paths.
    Below("Panel")->SetActive(false);
    Below("Panel")->SetActive(true);
    world.Frames(15);
    std::vector<Vec2> again = Positions();
    for (size_t i = 0; i < again.size(); ++i) EXPECT_NEAR(again[i].x, early[i].x, 1e-3f);
}

}  // namespace
