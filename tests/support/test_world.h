// Test fixture helper: a headless world with a fixed frame time and seed, built from a small
// scene (JSON text or a fixture file) and stepped deterministically.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/base/log.h"
#include "platform/core/world.h"

namespace havoc_test {

inline std::string FixtureDir(const std::string& sub) {
    return std::string(HAVOC_SOURCE_DIR) + "/tests/fixtures/" + sub;
}
inline std::string ContentDir() { return std::string(HAVOC_SOURCE_DIR) + "/content"; }

// A scratch directory that is removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("havoc-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string Write(const std::string& rel, const std::string& text) const {
        auto p = path / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    std::string str() const { return path.string(); }
};

class TestWorld {
public:
    static constexpr float kFrame = 1.0f / 90.0f;

    explicit TestWorld(std::string contentDir = ContentDir(), uint64_t seed = 1) {
        engine::log::SetQuiet(true);
        engine::WorldConfig cfg;
        cfg.contentDir = std::move(contentDir);
        cfg.seed = seed;
        world = std::make_unique<engine::World>(cfg);
    }
    engine::World& operator*() { return *world; }
    engine::World* operator->() { return world.get(); }

    // Loads scene JSON text (written to a temp file so errors name a real file).
    bool LoadText(const std::string& json) {
        auto file = tmp.Write("scene.json", json);
        // The text becomes build index 0, so a reload brings it back.
        world->SetScenes({file});
        return world->LoadSceneNow(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step(kFrame);
    }
    // Steps until at least `seconds` of game time have passed.
    void Seconds(double seconds) {
        double end = world->time().time + seconds;
        while (world->time().time + 1e-9 < end) world->Step(kFrame);
    }

    TempDir tmp;
    std::unique_ptr<engine::World> world;
};

}  // namespace havoc_test
