/*
 * Checks that scene JSON becomes live objects and that faulty JSON is refused as a whole. Most
 * scenes are passed as text to LoadText; a test then looks objects up by name or path and compares
 * Recorder fields, or reads LastLoadErrors(). The faulty scenes share one parameterised test, fed
 * by a table that pairs each scene with the place and the words its first error must contain.
 * Templates and reloading by build index are covered at the end.
 */
#include <gtest/gtest.h>

#include "platform/core/test_components.h"
#include "support/test_world.h"

using namespace engine;
using core_test::Recorder;

class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override {
        core_test::RegisterTestTypes();
        core_test::Journal().clear();
    }
    // The scenes below use a template "thing" that they don't define; it comes from this content
    // folder.
    havoc_test::TestWorld w{havoc_test::FixtureDir("core")};
};

TEST_F(SceneFiles, BuildsObjectsFieldsAndReferences) {
    // "/B/Inner" is a path from the scene root and "./Kid" one from the object that holds the
    // component. B stands after A in the file, so references must be resolved once all objects are
    // known. The streamed LastLoadErrors()[0] is evaluated only when the assertion fails, so an
    // empty list does no harm on success.
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"name": "A", "position": [1, 2, 3], "tag": "Player", "components": [
        {"type": "Recorder", "label": "a", "speed": 2.5, "tint": "#FF000080", "offset": [0, 1, 0],
         "numbers": [1, 2, 3], "flag": true, "other": {"ref": "/B/Inner"},
         "otherTransform": {"ref": "./Kid"}, "peers": [{"ref": "/B"}, null]}],
       "children": [{"name": "Kid"}]},
      {"name": "B", "components": [{"type": "Recorder", "label": "b"}], "children": [{"name": "Inner"}]}
    ]})"))
        << w->LastLoadErrors()[0];
    auto* a = w->Find("A")->GetComponent<Recorder>();
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->speed, 2.5f);
    // Colours are written #RRGGBBAA: the last pair, 80, is 128 in decimal, which gives an alpha of
    // 128 / 255, about 0.502.
    EXPECT_NEAR(a->tint.a, 128 / 255.f, 1e-6);
    EXPECT_EQ(a->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(a->flag);
    EXPECT_EQ(a->other.Get(), w->Find("/B/Inner"));
    EXPECT_EQ(a->otherTransform.Get(), &w->Find("A")->transform().GetChild(0)->gameObject().transform());
    ASSERT_EQ(a->peers.size(), 2u);
    // The JSON names the object B, but the field holds Recorder references, so the loader stores
    // B's Recorder.
    EXPECT_EQ(a->peers[0].Get(), w->Find("B")->GetComponent<Recorder>());
    // A null keeps its slot as an empty reference, which is why peers has two entries.
    EXPECT_FALSE(a->peers[1]);
    EXPECT_EQ(w->Find("A")->tag, "Player");
    // Every object of the file is created before anyone's first frame.
    auto& j = core_test::Journal();
    EXPECT_EQ(std::find(j.begin(), j.end(), "a.Start"), j.end());
    w.Frames(1);
    EXPECT_NE(std::find(j.begin(), j.end(), "a.Start"), j.end());
}

struct BadScene {
    // Also becomes the suffix of the gtest case name, so it must be unique and hold only letters,
    // digits and underscores.
    std::string name;
    std::string json;
    // A JSON pointer with indices counted from 0: "/objects/0/components/0/sped" is the key sped
    // in the first component of the first object. It is searched for as a substring, so a shorter
    // prefix matches too.
    std::string expectPointer;
    std::string expectText;
};

// An object list holding an array nested 100,000 deep.
std::string DeepScene() { return R"({"objects": [)" + std::string(100000, '[') + std::string(100000, ']') + "]}"; }

// gtest calls this to show a parameter; without it a failure would dump the bytes of the struct.
void PrintTo(const BadScene& c, std::ostream* os) { *os << c.name; }

// SceneFiles brings the world and SetUp, and WithParamInterface adds GetParam(), so each row runs
// in a fresh world.
class BadScenes : public SceneFiles, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadScenes, FailCleanlyNamingFilePointerAndExpectation) {
    const BadScene& c = GetParam();
    LogCapture cap;
    EXPECT_FALSE(w.LoadText(c.json));
    // Has to be an ASSERT, since the next line indexes the list.
    ASSERT_FALSE(w->LastLoadErrors().empty());
    const std::string& e = w->LastLoadErrors()[0];
    // Text loaded from memory is reported under the file name scene.json.
    EXPECT_NE(e.find("scene.json"), std::string::npos) << e;
    EXPECT_NE(e.find(c.expectPointer), std::string::npos) << e;
    EXPECT_NE(e.find(c.expectText), std::string::npos) << e;
    EXPECT_EQ(w->Roots().size(), 0u) << "a broken scene builds nothing";
}

// The integer cases are values that would look valid after wrapping: 4294967297 is 2^32 + 1 and
// would become 1, 4294967299 would become layer 3, and 18446744073709551611 is 2^64 - 5 and would
// become -5 as a signed number. The real ones fail at different widths: 1e999 is too large for a
// double, while 1e300 and -1e39 fit a double but not a float, whose limit is about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScenes,
    ::testing::Values(
        BadScene{"malformed", R"({"objects": [ {"name": )", "scene.json", "malformed JSON"},
        BadScene{"not_object", R"([1, 2])", "/", "expected a scene object"},
        BadScene{"unknown_type", R"({"objects": [{"components": [{"type": "Nope"}]}]})", "/objects/0/components/0",
                 "unknown component type \"Nope\""},
        BadScene{"unknown_field", R"({"objects": [{"components": [{"type": "Recorder", "sped": 1}]}]})",
                 "/objects/0/components/0/sped", "unknown field \"sped\" of Recorder"},
        BadScene{"wrong_type", R"({"objects": [{"components": [{"type": "Recorder", "speed": "fast"}]}]})",
                 "/objects/0/components/0/speed", "expected number"},
        BadScene{"broken_ref", R"({"objects": [{"components": [{"type": "Recorder", "other": {"ref": "/Nowhere"}}]}]})",
                 "/objects/0/components/0/other", "names no object"},
        BadScene{"ref_without_component",
                 R"({"objects": [{"name": "X"}, {"components": [{"type": "Recorder", "peers": [{"ref": "/X"}]}]}]})",
                 "/objects/1/components/0/peers/0", "has no component reference"},
        BadScene{"bad_vector", R"({"objects": [{"position": [1, 2]}]})", "/objects/0/position", "[x, y, z]"},
        BadScene{"unknown_key", R"({"objects": [{"nmae": "A"}]})", "/objects/0/nmae", "unknown key"},
        BadScene{"missing_template", R"({"objects": [{"template": "ghost"}]})", "/objects/0/template", "ghost"},
        BadScene{"number_overflow", R"({"objects": [{"position": [1e999, 0, 0]}]})", "/objects/0/position/0",
                 "the number 1e999 is out of range"},
        BadScene{"nested_past_the_limit", DeepScene(), "/objects/0/0/0/0", "nested deeper than 64 levels"},
        BadScene{"float_beyond_range", R"({"objects": [{"components": [{"type": "Recorder", "speed": 1e300}]}]})",
                 "/objects/0/components/0/speed", "within the float range"},
        BadScene{"scale_beyond_range", R"({"objects": [{"scale": -1e39}]})", "/objects/0/scale",
                 "within the float range"},
        BadScene{"int_beyond_32_bits",
                 R"({"objects": [{"components": [{"type": "Recorder", "numbers": [4294967297]}]}]})",
                 "/objects/0/components/0/numbers/0", "out of 32-bit range"},
        BadScene{"unsigned_past_int64",
                 R"({"objects": [{"components": [{"type": "Recorder", "numbers": [18446744073709551611]}]}]})",
                 "/objects/0/components/0/numbers/0", "out of 32-bit range"},
        BadScene{"layer_past_32_bits", R"({"objects": [{"layer": 4294967299}]})", "/objects/0/layer",
                 "layer number 0 to 31"},
        BadScene{"null_type", R"({"objects": [{"components": [{"type": null}]}]})", "/objects/0/components/0",
                 "a component object with a \"type\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFiles, TemplatesInstantiateWithOverridesAndCopiesAreIndependent) {
    // Overrides are keyed by component type and then by field. They apply to T1 alone; the
    // Spawner's reference names the stored template itself and makes no instance.
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"template": "thing", "name": "T1", "position": [5, 0, 0], "overrides": {"Recorder": {"speed": 9}}},
      {"name": "Spawner", "components": [{"type": "Recorder", "label": "s", "other": {"template": "thing"}}]}
    ]})"))
        << w->LastLoadErrors()[0];
    GameObject* t1 = w->Find("T1");
    ASSERT_NE(t1, nullptr);
    EXPECT_FLOAT_EQ(t1->GetComponent<Recorder>()->speed, 9);
    EXPECT_FLOAT_EQ(t1->transform().position().x, 5);
    // The template's inner reference points inside the instance, not at the stored template.
    auto* inner = t1->GetComponent<Recorder>()->other.Get();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->transform().parent(), &t1->transform());
    auto* spawner = w->Find("Spawner")->GetComponent<Recorder>();
    GameObject* proto = spawner->other.Get();
    ASSERT_NE(proto, nullptr);
    EXPECT_FALSE(proto->activeInHierarchy()) << "stored templates never run";
    // T1's and the Spawner's. The stored template has a Recorder too, but it is inactive and so
    // isn't counted; the active copy made below raises the count to 3.
    EXPECT_EQ(w->FindObjectsOfType<Recorder>().size(), 2u);
    // The copy starts active although the stored template it is made from is not.
    GameObject* copy = w->Instantiate(*proto, Vec3{0, 3, 0}, Quat::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    // Still the template's own speed: T1's override of 9 was written to the instance, not to the
    // shared template.
    EXPECT_FLOAT_EQ(copy->GetComponent<Recorder>()->speed, 1);
    EXPECT_FLOAT_EQ(copy->transform().position().y, 3);
    EXPECT_EQ(w->FindObjectsOfType<Recorder>().size(), 3u);
}

TEST_F(SceneFiles, ReloadingBuildsAFreshScene) {
    havoc_test::TempDir content;
    content.Write("scenes/game.json", R"({"objects": [{"name": "M", "components": [{"type": "Recorder"}]}]})");
    havoc_test::TestWorld tw(content.str());
    // The folder holds a single scene file, which therefore has build index 0.
    ASSERT_TRUE(tw->LoadSceneNow(0));
    Ref<Recorder> first(tw->Find("M")->GetComponent<Recorder>());
    // Unlike LoadSceneNow, this only asks for the load. The old scene stays in place until the
    // frame runs, so code calling it can finish with its own objects intact.
    tw->LoadScene(0);
    EXPECT_TRUE(first);
    tw.Frames(1);
    EXPECT_FALSE(first);
    ASSERT_NE(tw->Find("M"), nullptr);
    // One immediate load and one requested load.
    EXPECT_EQ(tw->SceneLoadCount(), 2);
    EXPECT_FALSE(tw->LoadSceneNow(3)) << "no such build index";
}
