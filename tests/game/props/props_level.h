// A small playable level for the props and exit tests: game manager, sound table, camera, the
// player standing on a floor, one guard and the level's exit, plus whatever items a test puts in
// the level root. Built from JSON text in a headless world with the fixture's tiny sounds, and
// stepped frame by frame; Watch records when things first happen, in game time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioManager.h"
#include "exit/Lift.h"
#include "exit/MainCamera.h"
#include "flow/GameManager.h"
#include "game_library.h"
#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/scene/audio_components.h"
#include "platform/scene/services.h"
#include "player/Player.h"
#include "support/test_world.h"
#include "ui/UIManager.h"

namespace props_test {

constexpr double kFrame = havoc_test::TestWorld::kFrame;

// Haptic patterns the game sends.
constexpr int kSelection = 0, kMediumImpact = 5, kHeavyImpact = 6;

// Row 6 is the theme (silenced by the alarm), row 12 the spray.
inline std::string SoundTable() {
    const char* rows[][3] = {{"PaintSplash", "PaintSplash", "false"},
                             {"Punches", "Punches1", "false"},
                             {"MaleLaughs", "MaleLaughs1", "false"},
                             {"Angry", "Angry", "false"},
                             {"Catching", "Catching1", "false"},
                             {"CarStart", "CarStart", "false"},
                             {"Theme", "Theme1", "true"},
                             {"CarRun", "CarRun", "false"},
                             {"GameOver", "GameOver", "false"},
                             {"LevelComplete", "LevelComplete", "false"},
                             {"Exclaim", "Exclaim", "false"},
                             {"Fill", "Exclaim", "false"},
                             {"Spray", "Spray", "false"}};
    std::string out = "[";
    for (auto& r : rows) {
        if (out.size() > 1) out += ", ";
        out += std::string(R"({"name": ")") + r[0] + R"(", "clip": ")" + r[1] + R"(", "loop": )" + r[2] + "}";
    }
    return out + "]";
}

// The lift form of the exit, 10 m in front of the player.
inline std::string LiftExit(bool withArrow = true) {
    return std::string(R"({"name": "Exit", "position": [0, 0, 10], "components": [
        {"type": "BoxCollider", "size": [3, 3, 3], "center": [0, 1.5, 0]},
        {"type": "Lift", "door1": {"ref": "./Door1"}, "door2": {"ref": "./Door2"},
         "exitSpot": {"ref": "/Levels/Level0/ExitSpot"})") +
           (withArrow ? R"(, "arrow": {"ref": "./Arrow"})" : "") + R"(}],
      "children": [{"name": "Door1", "position": [-0.75, 1.5, -1.5]},
                   {"name": "Door2", "position": [0.75, 1.5, -1.5]},
                   {"name": "Arrow", "position": [0, 4, 0]}]})";
}

// The getaway car behind its gate, 10 m in front of the player.
inline std::string CarExit() {
    return R"({"name": "Car", "position": [0, 0, 10], "components": [
        {"type": "BoxCollider", "size": [2, 2, 4], "center": [0, 1, 0]},
        {"type": "Lift", "isCar": true, "player": {"ref": "./Seat"}, "toonGate": {"ref": "./Gate"},
         "carSmokes": [{"ref": "./Smoke1"}, {"ref": "./Smoke2"}], "exitSpot": {"ref": "/Levels/Level0/ExitSpot"}}],
      "children": [{"name": "Seat", "position": [0.4, 1.2, 0.3]},
                   {"name": "Gate", "position": [0, 0, -3],
                    "children": [{"name": "LeafL", "position": [-1, 0, 0]}, {"name": "LeafR", "position": [1, 0, 0]}]},
                   {"name": "Smoke1", "components": [{"type": "ParticleSystem"}]},
                   {"name": "Smoke2", "components": [{"type": "ParticleSystem"}]}]})";
}

// A painting with its arrow and damage marker.
inline std::string PaintingJson(const std::string& name, engine::Vec3 at, bool arrow = true, bool splash = true) {
    std::string comp = R"({"type": "Painting", "damgePos": {"ref": "./Marker"})";
    if (arrow) comp += R"(, "arrow": {"ref": "./Arrow"})";
    if (splash) comp += R"(, "splashPrefab": {"template": "splash"})";
    comp += "}";
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
           std::to_string(at.z) + R"(], "components": [)" + comp + R"(],
      "children": [{"name": "Arrow", "position": [0, 2, 0]},
                   {"name": "Marker", "components": [{"type": "ParticleSystem"}]}]})";
}

// An exhibit of `pieces` bricks hung 0.5 m apart in a column, with its smoke and the stone's target.
inline std::string ExhibitJson(int pieces, const std::string& extraChildren = "", bool withTarget = true) {
    std::string bricks;
    for (int i = 0; i < pieces; ++i) {
        if (i) bricks += ", ";
        bricks += R"({"name": "Brick)" + std::to_string(i) + R"(", "position": [0, )" + std::to_string(0.5 + 0.5 * i) +
                  R"(, 0], "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}]})";
    }
    std::string refs;
    for (int i = 0; i < pieces; ++i)
        refs += std::string(i ? ", " : "") + R"({"ref": "./Bricks/Brick)" + std::to_string(i) + R"("})";
    return R"({"name": "Skeleton", "position": [-4, 0, 4], "components": [
        {"type": "MuseumItem", )" +
           std::string(withTarget ? R"("stoneDestination": {"ref": "./Target"}, )" : "") +
           R"("smokeEffect": {"ref": "./Smoke"}, "arrow": {"ref": "./Arrow"}, "damgePos": {"ref": "./Marker"}},
        {"type": "GetObjects", "_allBricks": [)" +
           refs + R"(]}],
      "children": [{"name": "Target", "position": [0, 1, 0]},
                   {"name": "Smoke", "components": [{"type": "ParticleSystem"}]},
                   {"name": "Arrow", "position": [0, 4, 0]},
                   {"name": "Marker", "components": [{"type": "ParticleSystem"}]},
                   {"name": "Bricks", "children": [)" +
           bricks + "]}" + extraChildren + "]}";
}

struct LevelLayout {
    std::string levelType = "Painting";
    bool cloths = false;
    // Extra objects of the level root (comma-separated JSON objects).
    std::string items;
    std::string exit = LiftExit();
    bool guard = true;
};

inline std::string SceneJson(const LevelLayout& s) {
    std::string level = R"({"name": "Level0", "components": [
        {"type": "LevelManager", "_LevelType": ")" +
                        s.levelType + R"(", "isCloths": )" + (s.cloths ? "true" : "false") +
                        R"(}, {"type": "NavMeshSurface"}],
      "children": [
        {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
        {"name": "ExitSpot", "position": [0, 0, 6]})";
    if (s.guard)
        level += R"(,
        {"name": "Guard1", "position": [20, 0, -20], "components": [
          {"type": "NavMeshAgent", "speed": 2}, {"type": "Guard", "hitDistance": 0.3, "emoji": [{"ref": "./Angry"}]}],
         "children": [{"name": "Angry", "components": [{"type": "ParticleSystem"}]}]})";
    if (!s.exit.empty()) level += ",\n" + s.exit;
    if (!s.items.empty()) level += ",\n" + s.items;
    level += "]}";

    return std::string(R"({"objects": [
      {"name": "GM", "components": [{"type": "GameManager", "levels": {"ref": "/Levels"},
                                     "allDestinationPoints": {"ref": "/Waypoints"}}]},
      {"name": "Waypoints"},
      {"name": "Audio", "components": [{"type": "AudioManager", "themes": ["Theme1"], "catching": ["Catching1"],
        "punches": ["Punches1"], "maleLaughs": ["MaleLaughs1"], "sounds": )") +
           SoundTable() + R"(}]},
      {"name": "Camera", "tag": "MainCamera", "position": [3, 9, -7], "rotation": [30, 10, 0],
       "components": [{"type": "Camera"}, {"type": "CameraShaker"}, {"type": "MainCamera", "offset": [0, 9, -7]}]},
      {"name": "Player", "tag": "Player", "position": [0, 0, 0], "components": [
        {"type": "Rigidbody", "mass": 70, "freezeRotation": true},
        {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "Player", "rb": {"ref": "/Player"}, "walkSpeed": 3, "runSpeed": 5,
         "emoji": [{"ref": "./LaughCry"}, {"ref": "./Cry"}], "stone": {"ref": "./Stone"},
         "stonePos": {"ref": "./StonePos"}, "overlapRadius": 2}],
       "children": [{"name": "LaughCry", "components": [{"type": "ParticleSystem"}]},
                    {"name": "Cry", "components": [{"type": "ParticleSystem"}]},
                    {"name": "Stone", "active": false, "position": [0.3, 1.2, 0.2]},
                    {"name": "StonePos", "position": [0.3, 1.5, 0.5]}]},
      {"name": "Levels", "children": [)" +
           level + "]}\n]}";
}

// How often each clip has been started on the sound device.
inline int Plays(const std::string& clip) {
    int n = 0;
    for (const engine::AudioEvent& e : engine::AudioDeviceInstance().Events())
        n += e.type == engine::AudioEventType::Play && e.clipName == clip;
    return n;
}
inline int Stops(const std::string& clip) {
    int n = 0;
    for (const engine::AudioEvent& e : engine::AudioDeviceInstance().Events())
        n += e.type == engine::AudioEventType::Stop && e.clipName == clip;
    return n;
}
inline int Pulses(int pattern) {
    int n = 0;
    for (int p : engine::haptics::Sent()) n += p == pattern;
    return n;
}

// Records the game time at which each probe first holds, relative to the moment Run started.
class Watch {
public:
    void Add(const std::string& name, std::function<bool()> probe) { probes_.push_back({name, std::move(probe), -1}); }
    // Steps frame by frame for `seconds` of game time.
    void Run(havoc_test::TestWorld& w, double seconds) {
        const double t0 = w->time().time;
        while (w->time().time - t0 + 1e-9 < seconds) {
            w->Step(havoc_test::TestWorld::kFrame);
            for (auto& p : probes_)
                if (p.at < 0 && p.probe()) p.at = w->time().time - t0;
        }
    }
    // -1 when it never happened.
    double At(const std::string& name) const {
        for (auto& p : probes_)
            if (p.name == name) return p.at;
        ADD_FAILURE() << "no probe " << name;
        return -1;
    }

private:
    struct Probe {
        std::string name;
        std::function<bool()> probe;
        double at;
    };
    std::vector<Probe> probes_;
};

// `actual` happened within `frames` frames after `expected`. Routines and timed calls resume on
// the first frame whose time has reached their deadline; a tween started during a frame advances
// by that whole frame, so what it moves may arrive up to one frame early.
inline ::testing::AssertionResult HappenedAt(double actual, double expected, int frames = 2) {
    if (actual < 0) return ::testing::AssertionFailure() << "never happened (expected at " << expected << " s)";
    if (actual + kFrame + 1e-4 < expected || actual > expected + frames * kFrame + 1e-4)
        return ::testing::AssertionFailure() << "happened at " << actual << " s, expected " << expected << " s";
    return ::testing::AssertionSuccess();
}

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::StartPlatform({});
        RegisterGameTypes();
        engine::log::ResetOnce();
        engine::haptics::SetEnabled(true);
        engine::haptics::ClearSent();
        engine::AudioDeviceInstance().ClearEvents();
    }

    // Loads the level with the given level number (1 is the tutorial) and runs its first frame.
    void Load(const LevelLayout& layout, int levelNumber = 2,
              const std::string& contentDir = havoc_test::FixtureDir("props")) {
        engine::prefs::SetInt("LevelManager", 0);
        engine::prefs::SetInt("LevelCounter", levelNumber);
        w = std::make_unique<havoc_test::TestWorld>(contentDir, 7);
        engine::InstallEngineSystems(**w);
        ASSERT_TRUE(w->LoadText(SceneJson(layout))) << (*w)->LastLoadErrors().front();
        // The HUD is built in code: the burst counters are all these tests read of it.
        (*w)->CreateObject("UI")->AddComponent<UIManager>();
        w->Frames(1);
        gm = GameManager::Instance();
        player = Player::Instance();
        ui = UIManager::Instance();
        ASSERT_NE(gm, nullptr);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(ui, nullptr);
    }

    engine::GameObject* Find(const std::string& path) { return (*w)->Find(path); }
    template <class T>
    T* Get(const std::string& path) {
        engine::GameObject* go = Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // Puts the player (standing) at a point; physics picks the move up on its next step.
    void Teleport(engine::Vec3 p) { player->transform().SetPosition(p); }

    std::unique_ptr<havoc_test::TestWorld> w;
    GameManager* gm = nullptr;
    Player* player = nullptr;
    UIManager* ui = nullptr;
};

}  // namespace props_test
