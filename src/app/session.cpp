/*
 * Brings one run of the game up and takes it down again. Start goes from the data dir and log file
 * over the content dir, text language, platform and preferences to the world and scene 0; what it
 * cannot do without puts a reason in error_ and returns false, while an unwritable log file only
 * costs a warning. Stop reads platformStarted_ and stopped_ to learn how far Start came and
 * whether it has run before. CountersSystem lives in the world and switches the frame counters.
 */
#include "app/session.h"

#include <cerrno>

#include "app/paths.h"
#include "game_library.h"
#include "kit/DeveloperOptions.h"
#include "kit/FPSCounter.h"
#include "kit/SimpleEncryption.h"
#include "kit/Singleton.h"
#include "ui/PerformanceCounter.h"
#include "platform/base/log.h"
#include "platform/core/strings.h"
#include "platform/scene/services.h"

namespace elog = engine::log;

namespace {

// The frame-time and FPS counters that content keeps hidden come up in every scene that is
// loaded while --show-fps was given or developer mode is on; switching developer mode off hides
// them again (unless --show-fps holds them).
class CountersSystem : public engine::WorldSystem {
public:
    explicit CountersSystem(engine::World& w) : world_(w) {
        w.AddSystem(this);
        // The callback captures this, so the token is kept for the destructor: left subscribed,
        // the next switch of developer mode would call into a destroyed object.
        devModeToken_ = QUORIX::DeveloperOptions::OnSwitchedDevMode.Subscribe([this](bool on) {
            devMode_ = on;
            Apply();
        });
    }
    ~CountersSystem() override {
        QUORIX::DeveloperOptions::OnSwitchedDevMode.Unsubscribe(devModeToken_);
        world_.RemoveSystem(this);
    }
    void SetShowFps(bool on) {
        showFps_ = on;
        Apply();
    }
    void OnSceneLoaded(engine::World&) override { Apply(); }

private:
    void Apply() {
        const bool show = showFps_ || devMode_;
        // Hidden counters are inactive objects, so the search has to take those in, or a counter
        // once switched off could not be found to switch on again.
        for (auto* c : world_.FindObjectsOfType<PerformanceCounter>(true)) c->gameObject().SetActive(show);
        for (auto* c : world_.FindObjectsOfType<QUORIX::FPSCounter>(true)) c->gameObject().SetActive(show);
    }
    engine::World& world_;
    QUORIX::KitEvent<bool>::Token devModeToken_;
    bool showFps_ = false;
    bool devMode_ = false;
};

}  // namespace

bool Session::Start(const Options& o, const char* argv0) {
    dataDir_ = o.dataDir.empty() ? DefaultDataDir() : o.dataDir;
    contentDir_ = o.contentDir;
    error_.clear();
    if (!EnsurePrivateDir(dataDir_, error_)) return false;
    const std::string logFile = dataDir_ + "/havoc.log";
    if (!elog::OpenFile(logFile)) {
        // Read errno at once; building the message or logging may change it.
        int err = errno;
        elog::Warning("Cannot write the log file " + logFile + " (" + engine::PlainError(err) +
                      "); logging to the terminal only");
    }
    if (contentDir_.empty()) {
        ContentSearch found = FindContentDir(argv0);
        if (found.dir.empty()) {
            error_ = ContentNotFoundMessage(found);
            return false;
        }
        contentDir_ = found.dir;
    }
    // The language of the texts: asked for, or the locale's where the game has its texts.
    const engine::StringTable& texts = engine::TextsOf(contentDir_);
    std::string language = o.lang.empty() ? engine::LanguageFromEnvironment(texts.Languages()) : o.lang;
    if (!o.lang.empty() && !texts.HasLanguage(o.lang)) {
        std::string have;
        for (const std::string& l : texts.Languages()) {
            if (!have.empty()) have += ", ";
            have += l;
        }
        error_ = "--lang " + o.lang + ": the game's texts are in ";
        error_ += have.empty() ? std::string("no language (text/strings.json is missing)") : have;
        return false;
    }
    engine::SetTextLanguage(language);
    elog::Info("Texts in " + language + (o.lang.empty() ? " (from the locale)" : ""));
    elog::Info("Gallery Havoc starting: content " + contentDir_ + ", data " + dataDir_);
    // Follows the data dir check, since the platform is handed that dir; a screenshot run is
    // headless as well. platformStarted_ is set right after, so Stop also tears down a run whose
    // scene fails to load below.
    engine::StartPlatform({o.headless || !o.screenshot.empty(), dataDir_});
    platformStarted_ = true;
    // Tests whether the option was given, not its value, so a level index of 0 is written too.
    if (o.levelIndex) engine::prefs::SetInt("LevelManager", *o.levelIndex);
    if (o.levelNumber) engine::prefs::SetInt("LevelCounter", *o.levelNumber);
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
    // Comes before the scene is loaded: the system has to be in the world by then for
    // OnSceneLoaded to reach it.
    world_->Service<CountersSystem>().SetShowFps(o.showFps);
    if (!world_->LoadSceneNow(0)) {
        error_ = "the game scene could not be loaded (the errors above say why; they are in " + logFile + " too)";
        elog::Error("The game scene could not be loaded; see the errors above");
        return false;
    }
    return true;
}

void Session::Stop() {
    if (stopped_) return;
    stopped_ = true;
    if (!platformStarted_) {
        // It never got as far as the data dir: nothing to close, nothing to say.
        return;
    }
    // Quit the world while the platform still runs and free it only afterwards; the last line is
    // logged before the file closes, so that it gets in.
    if (world_) world_->Quit();
    QUORIX::SingletonScriptable::NotifyQuitting();
    engine::StopPlatform();
    world_.reset();
    elog::Info("Gallery Havoc stopped");
    elog::CloseFile();
}
