// One run of the game: the world with its content and data dirs, the platform services and the
// game scene loaded. Shared by the headless runner, the window and the tools.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "platform/core/world.h"

class Session {
public:
    // Sets up logging, the data dir, preferences, analytics and the world; false with the reason
    // logged when something needed is missing (no content, a broken scene).
    bool Start(const Options& options, const char* argv0);
    void Stop();
    engine::World& world() { return *world_; }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& contentDir() const { return contentDir_; }

private:
    std::unique_ptr<engine::World> world_;
    std::string dataDir_, contentDir_;
    bool stopped_ = false;
};
