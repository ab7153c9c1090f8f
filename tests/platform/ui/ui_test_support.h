// Shared pieces of the UI tests: a probe component that records the operations UI events call,
// and a fixture that loads a layout and presses the screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace ui_test {

// Stands in for game code at the receiving end of UI events. It writes down each operation as a
// string, so a test can compare what was called, in which order and with which value.
class UiProbe : public engine::Component {
public:
    // Grows for the whole test and is not cleared between steps.
    std::vector<std::string> calls;

    void Ping() { calls.push_back("Ping"); }
    void Hold() { calls.push_back("Hold"); }
    void Take(const engine::Value& v) {
        using K = engine::Value::Kind;
        // The text shows the kind as well as the value: the integer 3 gives Take:3, the string
        // gives Take:"3" with quotes, and a float of 0.5 gives Take:0.500000, since to_string
        // prints six decimals.
        switch (v.kind) {
            case K::Bool: calls.push_back(std::string("Take:") + (v.b ? "true" : "false")); break;
            case K::Int: calls.push_back("Take:" + std::to_string(v.i)); break;
            case K::Float: calls.push_back("Take:" + std::to_string(v.f)); break;
            case K::String: calls.push_back("Take:\"" + v.s + "\""); break;
            case K::Object: {
                // The cast gives null for an empty reference and for an object that is not a
                // GameObject; both are recorded as "?".
                auto* go = dynamic_cast<engine::GameObject*>(v.obj.Get());
                calls.push_back("Take:obj:" + (go ? go->name : std::string("?")));
                break;
            }
            default: calls.push_back("Take:none"); break;
        }
    }
};

// Has to run before a layout is loaded, so that the type name and the operation names can be
// resolved.
inline void RegisterProbe() {
    engine::Registry::Get()
        .Type<UiProbe>("UiProbe")
        .Op("Ping", &UiProbe::Ping)
        .Op("Hold", &UiProbe::Hold)
        .Op("Take", &UiProbe::Take);
}

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterUiTypes();
        RegisterProbe();
        engine::log::ResetOnce();
    }

    // Loads the HUD fixture and lays it out for the reference screen.
    void LoadHud(float w = 1080, float h = 1920) {
        // A failed ASSERT leaves only this function, so the layout below is skipped but the
        // calling test carries on.
        ASSERT_TRUE(world->LoadSceneFile("hud.json"))
            << (world->LastLoadErrors().empty() ? "" : world->LastLoadErrors()[0]);
        // Taps aim at screen positions, which exist only after a layout pass.
        engine::LayoutUi(*world, w, h);
    }
    // A wrong path is reported with its name, and the null pointer is still returned to the
    // caller.
    engine::GameObject* Find(const std::string& path) {
        engine::GameObject* go = world->Find(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
    UiProbe& Probe() { return *world->Find("Game")->GetComponent<UiProbe>(); }
    engine::EventSystem& System() { return *engine::EventSystem::Current(*world); }

    // Sends one pointer event through the same dispatcher as real input and returns whether the UI
    // used it. Different ids act as different fingers.
    bool Pointer(engine::PointerPhase phase, engine::Vec2 at, std::int64_t id = 1) {
        engine::InputEvent e;
        e.kind = engine::InputEventKind::Pointer;
        e.pointer = {phase, id, at};
        return engine::DispatchUiEvent(*world, e);
    }
    bool Down(engine::Vec2 at, std::int64_t id = 1) { return Pointer(engine::PointerPhase::Down, at, id); }
    bool Move(engine::Vec2 at, std::int64_t id = 1) { return Pointer(engine::PointerPhase::Move, at, id); }
    bool Up(engine::Vec2 at, std::int64_t id = 1) { return Pointer(engine::PointerPhase::Up, at, id); }
    // Press and release at the centre of an element, as a finger tap.
    void Tap(const std::string& path, std::int64_t id = 1) {
        // Looked up at the time of the tap, so the press follows an element that has moved since
        // loading.
        engine::Vec2 c = engine::GetScreenCenter(*Find(path));
        Down(c, id);
        Up(c, id);
    }
    bool Key(const std::string& name, bool down = true) {
        engine::InputEvent e;
        e.kind = engine::InputEventKind::Key;
        e.key = name;
        e.down = down;
        return engine::DispatchUiEvent(*world, e);
    }
    // Presses and releases a key, as one keystroke.
    bool Stroke(const std::string& name) {
        // The answer is that of the press; the release is sent so the key does not stay down, and
        // its result is dropped.
        bool used = Key(name, true);
        Key(name, false);
        return used;
    }

    // Test fixtures are built anew for each test, so no scene or probe state carries over.
    havoc_test::TestWorld world{havoc_test::FixtureDir("ui")};
};

inline void ExpectRectNear(const engine::ScreenRect& got, const engine::ScreenRect& want, float tol = 0.01f,
                           const std::string& what = "") {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.width, want.width, tol) << what;
    EXPECT_NEAR(got.height, want.height, tol) << what;
}

}  // namespace ui_test
