// A small game scene for the flow tests: a game manager over N level roots, each with its
// LevelManager, on a fresh in-memory preferences store.
#pragma once

#include <string>

#include "flow/GameManager.h"
#include "game_library.h"
#include "platform/scene/services.h"
#include "support/test_world.h"

namespace flow_test {

// Builds the scene as JSON text. extraObjects must begin with a comma, since it follows the Levels
// object directly. firstLevelChildren goes between its own brackets and needs none.
inline std::string LevelsScene(int levels, const std::string& extraObjects = "",
                               const std::string& firstLevelChildren = "") {
    std::string s = R"({"objects": [
      {"name": "GameManager", "components": [{"type": "GameManager", "levels": {"ref": "/Levels"},
        "planeColor": "Floor", "thinWallColor": "ThinWall", "thickWallColor": "ThickWall"}]},
      {"name": "Levels", "children": [)";
    for (int i = 0; i < levels; ++i) {
        // The red part of the floor colour is "0." followed by i + 1, so root 1 gets 0.2 and a
        // test can tell which root coloured the floor.
        s += std::string(i ? "," : "") + R"({"name": "L)" + std::to_string(i) + R"(", "components": [
          {"type": "LevelManager", "_LevelType": "Museum", "planeColor": [0.)" +
             std::to_string(i + 1) +
             R"(, 0, 0, 1], "thinWallColor": [0, 0.5, 0, 1], "thickWallColor": [0, 0, 0.5, 1]}])";
        if (i == 0 && !firstLevelChildren.empty()) s += R"(, "children": [)" + firstLevelChildren + "]";
        s += "}";
    }
    s += "]}" + extraObjects + "]}";
    return s;
}

class Fixture {
public:
    // The platform is started and the game's types are registered before a world exists that could
    // load them.
    Fixture() {
        engine::StartPlatform({true, ""});
        RegisterGameTypes();
        w = std::make_unique<havoc_test::TestWorld>(havoc_test::FixtureDir("flow"));
        engine::InstallEngineSystems(**w);
    }
    bool Load(const std::string& json) { return w->LoadText(json); }
    // Looked up at each call, because a scene reload replaces the manager and a kept pointer would
    // be stale.
    GameManager* gm() { return (*w)->FindObjectOfType<GameManager>(); }
    // Gives the index of the one active root, -1 if none is active and -2 if several are, so a
    // test comparing with an index also proves that the other roots are hidden.
    int ActiveLevel() {
        GameObject* levels = (*w)->Find("Levels");
        int active = -1;
        for (int i = 0; i < levels->transform().childCount(); ++i)
            if (levels->transform().GetChild(i)->gameObject().activeSelf()) {
                if (active >= 0) return -2;  // more than one
                active = i;
            }
        return active;
    }
    using GameObject = engine::GameObject;
    std::unique_ptr<havoc_test::TestWorld> w;
};

}  // namespace flow_test
