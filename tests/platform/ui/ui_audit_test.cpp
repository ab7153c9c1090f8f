// Layout checks: small screens built in JSON, each with one arrangement a person would see as
// crowded or cut off (or one that only looks like it), on a 400 x 400 screen at one pixel per unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_audit.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// A rectangle anchored at the screen's bottom-left corner: (x, y) its bottom-left, units.
std::string Rect(float x, float y, float w, float h) {
    // With both anchors on the same point, sizeDelta is the actual width and height. The corner
    // meant is the parent's, so for an object inside a button or dialog the coordinates count from
    // that parent. std::to_string writes 10 as 10.000000, which is still valid JSON.
    return R"({"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" +
           std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" + std::to_string(w) + ", " +
           std::to_string(h) + "]}";
}
// Name and text are pasted in unescaped, so a quote or backslash in them would break the JSON. The
// extra text lands inside the Text component after its last key and must therefore begin with a
// comma.
std::string Label(const std::string& name, float x, float y, float w, float h, const std::string& text,
                  const std::string& extra = "") {
    // Wrapping is off, so long text stays on one line and runs out of its box sideways.
    return R"({"name": ")" + name + R"(", "components": [)" + Rect(x, y, w, h) + R"(, {"type": "Text", "text": ")" +
           text + R"(", "fontSize": 20, "wrap": false, "alignment": "MiddleCenter")" + extra + "}]}";
}
// The children are ready-made JSON objects joined by commas; an empty string leaves an empty
// array. Alpha applies to the image only, so at 0 the button is unseen but still has its Button
// component.
std::string Button(const std::string& name, float x, float y, float w, float h, const std::string& children = "",
                   float alpha = 1) {
    return R"({"name": ")" + name + R"(", "components": [)" + Rect(x, y, w, h) +
           R"(, {"type": "Image", "color": [0.2, 0.6, 0.3, )" + std::to_string(alpha) +
           R"(]}, {"type": "Button"}], "children": [)" + children + "]}";
}
// A whole-screen dim backdrop with things on it.
std::string Dialog(const std::string& children) {
    // Anchors from 0 to 1 with a zero sizeDelta stretch the backdrop over its whole parent. Placed
    // directly on the canvas, its children use the same coordinates as the screen.
    return R"({"name": "Dialog", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
        "sizeDelta": [0, 0]}, {"type": "Image", "color": [0, 0, 0, 0.6]}], "children": [)" +
           children + "]}";
}

struct AuditCase {
    std::string name;
    std::string objects;                  // the canvas's children
    std::vector<std::string> decoration;  // paths
    // Only the list is sorted, not the two paths within an entry, so an overlap must name its
    // objects in the order the audit reports them.
    std::vector<std::string> expected;    // "Kind Object[ Other]", sorted
};

// Keeps GoogleTest from printing the whole screen's JSON as the parameter.
void PrintTo(const AuditCase& c, std::ostream* os) { *os << c.name; }

// Turns a problem into one line that can be sorted and compared, such as "Overlap Canvas/Level
// Canvas/Money". The second path is left out when the problem concerns a single object.
std::string Key(const UiLayoutProblem& p) {
    // Whatever is neither TextOverflow nor Overlap is labelled OffScreen, so a new problem kind
    // needs its own branch here.
    const char* kind = p.kind == UiProblemKind::TextOverflow ? "TextOverflow"
                       : p.kind == UiProblemKind::Overlap    ? "Overlap"
                                                             : "OffScreen";
    return std::string(kind) + " " + p.object + (p.other.empty() ? "" : " " + p.other);
}

class UiAudit : public ::testing::TestWithParam<AuditCase> {};

TEST_P(UiAudit, FindsWhatAPersonWouldSeeAsCrowdedOrCutOff) {
    const AuditCase& c = GetParam();
    // Comes before the load, whose JSON refers to the UI component types by name.
    RegisterUiTypes();
    havoc_test::TestWorld w(havoc_test::FixtureDir("ui"));
    // The root object's name is the first part of every path in the table. A constant pixel size
    // with scale factor 1 makes one layout unit one pixel, so the numbers in the cases can be read
    // as screen pixels.
    ASSERT_TRUE(w.LoadText(R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"},
        {"type": "Canvas"}, {"type": "CanvasScaler", "uiScaleMode": "ConstantPixelSize", "scaleFactor": 1}],
        "children": [)" + c.objects +
                           "]}]}"))
        << w->LastLoadErrors().front();
    UiAuditOptions options;
    options.decoration = c.decoration;
    std::vector<std::string> got;
    std::string all;
    for (const UiLayoutProblem& p : AuditUiLayout(*w, 400, 400, options)) {
        got.push_back(Key(p));
        // The full descriptions are collected only to explain a mismatch; the comparison uses the
        // short keys.
        all += "\n  " + p.Describe();
    }
    std::sort(got.begin(), got.end());
    // Comparing the whole list catches false alarms as well as missed problems, which is what the
    // cases expecting nothing rely on.
    EXPECT_EQ(got, c.expected) << all;
}

// Several cases are pairs differing in one respect. Level covers x 10 to 260 and its neighbour 200
// to 350, so the boxes share 60 units; that counts for Money but not for Badge, which is declared
// decoration. Score and the paused Title share space but lie on different layers, whereas Title
// and Resume meet inside one dialog (y 200 to 230) and are reported. More ends at 330 + 100 = 430,
// past the 400 edge. The long Hint fills the screen's width, so its text leaves both box and
// screen and yields two entries.
INSTANTIATE_TEST_SUITE_P(
    Layouts, UiAudit,
    ::testing::Values(
        AuditCase{"LabelsSideBySideAreFine",
                  Label("A", 10, 10, 150, 40, "Left") + ", " + Label("B", 200, 10, 150, 40, "Right"),
                  {},
                  {}},
        AuditCase{"TwoLabelsOnTopOfEachOther",
                  Label("Level", 10, 300, 250, 60, "Level 12") + ", " + Label("Money", 200, 310, 150, 40, "999K"),
                  {},
                  {"Overlap Canvas/Level Canvas/Money"}},
        AuditCase{"AButtonsOwnLabelIsPartOfIt",
                  Button("Play", 100, 100, 200, 80, Label("Text", 0, 0, 200, 80, "PLAY")),
                  {},
                  {}},
        AuditCase{"ALabelOverAButton",
                  Button("Play", 100, 100, 200, 80) + ", " + Label("Hint", 150, 150, 200, 60, "Tap"),
                  {},
                  {"Overlap Canvas/Hint Canvas/Play"}},
        AuditCase{"TextWiderThanItsBox",
                  Label("Title", 100, 200, 60, 40, "LEVEL COMPLETE!"),
                  {},
                  {"TextOverflow Canvas/Title"}},
        AuditCase{"TextWiderThanTheScreen",
                  Label("Hint", 0, 200, 400, 40, "Wreck the art and dodge every single guard"),
                  {},
                  {"OffScreen Canvas/Hint", "TextOverflow Canvas/Hint"}},
        AuditCase{"AButtonCutAtTheEdge", Button("More", 330, 20, 100, 60), {}, {"OffScreen Canvas/More"}},
        AuditCase{
            "ADialogOverTheGameIsALayerOfItsOwn",
            Label("Score", 100, 180, 200, 40, "Score") + ", " + Dialog(Label("Title", 100, 170, 200, 60, "PAUSED")),
            {},
            {}},
        AuditCase{"CrowdingInsideADialogStillCounts",
                  Dialog(Label("Title", 100, 170, 200, 60, "PAUSED") + ", " + Button("Resume", 120, 200, 160, 60)),
                  {},
                  {"Overlap Canvas/Dialog/Title Canvas/Dialog/Resume"}},
        AuditCase{"DeclaredDecorationMayOverlap",
                  Label("Level", 10, 300, 250, 60, "Level 12") + ", " + Label("Badge", 200, 310, 150, 40, "NEW"),
                  {"Canvas/Badge"},
                  {}},
        AuditCase{"AnInvisibleTapAreaIsNotACrowd",
                  Button("TapArea", 0, 0, 400, 400, "", 0) + ", " + Label("Hint", 100, 100, 200, 40, "Tap"),
                  {},
                  {}},
        AuditCase{"AClearLabelIsNotSeen",
                  Label("A", 10, 10, 150, 40, "Left") + ", " +
                      Label("B", 50, 10, 150, 40, "Gone", R"(, "color": [1, 1, 1, 0])"),
                  {},
                  {}}),
    [](const ::testing::TestParamInfo<AuditCase>& i) { return i.param.name; });

}  // namespace
