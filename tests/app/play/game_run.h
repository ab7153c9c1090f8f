// Helpers for the whole-game tests: play the shipped content headless with the bot, in this
// process, from a scratch data dir.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "app/play_session.h"
#include "app/report.h"
#include "platform/base/log.h"
#include "platform/scene/services.h"
#include "support/test_world.h"

namespace gametest {

inline Options BaseOptions(const havoc_test::TempDir& data) {
    Options o;
    o.headless = true;
    o.contentDir = havoc_test::ContentDir();
    o.dataDir = data.str() + "/data";
    o.maxSeconds = 120;
    return o;
}

// Stores progress as a finished earlier session would have left it.
inline void SeedProgress(const Options& o, int levelIndex, int levelNumber) {
    std::filesystem::create_directories(o.dataDir);
    engine::StartPlatform({true, o.dataDir});
    engine::prefs::SetInt("LevelManager", levelIndex);
    engine::prefs::SetInt("LevelCounter", levelNumber);
    engine::prefs::Save();
    engine::StopPlatform();
}

inline int StoredInt(const Options& o, const std::string& key, int fallback) {
    engine::StartPlatform({true, o.dataDir});
    int v = engine::prefs::GetInt(key, fallback);
    engine::StopPlatform();
    return v;
}

inline std::vector<AttemptReport> Play(const Options& o) {
    // HAVOC_BOT_TRACE shows the log (and the bot's trace) while debugging a level.
    engine::log::SetQuiet(std::getenv("HAVOC_BOT_TRACE") == nullptr);
    PlaySession s;
    std::string error;
    EXPECT_TRUE(s.Start(o, "havoc", error)) << error;
    s.Run();
    return s.reports();
}

// The names of the shipped level roots, in order (the children of /Levels in the game scene).
// Read once per test program: every case name comes from it.
inline const std::vector<std::string>& ShippedLevelNames() {
    static const std::vector<std::string> names = [] {
        std::ifstream in(havoc_test::ContentDir() + "/scenes/game.json");
        nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
        std::vector<std::string> out;
        if (scene.is_discarded()) return out;
        for (const auto& o : scene.value("objects", nlohmann::json::array()))
            if (o.value("name", "") == "Levels")
                for (const auto& level : o.value("children", nlohmann::json::array()))
                    out.push_back(level.value("name", ""));
        return out;
    }();
    return names;
}

inline int ShippedLevelCount() { return static_cast<int>(ShippedLevelNames().size()); }

// A test name for level root `index`: "Root07_Level_8_Statue_Garden".
inline std::string LevelCaseName(int index) {
    const auto& names = ShippedLevelNames();
    std::string name = (index < 10 ? "Root0" : "Root") + std::to_string(index);
    std::string level = index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : "";
    bool gap = true;
    for (char c : level) {
        bool word = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (word && gap) name += '_';
        if (word) name += c;
        gap = !word;
    }
    return name;
}

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

inline std::string Describe(const std::vector<AttemptReport>& rs) {
    std::string s;
    for (auto& r : rs) s += r.ToJsonLine() + "\n";
    return s;
}

}  // namespace gametest
