// Helpers for the whole-game tests: play the shipped content headless with the bot, in this
// process, from a scratch data dir.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
