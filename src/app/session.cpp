#include "app/session.h"

#include "app/paths.h"
#include "game_library.h"
#include "kit/FPSCounter.h"
#include "kit/SimpleEncryption.h"
#include "kit/Singleton.h"
#include "ui/PerformanceCounter.h"
#include "platform/base/log.h"
#include "platform/scene/services.h"

namespace elog = engine::log;

namespace {

// With --show-fps the frame-time and FPS counters that content keeps hidden come up in every
// scene that is loaded.
class ShowFpsSystem : public engine::WorldSystem {
public:
    explicit ShowFpsSystem(engine::World& w) : world_(w) { w.AddSystem(this); }
    ~ShowFpsSystem() override { world_.RemoveSystem(this); }
    void OnSceneLoaded(engine::World& w) override { Show(w); }
    static void Show(engine::World& w) {
        for (auto* c : w.FindObjectsOfType<PerformanceCounter>(true)) c->gameObject().SetActive(true);
        for (auto* c : w.FindObjectsOfType<QUORIX::FPSCounter>(true)) c->gameObject().SetActive(true);
    }

private:
    engine::World& world_;
};

}  // namespace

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
    // The cipher key of the encrypted preferences; without it they are refused (one warning).
    QUORIX::SimpleEncryption::ClearKey();
    QUORIX::LoadEncryptionSettings(contentDir_);
    engine::WorldConfig cfg;
    cfg.contentDir = contentDir_;
    cfg.dataDir = dataDir_;
    cfg.seed = o.seed;
    world_ = std::make_unique<engine::World>(cfg);
    engine::InstallEngineSystems(*world_);
    if (o.showFps) world_->Service<ShowFpsSystem>();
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
