/*
 * Loads UI scenes, turns them into draw lists and checks the resulting quads, text runs and their
 * order against pixel positions worked out by hand. Most tests load the HUD scene, change a
 * component in place and build a new list, because a list is a snapshot that later changes do not
 * reach. Sliders, sprites, fonts, tints and rotation are covered this way, with a few pointer
 * presses where drawing and input must agree. A parameterised group loads broken UI content and
 * checks the first load error. Another calls the fill triangulation directly, without a world, and
 * measures the area it covers.
 */
#include <algorithm>
#include <cmath>

#include "platform/ui/ui_test_support.h"

using namespace engine;
using ui_test::ExpectRectNear;

// Holds no state of its own: the world comes from the base fixture, and each Draw builds a new
// list from the scene as it stands at that moment.
class Drawing : public ui_test::UiFixture {
protected:
    // The default size is the one the expected pixel rectangles in these tests are worked out for.
    // Passing another size shows how the canvas scales.
    UiDrawList Draw(float w = 1080, float h = 1920) { return BuildUiDrawList(*world, w, h); }
    // Gives the place in drawing order of the first command that came from an object. Quads and
    // texts live in separate arrays, so their own indexes cannot be compared; the command list is
    // what puts both kinds in one order. An object that drew nothing gives SIZE_MAX.
    size_t CommandIndex(const UiDrawList& list, const GameObject* go) {
        for (size_t i = 0; i < list.commands.size(); ++i) {
            const UiDrawCommand& c = list.commands[i];
            // The command's index points into the array chosen by its kind, so the kind has to be
            // looked at first.
            const GameObject* src =
                c.kind == UiDrawKind::Quad ? list.quads[c.index].source : list.texts[c.index].source;
            if (src == go) return i;
        }
        return SIZE_MAX;
    }
};

// The bar is 600 pixels wide from x = 240, so a value of 0.25 gives a fill 150 wide and 0.8 gives
// 480. The left edge stays put.
TEST_F(Drawing, TheSliderValueStretchesItsFillRectangle) {
    LoadHud();
    auto* slider = Find("/Canvas/Damage")->GetComponent<Slider>();
    GameObject* fill = Find("/Canvas/Damage/Fill Area/Fill");
    std::vector<float> seen;
    // The listener goes on before the first SetValue, so the recorded list has every change made
    // in this test.
    slider->onValueChanged.AddListener([&](const Value& v) { seen.push_back(v.f); });
    UiDrawList list = Draw();
    ExpectRectNear(list.FindQuad(fill)->rect, {240, 730, 150, 60}, 0.01f, "0.25 of the bar");
    slider->SetValue(0.8f);
    ExpectRectNear(Draw().FindQuad(fill)->rect, {240, 730, 480, 60});
    // With the range ending at 1, 5 is stored as 1, and the listener also receives 1. The later
    // SetValue(1) then changes nothing and must not be reported, which leaves 0.8 and 1 in the
    // list.
    slider->SetValue(5);
    EXPECT_FLOAT_EQ(slider->value(), 1) << "clamped to the range";
    ExpectRectNear(Draw().FindQuad(fill)->rect, {240, 730, 600, 60});
    slider->SetValue(1);
    EXPECT_EQ(seen, (std::vector<float>{0.8f, 1.f})) << "one call per change";
}

TEST_F(Drawing, AFilledFillImageAndOtherDirectionsFollowTheValue) {
    LoadHud();
    auto* slider = Find("/Canvas/Damage")->GetComponent<Slider>();
    GameObject* fill = Find("/Canvas/Damage/Fill Area/Fill");
    // Bottom to top, the fill grows in height and keeps its bottom edge. The bar spans y 730 to
    // 790; 40 out of 100 gives 24 of its 60 pixels, so the top edge lies 36 below the bar's top.
    slider->direction = SliderDirection::BottomToTop;
    slider->minValue = 0;
    slider->maxValue = 100;
    slider->SetValue(40);
    ExpectRectNear(Draw().FindQuad(fill)->rect, {240, 730 + 36, 600, 24}, 0.01f, "bottom 40% of the bar");
    // A filled picture keeps its rectangle and takes the value as its fill amount.
    auto* img = fill->GetComponent<Image>();
    img->type = ImageType::Filled;
    img->fillMethod = FillMethod::Vertical;
    // 75 in the range 0 to 100 is passed on as the fraction 0.75, not as the raw value. The
    // component is read after Draw, and the quad must carry the same amount.
    slider->SetValue(75);
    UiDrawList list = Draw();
    EXPECT_FLOAT_EQ(img->fillAmount, 0.75f);
    EXPECT_EQ(list.FindQuad(fill)->fill, UiFill::Vertical);
    EXPECT_FLOAT_EQ(list.FindQuad(fill)->fillAmount, 0.75f);
}

TEST_F(Drawing, DraggingAnInteractableSliderSetsItsValue) {
    LoadHud();
    auto* slider = Find("/Canvas/Damage")->GetComponent<Slider>();
    // The HUD's damage bar does not take input by itself, so the test switches that on first.
    slider->interactable = true;
    // The value follows the pointer's place along the 600 pixel bar: 450 / 600 = 0.75, then 120 /
    // 600 = 0.2 while the finger is still down. The y of 760 is the middle of the bar's height.
    Down({240 + 450, 760});
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4);
    Move({240 + 120, 760});
    EXPECT_NEAR(slider->value(), 0.2f, 1e-4);
    Up({240 + 120, 760});
}

// A fill is not cut out of the rectangle: the quad keeps its full 200 by 200 size and carries the
// method, origin, amount and direction alongside. For a radial fill over 360 degrees, origin 2 is
// the top edge, as the geometry cases further down show.
TEST_F(Drawing, FillsAreRecordedOnTheQuad) {
    LoadHud();
    UiDrawList list = Draw();
    const UiQuad* star = list.FindQuad(Find("/Canvas/Star"));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->fill, UiFill::Radial360);
    EXPECT_EQ(star->fillOrigin, 2);
    EXPECT_FLOAT_EQ(star->fillAmount, 0.25f);
    EXPECT_TRUE(star->fillClockwise);
    ASSERT_TRUE(star->texture);
    ExpectRectNear(star->rect, {440, 360, 200, 200});

    auto* img = Find("/Canvas/Star")->GetComponent<Image>();
    img->fillMethod = FillMethod::Horizontal;
    img->fillOrigin = 7;  // out of range: clamped
    img->fillAmount = 0.6f;
    // The new list is stored before the lookup, so the quad is taken from a list that outlives
    // this statement. The pointer from the earlier list is not used again.
    star = (list = Draw()).FindQuad(Find("/Canvas/Star"));
    EXPECT_EQ(star->fill, UiFill::Horizontal);
    // A horizontal fill has the origins 0 (left) and 1 (right), so 7 ends up as 1.
    EXPECT_EQ(star->fillOrigin, 1);
    EXPECT_FLOAT_EQ(star->fillAmount, 0.6f);
    img->fillAmount = 0;
    EXPECT_EQ(Draw().FindQuad(Find("/Canvas/Star")), nullptr) << "an empty fill draws nothing";
}

// A sliced image becomes nine quads in rows of three, drawn from the bottom row up. Index 4 is
// therefore the middle and index 6 the left end of the top row.
TEST_F(Drawing, SlicedPanelsKeepTheirCornersAndPreserveAspectFits) {
    LoadHud();
    UiDrawList list = Draw();
    auto parts = list.QuadsOf(Find("/Canvas/TopBar"));
    ASSERT_EQ(parts.size(), 9u);
    ExpectRectNear(parts[6]->rect, {0, 0, 24, 24}, 0.01f, "top-left corner (the last row drawn is the top)");
    // The 24 unit border is 24 texels of a 64 texel wide picture at this size, so the corner's u
    // runs from 0 to 0.375.
    EXPECT_NEAR(parts[6]->uv.u1, 24.f / 64, 1e-6);
    EXPECT_NEAR(parts[6]->uv.v0, 0, 1e-6);
    // The bar is 1080 by 200. Taking a 24 pixel border off both sides leaves 1032 by 152 for the
    // part that stretches.
    ExpectRectNear(parts[4]->rect, {24, 24, 1080 - 48, 200 - 48}, 0.01f, "the stretched middle");
    // The coin is square, its box is not.
    ExpectRectNear(list.FindQuad(Find("/Canvas/TopBar/Money"))->rect, {830, 40, 120, 120});
}

TEST_F(Drawing, BuiltInPicturesArePaintedForTheSizeTheyAreDrawnAt) {
    LoadHud();
    // Half size, double size and a scale that gives no whole pixel counts: at 1.42 the corner is
    // 34.08 pixels wide. The 5% tolerance on texels per pixel leaves room for rounding there.
    for (float scale : {0.5f, 2.f, 1.42f}) {
        UiDrawList list = Draw(1080 * scale, 1920 * scale);
        // A sliced panel's corner shows one texel per screen pixel: 24 canvas units of border.
        auto parts = list.QuadsOf(Find("/Canvas/TopBar"));
        ASSERT_EQ(parts.size(), 9u);
        const UiQuad& corner = *parts[6];
        EXPECT_NEAR(corner.rect.width, 24 * scale, 0.01f);
        // The share of the texture's width that the corner uses, turned into texels. Dividing it
        // by the corner's width on screen gives texels per pixel, which should be close to 1.
        float texels = (corner.uv.u1 - corner.uv.u0) * float(corner.texture->width);
        EXPECT_NEAR(texels / corner.rect.width, 1, 0.05) << "at scale " << scale;
        // The coin (drawn 120 units across) is painted at least that large, and not twice over.
        const UiQuad& coin = *list.FindQuad(Find("/Canvas/TopBar/Money"));
        // The lower bound keeps the coin from being blown up and blurred, the upper one from
        // wasting texture memory. At scale 2 the coin is 240 pixels across, so its texture must be
        // at least 240 and less than 480 wide.
        EXPECT_GE(float(coin.texture->width), coin.rect.width) << "at scale " << scale;
        EXPECT_LT(float(coin.texture->width), 2 * coin.rect.width) << "at scale " << scale;
        // The same size again reuses the painted copy.
        EXPECT_EQ(Draw(1080 * scale, 1920 * scale).FindQuad(Find("/Canvas/TopBar/Money"))->texture, coin.texture);
    }
}

// With the ramp on, the tint picks a point between two colours instead of multiplying the picture:
// black gives rampDark, white gives rampBright. Mid grey lands halfway, so red is (0.4 + 1.0) / 2
// = 0.7 and alpha (0.5 + 1) / 2 = 0.75. The tint's alpha is multiplied on top of the ramp's.
TEST_F(Drawing, ATintRampShowsBlackAndWhiteAsItsEnds) {
    LoadHud();
    auto* img = Find("/Canvas/Mute")->GetComponent<Image>();
    img->useTintRamp = true;
    img->rampDark = {0.4f, 0.35f, 0.3f, 0.5f};
    img->rampBright = {1.0f, 0.8f, 0.1f, 1};
    struct Case {
        Color tint, drawn;
    } cases[] = {{Color::Black(), {0.4f, 0.35f, 0.3f, 0.5f}},
                 {Color::White(), {1.0f, 0.8f, 0.1f, 1}},
                 {{1, 1, 1, 0.5f}, {1.0f, 0.8f, 0.1f, 0.5f}},  // the tint's own alpha still fades it
                 {{0.5f, 0.5f, 0.5f, 1}, {0.7f, 0.575f, 0.2f, 0.75f}}};
    for (const Case& c : cases) {
        img->color = c.tint;
        Color got = Draw().FindQuad(Find("/Canvas/Mute"))->color;
        EXPECT_NEAR(got.r, c.drawn.r, 1e-4);
        EXPECT_NEAR(got.g, c.drawn.g, 1e-4);
        EXPECT_NEAR(got.b, c.drawn.b, 1e-4);
        EXPECT_NEAR(got.a, c.drawn.a, 1e-4);
    }
    img->useTintRamp = false;
    img->color = Color::Black();
    EXPECT_EQ(Draw().FindQuad(Find("/Canvas/Mute"))->color, Color::Black())
        << "without the ramp the tint is the colour";
}

// Compares places in the command list, since pictures and texts have to be ordered against each
// other. The top bar and what it contains come before its later sibling, the play button, and the
// veil comes last of the whole list.
TEST_F(Drawing, ElementsDrawParentsFirstThenChildrenInSiblingOrder) {
    LoadHud();
    UiDrawList list = Draw();
    size_t bar = CommandIndex(list, Find("/Canvas/TopBar"));
    size_t money = CommandIndex(list, Find("/Canvas/TopBar/Money"));
    size_t count = CommandIndex(list, Find("/Canvas/TopBar/Money/Count"));
    size_t play = CommandIndex(list, Find("/Canvas/Play"));
    size_t veil = CommandIndex(list, Find("/Canvas/Veil"));
    EXPECT_LT(bar, money);
    EXPECT_LT(money, count);
    EXPECT_LT(count, play);
    EXPECT_EQ(veil, list.commands.size() - 1);
}

TEST_F(Drawing, TextRunsAreSizedByTheCanvasAndAligned) {
    LoadHud();
    UiDrawList list = Draw();
    const UiTextRun* count = list.FindText(Find("/Canvas/TopBar/Money/Count"));
    ASSERT_NE(count, nullptr) << "DejaVu comes with fonts-dejavu-core";
    EXPECT_EQ(count->text, "0");
    EXPECT_FLOAT_EQ(count->pixelSize, 48);
    EXPECT_FALSE(count->layout.quads.empty());
    // The run's position is its top-left corner, so the right edge is position plus laid out
    // width. The expected 1040 stays the same whatever the text's width, and anchorPoint holds
    // that fixed spot: the right edge at mid height.
    EXPECT_NEAR(count->position.x + count->layout.size.x, 1040, 0.01) << "right-aligned in its box";
    EXPECT_NEAR(count->position.y + count->layout.size.y / 2, 100, 0.01) << "centred vertically";
    EXPECT_EQ(count->anchorPoint, (Vec2{1040, 100}));
    const UiTextRun* label = list.FindText(Find("/Canvas/Play/Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->bold);
    // Half the screen size gives half the letter size: the label is 64 pixels on the 1080 wide
    // screen and 32 here.
    EXPECT_FLOAT_EQ(Draw(540, 960).FindText(Find("/Canvas/Play/Label"))->pixelSize, 32);
}

// The label's box is 400 by 160 pixels, with half a pixel of tolerance in the checks. Without best
// fit the text keeps its size and is broken into lines; with it, the size is lowered until the
// wrapped text fits in both directions.
TEST_F(Drawing, LongTextWrapsAndBestFitShrinksToTheBox) {
    LoadHud();
    auto* label = Find("/Canvas/Play/Label")->GetComponent<Text>();
    label->text = "PLAY THE GAME NOW PLEASE";
    label->bestFit = false;
    UiDrawList wrapped = Draw();
    const UiTextRun* run = wrapped.FindText(&label->gameObject());
    ASSERT_NE(run, nullptr);
    EXPECT_NE(run->text.find('\n'), std::string::npos) << run->text;
    // The widest line is what counts, as the others may be much shorter.
    EXPECT_LE(*std::max_element(run->layout.lineWidths.begin(), run->layout.lineWidths.end()), 400.5f);

    label->bestFit = true;
    label->bestFitMinSize = 10;
    label->bestFitMaxSize = 64;
    UiDrawList list = Draw();
    run = list.FindText(&label->gameObject());
    // This text cannot fit at 64, so the size has to drop below the maximum, yet it may not go
    // under the minimum of 10.
    EXPECT_LT(run->pixelSize, 64);
    EXPECT_GE(run->pixelSize, 10);
    EXPECT_LE(run->layout.size.x, 400.5f);
    EXPECT_LE(run->layout.size.y, 160.5f);
}

TEST_F(Drawing, AMissingFontLogsThePathsAndDrawsNoText) {
    // The paths are set before the HUD is loaded, so the default fonts are never loaded for it.
    GetUiSystem(*world).SetFontPaths({"/nonexistent/fonts/Regular.ttf"}, {"/nonexistent/fonts/Bold.ttf"});
    LoadHud();
    // The capture starts after the load, so the error counted below has to come from drawing. The
    // second Draw must not repeat it, or a missing font would fill the log frame after frame.
    LogCapture cap;
    UiDrawList list = Draw();
    EXPECT_TRUE(list.texts.empty());
    EXPECT_FALSE(list.quads.empty()) << "pictures still draw";
    Draw();
    EXPECT_EQ(cap.Count(LogLevel::Error, "UI regular font could not be loaded"), 1) << "said once";
    EXPECT_TRUE(cap.Contains("/nonexistent/fonts/Regular.ttf"));
    // Without a font there is nothing to measure. The size has to be zero, not a failure, because
    // layout may still ask for it.
    EXPECT_EQ(Find("/Canvas/Play/Label")->GetComponent<Text>()->PreferredSize(), (Vec2{0, 0}));
}

// The state's tint multiplies the image's own colour and leaves the component's colour as it was.
// It shows in the very next list, with no frames run in between. The button is released before it
// is disabled, so the two tints are checked apart.
TEST_F(Drawing, PressedAndDisabledButtonsAreTinted) {
    LoadHud();
    GameObject* play = Find("/Canvas/Play");
    Color base = play->GetComponent<Image>()->color;
    EXPECT_EQ(Draw().FindQuad(play)->color, base);
    Down(GetScreenCenter(*play));
    Color pressed = Draw().FindQuad(play)->color;
    EXPECT_NEAR(pressed.g, base.g * 0.784f, 1e-5);
    Up(GetScreenCenter(*play));
    play->GetComponent<Button>()->interactable = false;
    EXPECT_NEAR(Draw().FindQuad(play)->color.a, base.a * 0.5f, 1e-5);
}

TEST_F(Drawing, AFocusedFieldDrawsACaretAfterItsText) {
    LoadHud();
    GameObject* name = Find("/Canvas/Name");
    // Without focus the field is one quad, its background. Once it is tapped a second quad, the
    // caret, belongs to the same object, while the typed text belongs to its child.
    EXPECT_EQ(Draw().QuadsOf(name).size(), 1u);
    Tap("/Canvas/Name");
    DispatchUiText(*world, "Al");
    UiDrawList list = Draw();
    auto quads = list.QuadsOf(name);
    ASSERT_EQ(quads.size(), 2u);
    const UiTextRun* text = list.FindText(Find("/Canvas/Name/Text"));
    ASSERT_NE(text, nullptr);
    // The caret stands where the laid out text ends, so its x is the text's left edge plus its
    // width.
    EXPECT_NEAR(quads[1]->rect.x, text->position.x + text->layout.size.x, 0.01);
    EXPECT_LT(quads[1]->rect.width, 5);
}

TEST_F(Drawing, RotatedElementsDrawAndHitRotated) {
    LoadHud();
    GameObject* play = Find("/Canvas/Play");
    // A simple image is drawn as one quad with the element's whole rectangle, which is what the
    // checks below compare.
    play->GetComponent<Image>()->type = ImageType::Simple;
    play->transform().SetLocalEulerAngles({0, 0, 90});
    UiDrawList list = Draw();
    const UiQuad* q = list.FindQuad(play);
    ASSERT_NE(q, nullptr);
    // Positive angles turn counter-clockwise with y pointing up. On screen y points down, so the
    // sign flips.
    EXPECT_NEAR(q->rotation, -90, 1e-3) << "counter-clockwise on screen";
    ExpectRectNear(q->rect, {340, 1180, 400, 160}, 0.01f, "the rectangle before rotation");
    // The element turns about its centre (540, 1260) and now covers x 460 to 620 and y 1060 to
    // 1460. The first point, y = 1410, lies below the unrotated rectangle, which ends at 1340. The
    // second, x = 690, lay inside it and is outside now.
    EXPECT_EQ(System().RaycastTop({540, 1260 + 150}), Find("/Canvas/Play/Label"));
    EXPECT_EQ(System().RaycastTop({540 + 150, 1260}), nullptr) << "the long side is vertical now";
}

// The zero scale is set on the parent, and the text two levels below has to vanish with it.
TEST_F(Drawing, ElementsScaledToNothingDrawNothing) {
    LoadHud();
    GameObject* panel = Find("/Canvas/TopBar");
    panel->transform().SetLocalScale({0, 0, 0});
    UiDrawList list = Draw();
    EXPECT_TRUE(list.QuadsOf(panel).empty());
    EXPECT_EQ(list.FindText(Find("/Canvas/TopBar/Money/Count")), nullptr);
}

// A wrong picture name must not stop the scene from loading, so the load succeeds with one
// warning. That line has to lead the reader to the mistake: it names the object, the file and the
// path to the field, where components/1 is the Image after the RectTransform. The quad is still
// drawn, without a texture.
TEST_F(Drawing, AnUnknownSpriteWarnsNamingTheObjectAndDrawsAPlainQuad) {
    LogCapture cap;
    ASSERT_TRUE(world.LoadText(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "Bad", "components": [{"type": "RectTransform"},
                                                  {"type": "Image", "sprite": "no_such_picture"}]}]}]})"));
    ASSERT_EQ(cap.Count(LogLevel::Warning, "no_such_picture"), 1);
    std::string line;
    for (auto& l : cap.Lines())
        if (l.text.find("no_such_picture") != std::string::npos) line = l.text;
    EXPECT_NE(line.find("Canvas/Bad"), std::string::npos) << line;
    EXPECT_NE(line.find("scene.json"), std::string::npos) << line;
    EXPECT_NE(line.find("/objects/0/children/0/components/1/sprite"), std::string::npos) << line;
    UiDrawList list = Draw();
    const UiQuad* q = list.FindQuad(Find("/Canvas/Bad"));
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->texture);
}

// One broken component: name becomes the test's name and so may hold only letters, digits and
// underscores, component is the JSON put into the scene, and expect is text the first load error
// must contain.
struct BadUi {
    const char* name;
    const char* component;
    const char* expect;
};

class BadUiContent : public Drawing, public ::testing::WithParamInterface<BadUi> {};

TEST_P(BadUiContent, FailsTheLoadNamingTheField) {
    // The broken component is inserted after a RectTransform on X, which fixes its path as
    // /objects/1/children/0/components/1 in every case. Game with its probe comes first, so that
    // calls can refer to a target that exists and fail for the reason under test.
    std::string scene = std::string(R"({"objects": [{"name": "Game", "components": [{"type": "UiProbe"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"name": "X", "components": [
        {"type": "RectTransform"}, )") +
                        GetParam().component + "]}]}]}";
    EXPECT_FALSE(world.LoadText(scene));
    ASSERT_FALSE(world->LastLoadErrors().empty());
    const std::string& e = world->LastLoadErrors()[0];
    EXPECT_NE(e.find(GetParam().expect), std::string::npos) << e;
    EXPECT_NE(e.find("/objects/1/children/0/components/1"), std::string::npos) << e;
}

// These mistakes are in the form of the data and fail the load. A well formed name that merely
// matches nothing, such as an unknown sprite, is only a warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadUiContent,
    ::testing::Values(
        BadUi{"unknown_image_type", R"({"type": "Image", "imageType": "Tiled"})",
              "unknown enum ImageType value \"Tiled\""},
        BadUi{"sprite_not_a_name", R"({"type": "Image", "sprite": 5})", "expected sprite name"},
        BadUi{"call_without_operation", R"({"type": "Button", "onClick": [{"target": {"ref": "/Game"}}]})",
              "needs \"operation\""},
        BadUi{"call_unknown_key", R"({"type": "Button", "onClick": [{"operation": "Ping", "when": 1}]})",
              "unknown key \"when\""},
        BadUi{"call_broken_target",
              R"({"type": "Button", "onClick": [{"target": {"ref": "/Nowhere"}, "operation": "Ping"}]})",
              "names no object"},
        BadUi{
            "call_unknown_component",
            R"({"type": "Button", "onClick": [{"target": {"ref": "/Game"}, "component": "Nope", "operation": "Ping"}]})",
            "unknown component type \"Nope\""},
        BadUi{"events_not_an_array", R"({"type": "Button", "onClick": "Ping"})", "expected array"},
        BadUi{"slider_value_text", R"({"type": "Slider", "value": "half"})", "expected number"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Fill geometry -------------------------------------------------------------------------

namespace {

// What a set of triangles covers: the area says how much, the centroid says where. Fills from
// opposite edges have the same area, and only the centroid tells them apart.
struct Shape {
    float area = 0;
    Vec2 centroid;
};

// Adds up the triangles, taking three points at a time. Areas are made positive, so winding does
// not matter, but overlapping triangles count twice and show up as too much area.
Shape Measure(const std::vector<Vec2>& tris) {
    Shape s;
    Vec2 acc;
    // Written as i + 2 < size so that an empty list ends the loop at once; size() - 2 would wrap
    // around in unsigned arithmetic.
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        Vec2 a = tris[i], b = tris[i + 1], c = tris[i + 2];
        float area = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
        s.area += area;
        // A triangle's centre is the mean of its corners, weighted here by its area. A 0.3 wide
        // strip from the left is two triangles of area 0.15 with centres at x = 0.1 and 0.2, which
        // gives (0.015 + 0.03) / 0.3 = 0.15.
        acc = acc + (a + b + c) * (area / 3);
    }
    // With no area there is no centre, and dividing would give NaN.
    if (s.area > 0) s.centroid = acc / s.area;
    return s;
}

// The quad is the unit square, so area is also the covered share. What origin means depends on
// fill: an edge for horizontal, vertical and the wider radial fills, a corner for Radial90.
struct FillCase {
    const char* name;
    UiFill fill;
    int origin;
    float amount;
    bool clockwise;
    float area;
    Vec2 centroid;  // (-1, -1): not checked
};

class FillGeometry : public ::testing::TestWithParam<FillCase> {};

}  // namespace

// Amounts outside 0 to 1 are part of the contract: 4 fills the whole quad, and NaN covers nothing.
// A NaN that reached the points or the area would fail these comparisons.
TEST_P(FillGeometry, CoversTheExpectedPartOfTheQuad) {
    const FillCase& c = GetParam();
    auto tris = UiFillTriangles(c.fill, c.origin, c.amount, c.clockwise);
    // Measure ignores leftover points, so an incomplete triangle has to be caught here.
    ASSERT_EQ(tris.size() % 3, 0u);
    for (Vec2 p : tris) {
        EXPECT_GE(p.x, -1e-5f);
        EXPECT_LE(p.x, 1 + 1e-5f);
        EXPECT_GE(p.y, -1e-5f);
        EXPECT_LE(p.y, 1 + 1e-5f);
    }
    Shape s = Measure(tris);
    EXPECT_NEAR(s.area, c.area, 1e-4);
    // A negative x marks cases without an expected centre, such as the empty ones. A quarter
    // clockwise from the bottom covers the bottom-left quadrant, centred at (0.25, 0.75);
    // counter-clockwise it is the bottom-right one.
    if (c.centroid.x >= 0) {
        EXPECT_NEAR(s.centroid.x, c.centroid.x, 1e-3);
        EXPECT_NEAR(s.centroid.y, c.centroid.y, 1e-3);
    }
}

// Screen orientation: (0, 0) is the top-left corner, y grows downwards.
INSTANTIATE_TEST_SUITE_P(
    Cases, FillGeometry,
    ::testing::Values(FillCase{"none", UiFill::None, 0, 0.3f, true, 1, {0.5f, 0.5f}},
                      FillCase{"horizontal_left", UiFill::Horizontal, 0, 0.3f, true, 0.3f, {0.15f, 0.5f}},
                      FillCase{"horizontal_right", UiFill::Horizontal, 1, 0.3f, true, 0.3f, {0.85f, 0.5f}},
                      FillCase{"vertical_bottom", UiFill::Vertical, 0, 0.3f, true, 0.3f, {0.5f, 0.85f}},
                      FillCase{"vertical_top", UiFill::Vertical, 1, 0.3f, true, 0.3f, {0.5f, 0.15f}},
                      FillCase{"radial360_bottom_cw_quarter", UiFill::Radial360, 0, 0.25f, true, 0.25f, {0.25f, 0.75f}},
                      FillCase{
                          "radial360_bottom_ccw_quarter", UiFill::Radial360, 0, 0.25f, false, 0.25f, {0.75f, 0.75f}},
                      FillCase{"radial360_top_cw_quarter", UiFill::Radial360, 2, 0.25f, true, 0.25f, {0.75f, 0.25f}},
                      FillCase{"radial360_eighth", UiFill::Radial360, 0, 0.125f, true, 0.125f, {-1, -1}},
                      FillCase{"radial360_seven_eighths", UiFill::Radial360, 1, 0.875f, true, 0.875f, {-1, -1}},
                      FillCase{"radial360_full", UiFill::Radial360, 3, 1, false, 1, {0.5f, 0.5f}},
                      FillCase{"radial180_bottom_half", UiFill::Radial180, 0, 0.5f, true, 0.5f, {0.25f, 0.5f}},
                      FillCase{"radial180_left_full", UiFill::Radial180, 1, 1, true, 1, {0.5f, 0.5f}},
                      FillCase{"radial90_bottom_left_half", UiFill::Radial90, 0, 0.5f, true, 0.5f, {1.f / 3, 1.f / 3}},
                      FillCase{"radial90_top_right_full", UiFill::Radial90, 2, 1, false, 1, {0.5f, 0.5f}},
                      FillCase{"empty", UiFill::Radial360, 0, 0, true, 0, {-1, -1}},
                      FillCase{"not_a_number", UiFill::Radial360, 0, NAN, true, 0, {-1, -1}},
                      FillCase{"above_one", UiFill::Horizontal, 0, 4, true, 1, {0.5f, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

// A text's layout has to be made anew when its string changes and when the fonts are replaced,
// even though the Text component itself is untouched in the second case.
TEST_F(Drawing, ChangedTextAndReloadedFontsAreLaidOutAgain) {
    LoadHud();
    GameObject* count = Find("/Canvas/TopBar/Money/Count");
    EXPECT_EQ(Draw().FindText(count)->text, "0");
    count->GetComponent<Text>()->text = "15K";
    UiDrawList list = Draw();
    ASSERT_NE(list.FindText(count), nullptr);
    EXPECT_EQ(list.FindText(count)->text, "15K");
    // Kept as a plain number to compare with the layout made after the default fonts are back: the
    // same font and string must give the same width.
    float width = list.FindText(count)->layout.size.x;

    // Switching to paths that do not exist makes the text vanish, which proves that the earlier
    // font is no longer used before the defaults are set again.
    GetUiSystem(*world).SetFontPaths({"/nonexistent/Regular.ttf"}, {"/nonexistent/Bold.ttf"});
    EXPECT_EQ(Draw().FindText(count), nullptr);
    GetUiSystem(*world).SetFontPaths(DefaultFontPaths(false), DefaultFontPaths(true));
    list = Draw();
    const UiTextRun* run = list.FindText(count);
    ASSERT_NE(run, nullptr);
    ASSERT_NE(run->layout.atlas, nullptr);
    EXPECT_GT(run->layout.atlas->width, 0) << "the new font's atlas, not the old one";
    EXPECT_FLOAT_EQ(run->layout.size.x, width);
}
