/*
 * Checks two kinds of shared instance, a scene component and a settings asset read from JSON, then
 * the small number, list and transform helpers. The asset lookup holds static state that outlives
 * a world, so its tests reset that state before asking for an instance. Content files are written
 * before the world that reads them is built, and log capture starts just before the first lookup.
 */
#include <gtest/gtest.h>

#include <climits>

#include <nlohmann/json.hpp>

#include "game/flow/flow_fixture.h"
#include "kit/Helper.h"
#include "kit/Singleton.h"

using namespace engine;
using QUORIX::Extentions;
using QUORIX::Helper;

namespace {

class Solo : public Singleton<Solo> {
public:
    int awakened = 0;

protected:
    void OnAwake() override { ++awakened; }
};

// The "type" field of a settings file is matched with kAssetType, while kFullName is what the log
// lines show. An asset made without a file also reads 7.
struct TestAsset {
    static constexpr const char* kAssetType = "TestAsset";
    static constexpr const char* kFullName = "QUORIX.Tests.TestAsset";
    int value = 7;
    bool LoadFrom(const nlohmann::json& j, const std::string&) {
        value = j.value("value", 7);
        return true;
    }
};

}  // namespace

TEST(Singletons, ADuplicateDestroysItsWholeObjectAndTheFirstStays) {
    havoc_test::TestWorld w;
    GameObject* a = w->CreateObject("A");
    Solo* first = a->AddComponent<Solo>();
    GameObject* b = w->CreateObject("B");
    w->CreateObject("BChild", &b->transform());
    // A Ref reads as empty once its object is gone, so it can be tested after the frame in which b
    // becomes a dangling pointer.
    Ref<GameObject> bref(b);
    b->AddComponent<Solo>();
    w.Frames(1);
    EXPECT_EQ(Solo::Instance(), first);
    EXPECT_FALSE(bref) << "the duplicate went with its children";
    EXPECT_EQ(first->awakened, 1);
    w->Destroy(a);
    w.Frames(1);
    EXPECT_EQ(Solo::Instance(), nullptr) << "a destroyed instance reads as absent";
    Solo* next = w->CreateObject("C")->AddComponent<Solo>();
    EXPECT_EQ(Solo::Instance(), next);
}

TEST(Singletons, SettingsAssetsAreFoundOnceCreatedWhenMissingAndRefusedAfterQuit) {
    // Declared outside the block because both worlds read it: empty for the first, with three
    // files for the second.
    havoc_test::TempDir content;
    {
        havoc_test::TestWorld w(content.str());
        QUORIX::SingletonScriptableT<TestAsset>::ResetForTests();
        QUORIX::SingletonScriptable::ResetQuittingForTests();
        LogCapture cap;
        TestAsset* a = QUORIX::SingletonScriptableT<TestAsset>::Instance();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->value, 7);
        EXPECT_EQ(QUORIX::SingletonScriptableT<TestAsset>::Instance(), a);
        EXPECT_EQ(cap.Count(LogLevel::Info,
                            "[SingletonScriptable<QUORIX.Tests.TestAsset>] An instance is needed in the scene and no "
                            "existing instances were found, so a new instance will be created."),
                  1)
            << "the type's full name, at information level";
        EXPECT_EQ(cap.Lines().size(), 1u) << "and nothing else";
    }
    // Values 10, 11 and 12 go to t0, t1 and t2, so the value read back tells which file won.
    for (int i = 0; i < 3; ++i)
        content.Write("settings/t" + std::to_string(i) + ".json",
                      R"({"type": "TestAsset", "value": )" + std::to_string(10 + i) + "}");
    havoc_test::TestWorld w(content.str());
    // Without this the lookup could hand back the asset kept from the first world and never count
    // the three files.
    QUORIX::SingletonScriptableT<TestAsset>::ResetForTests();
    LogCapture cap;
    TestAsset* a = QUORIX::SingletonScriptableT<TestAsset>::Instance();
    EXPECT_EQ(a->value, 10) << "the first in load order";
    EXPECT_EQ(cap.Count(LogLevel::Warning,
                        "[SingletonScriptable<QUORIX.Tests.TestAsset>] There should never be more than one "
                        "SingletonScriptable of type QUORIX.Tests.TestAsset in the scene, but 3 were found. The first "
                        "instance found will be used, and all others will be destroyed."),
              1);
    EXPECT_EQ(cap.Count(LogLevel::Info), 0);
    QUORIX::SingletonScriptable::NotifyQuitting();
    EXPECT_EQ(QUORIX::SingletonScriptableT<TestAsset>::Instance(), nullptr);
    EXPECT_EQ(cap.Count(LogLevel::Warning,
                        "[SingletonScriptable<QUORIX.Tests.TestAsset>] Instance will not be returned "
                        "because the application is quitting."),
              1);
    // The quitting flag is static, so leaving it set would make later lookups in this process
    // return null.
    QUORIX::SingletonScriptable::ResetQuittingForTests();
}

// A settings file beside the asset that the game cannot use: skipped with a warning naming it,
// and the asset is still found.
struct BadSettingsFile {
    std::string name;
    std::string text;
    std::string warning;  // part of the warning
};

// GoogleTest finds this by argument-dependent lookup and prints the short name in place of the
// object's raw bytes.
void PrintTo(const BadSettingsFile& c, std::ostream* os) { *os << c.name; }

class BadSettingsFiles : public ::testing::TestWithParam<BadSettingsFile> {};

TEST_P(BadSettingsFiles, AreSkippedWithAWarningNamingTheFile) {
    havoc_test::TempDir content;
    // Sorted by name, the bad file precedes the good one, so finding 42 also shows that loading
    // goes on after a failure.
    content.Write("settings/a_bad.json", GetParam().text);
    content.Write("settings/b_good.json", R"({"type": "TestAsset", "value": 42})");
    havoc_test::TestWorld w(content.str());
    QUORIX::SingletonScriptableT<TestAsset>::ResetForTests();
    QUORIX::SingletonScriptable::ResetQuittingForTests();
    LogCapture cap;
    TestAsset* a = QUORIX::SingletonScriptableT<TestAsset>::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value, 42);
    bool warned = false;
    for (auto& line : cap.Lines())
        warned =
            warned || (line.level == LogLevel::Warning && line.text.find("settings/a_bad.json") != std::string::npos &&
                       line.text.find(GetParam().warning) != std::string::npos);
    EXPECT_TRUE(warned);
    QUORIX::SingletonScriptableT<TestAsset>::ResetForTests();
}

// 1e999 is well-formed JSON but beyond the largest double, about 1.8e308. The last case opens
// 100000 nested arrays against a limit of 64.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsFiles,
    ::testing::Values(BadSettingsFile{"type_a_number", R"({"type": 7})", "/type: expected the name of a settings type"},
                      BadSettingsFile{"type_null", R"({"type": null})", "/type: expected the name of a settings type"},
                      BadSettingsFile{"type_an_array", R"({"type": ["TestAsset"]})", "found array"},
                      BadSettingsFile{"number_overflow", R"({"type": "TestAsset", "value": 1e999})",
                                      "/value: the number 1e999 is out of range"},
                      BadSettingsFile{"nested_too_deep", std::string(100000, '[') + std::string(100000, ']'),
                                      "nested deeper than 64 levels"}),
    [](const auto& info) { return info.param.name; });

TEST(Helpers, DigitCountRandomRangesAndArrays) {
    // Zero counts as no digits and the sign is ignored, so -123 gives 3. INT_MIN has no positive
    // int counterpart, yet its 2147483648 must still count as 10.
    const std::pair<int, int> digits[] = {{0, 0}, {9, 1}, {10, 2}, {-123, 3}, {INT_MIN, 10}, {INT_MAX, 10}};
    for (auto [v, n] : digits) EXPECT_EQ(Helper::DigitCount(v), n) << v;
    for (int i = 0; i < 200; ++i) {
        // The upper bound is exclusive: the range 0 to 1 holds only 0, and 0 to 4 yields 0 to 3.
        EXPECT_EQ(Helper::RandomInt(0, 1), 0);
        int r = Helper::RandomInt(0, 4);
        EXPECT_TRUE(r >= 0 && r < 4);
    }
    std::vector<int> empty;
    auto one = Extentions::Add(empty, 5);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(one, std::vector<int>{5});
}

TEST(Helpers, NearestTiesGoToTheFirstAndDirectionsOfZeroLengthAreZero) {
    havoc_test::TestWorld w;
    GameObject* src = w->CreateObject("S");
    GameObject* a = w->CreateObject("A");
    GameObject* b = w->CreateObject("B");
    a->transform().SetPosition({1, 0, 0});
    b->transform().SetPosition({-1, 0, 0});
    // Both lie at distance 1 from the source, so list order decides.
    std::vector<Transform*> items{&a->transform(), &b->transform()};
    EXPECT_EQ(Helper::FindNearestSceneObject(src->transform(), items), &a->transform());
    EXPECT_EQ(Extentions::DirectionTo(src->transform(), Vec3{0, 0, 0}), Vec3{});
    // The last argument is the share of the turn: 0 leaves the yaw at 0, 1 takes it all the way to
    // 90 degrees for +x.
    Extentions::RotateToDir(src->transform(), {1, 0, 0}, 0);
    EXPECT_NEAR(src->transform().eulerAngles().y, 0, 1e-3);
    Extentions::RotateToDir(src->transform(), {1, 0, 0}, 1);
    EXPECT_NEAR(src->transform().eulerAngles().y, 90, 1e-3);
}
