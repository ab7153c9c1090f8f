// A headless level for the characters' and the player's tests: the managers, a 40 x 40 m floor
// with a navigation surface, the player and a shut exit, from tests/fixtures/characters/hall.json.
// Tests add their own guards, visitors and items to the level root before loading.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/AudioManager.h"
#include "flow/GameManager.h"
#include "game_library.h"
#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/scene/services.h"
#include "player/Player.h"
#include "support/test_world.h"

namespace gametest {

using Json = nlohmann::json;

inline Json LoadFixture(const std::string& sub, const std::string& file) {
    std::ifstream in(havoc_test::FixtureDir(sub) + "/" + file);
    return Json::parse(in);
}

// A waypoint group under a character: children at the given world-relative offsets (local to
// the character), each with a marker renderer and a heading.
inline Json PathJson(const std::vector<std::vector<float>>& points, const std::vector<float>& headings = {}) {
    Json children = Json::array();
    for (size_t i = 0; i < points.size(); ++i) {
        Json wp = {{"name", "WP" + std::to_string(i)},
                   {"position", points[i]},
                   {"components", Json::array({{{"type", "MeshRenderer"}, {"mesh", "sphere"}}})}};
        if (i < headings.size()) wp["rotation"] = {0, headings[i], 0};
        children.push_back(wp);
    }
    return {{"name", "Path"}, {"components", Json::array({{{"type", "Destination"}}})}, {"children", children}};
}

struct CharacterSpec {
    std::string name;
    std::vector<float> position{0, 0, 0};
    std::vector<std::vector<float>> waypoints;  // local to the character
    std::vector<float> headings;
    std::vector<float> waitingTime{0.5f, 0.5f};
    float speed = 3.5f;
    float hitDistance = 1.0f;
    int emojis = 2;
};

inline Json CharacterJson(const std::string& type, const CharacterSpec& s) {
    Json emoji = Json::array();
    Json children = Json::array();
    for (int i = 0; i < s.emojis; ++i) {
        std::string n = "Emoji" + std::to_string(i);
        emoji.push_back({{"ref", "./" + n}});
        children.push_back({{"name", n}, {"components", Json::array({{{"type", "ParticleSystem"}}})}});
    }
    if (!s.waypoints.empty()) children.push_back(PathJson(s.waypoints, s.headings));
    Json self = {{"type", type}, {"waitingTime", s.waitingTime}, {"emoji", emoji}};
    if (type == "Guard") self["hitDistance"] = s.hitDistance;
    return {{"name", s.name},
            {"position", s.position},
            {"components",
             Json::array({{{"type", "NavMeshAgent"}, {"speed", s.speed}},
                          {{"type", "Animator"}, {"controller", "character"}},
                          {{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}, {"center", {0, 0.9, 0}}},
                          self})},
            {"children", children}};
}

// Where tests add objects: the children of the shown level root.
inline Json& LevelObjects(Json& scene) {
    for (Json& o : scene["objects"])
        if (o["name"] == "Levels") return o["children"][0]["children"];
    throw std::runtime_error("hall fixture without Levels");
}
inline Json* FindObject(Json& list, const std::string& name) {
    for (Json& o : list)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        engine::InstallEngineSystems(*w);
        // Not the tutorial: the first damage raises the alarm at once.
        engine::prefs::SetInt("LevelManager", 0);
        engine::prefs::SetInt("LevelCounter", 2);
        engine::haptics::SetEnabled(true);
        engine::haptics::ClearSent();
        engine::input::ClearScriptedAxes();
        engine::AudioDeviceInstance().ClearEvents();
        engine::log::ResetOnce();
        scene = LoadFixture("characters", "hall.json");
    }
    void TearDown() override { engine::input::ClearScriptedAxes(); }

    void Load() {
        ASSERT_TRUE(w.LoadText(scene.dump())) << (w->LastLoadErrors().empty() ? "" : w->LastLoadErrors()[0]);
    }
    void Add(Json object) { LevelObjects(scene).push_back(std::move(object)); }

    GameManager& gm() { return *GameManager::Instance(); }
    Player& player() { return *Player::Instance(); }
    template <class T>
    T* Get(const std::string& path) {
        engine::GameObject* go = w->Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // Plays that reached the sound device from the sound table's row of that name. (Counted by
    // source, not by clip name: the device's clip names are not reliable across worlds.)
    static int Plays(const std::string& row) {
        const AudioManager* audio = AudioManager::Instance();
        if (!audio) return 0;
        for (const QUORIX::Sound& s : audio->sounds) {
            if (s.name != row) continue;
            if (!s.source) return 0;
            const uint64_t packed = s.source->deviceSource;
            const engine::SourceId id{static_cast<uint32_t>(packed & 0xffffffffu), static_cast<uint32_t>(packed >> 32)};
            int n = 0;
            for (const auto& e : engine::AudioDeviceInstance().Events())
                n += e.type == engine::AudioEventType::Play && e.source == id;
            return n;
        }
        return 0;
    }
    static int Pulses(int pattern) {
        int n = 0;
        for (int p : engine::haptics::Sent()) n += p == pattern;
        return n;
    }
    // Steps frames until `done` holds (false after `seconds` of game time).
    template <class F>
    bool StepUntil(F done, double seconds) {
        double end = w->time().time + seconds;
        while (w->time().time < end) {
            if (done()) return true;
            w.Frames(1);
        }
        return done();
    }

    havoc_test::TestWorld w;
    Json scene;
    engine::LogCapture logs;
};

}  // namespace gametest
