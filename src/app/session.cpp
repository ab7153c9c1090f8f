#include "app/session.h"

#include "app/paths.h"
#include "game_library.h"
#include "kit/Singleton.h"
#include "platform/base/log.h"
#include "platform/scene/services.h"

namespace elog = engine::log;

bool Session::Start(const Options& o, const char* argv0) {
    dataDir_ = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    contentDir_ = o.contentDir.empty() ? DefaultContentDir(argv0) : o.contentDir;
    std::string err;
    if (!EnsurePrivateDir(dataDir_, err)) {
        elog::Error(err);
        return false;
    }
    elog::OpenFile(dataDir_ + "/havoc.log");
    elog::Info("Gallery Havoc starting: content " + contentDir_ + ", data " + dataDir_);
    engine::StartPlatform({o.headless || !o.screenshot.empty(), dataDir_});
    if (o.levelIndex) engine::prefs::SetInt("LevelManager", *o.levelIndex);
    RegisterGameTypes();
    engine::WorldConfig cfg;
    cfg.contentDir = contentDir_;
    cfg.dataDir = dataDir_;
    cfg.seed = o.seed;
    world_ = std::make_unique<engine::World>(cfg);
    engine::InstallEngineSystems(*world_);
    if (!world_->LoadSceneNow(0)) {
        elog::Error("The game scene could not be loaded; see the errors above");
        return false;
    }
    return true;
}

void Session::Stop() {
    if (stopped_) return;
    stopped_ = true;
    if (world_) world_->Quit();
    QUORIX::SingletonScriptable::NotifyQuitting();
    engine::StopPlatform();
    world_.reset();
    elog::Info("Gallery Havoc stopped");
    elog::CloseFile();
}
