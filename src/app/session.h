// One run of the game: the world with its content and data dirs, the platform services and the
// game scene loaded. Shared by the headless runner, the window and the tools.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "platform/core/world.h"

class Session {
public:
    // Sets up the data dir (created owner-only), logging, preferences, analytics and the world;
    // false with the reason in error() when something needed is missing (a data dir that cannot
    // be used, no content, a broken scene). The executable locks the data dir before (main.cpp).
    bool Start(const Options& options, const char* argv0);
    // Why Start failed, in one line for the player.
    const std::string& error() const { return error_; }
    void Stop();
    engine::World& world() { return *world_; }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& contentDir() const { return contentDir_; }

private:
    std::unique_ptr<engine::World> world_;
    std::string dataDir_, contentDir_, error_;
    bool stopped_ = false;
    bool platformStarted_ = false;
};
