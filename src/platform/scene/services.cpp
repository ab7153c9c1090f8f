/*
 * Keeps one process-wide set of devices, input axes and records, and routes the static calls of
 * game code to it. StartPlatform opens the chosen backends and clears the records; a haptics or
 * audio call that comes earlier opens a headless device on demand. InstallEngineSystems then ties
 * a world to this state: a system that updates the services each frame, plus the loaders for audio
 * clips and code-drawn textures. The state is shared by all worlds and outlives them.
 */
#include "platform/scene/services.h"

#include <memory>

#include "platform/analytics/analytics.h"
#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/haptics/haptics.h"
#include "platform/input/input_axes.h"
#include "platform/prefs/preferences_store.h"
#include "platform/scene/audio_components.h"
#include "platform/scene/link_opener.h"
#include "platform/render/procedural_art.h"
#include "platform/render/procedural_textures.h"
#include "platform/core/resources.h"

namespace engine {

namespace {

struct Platform {
    PlatformConfig config;
    std::unique_ptr<Haptics> haptics;
    std::unique_ptr<AudioDevice> audio;
    InputAxes axes;
    // Pulses and addresses are recorded with real backends as well as headless ones, and the lists
    // grow until they are cleared or StartPlatform runs.
    std::vector<int> sent;
    std::vector<std::string> urls;
    bool started = false;
};

Platform& P() {
    // Built on first use, so calls made during static initialisation or before StartPlatform find
    // it ready.
    static Platform p;
    return p;
}

Haptics& H() {
    Platform& p = P();
    // Also reached after StopPlatform, which drops the haptics: a late call gets a headless device
    // instead of a null pointer.
    if (!p.haptics) p.haptics = OpenHaptics(HapticsBackendChoice::Headless);
    return *p.haptics;
}

// Starts at 1 and rises with each device opened, so the first device already has epoch 2.
uint64_t g_epoch = 1;

AudioDevice& A() {
    Platform& p = P();
    if (!p.audio) {
        p.audio = OpenAudio(AudioBackendChoice::Headless);
        // Even the on-demand device counts, so that clips uploaded to it are known to be stale
        // once StartPlatform replaces it.
        ++g_epoch;
    }
    return *p.audio;
}

class ServicesSystem : public WorldSystem {
public:
    // The world holds a plain pointer to this system, so the destructor must take it out again,
    // and the world must still be alive then.
    explicit ServicesSystem(World& w) : world_(w) { w.AddSystem(this); }
    ~ServicesSystem() override { world_.RemoveSystem(this); }
    void OnFrame(World& w, float) override {
        // Uses the unscaled frame time instead of the step passed in, so that slowing or pausing
        // game time does not hold up rumble, sound or input.
        float real = w.time().unscaledDeltaTime;
        ReapLinkOpeners();
        P().axes.Update(real);
        H().Update(real);
        A().Update(real);
        SocialSdk::SharedInstance().Update();
        AnalyticsClient::SharedInstance().Update();
    }

private:
    World& world_;
};

}  // namespace

void StartPlatform(const PlatformConfig& config) {
    Platform& p = P();
    // Stored for later calls as well: OpenURL and IsHeadless read the headless flag from here.
    p.config = config;
    if (config.dataDir.empty()) Prefs().OpenInMemory();
    else OpenPrefsInDataDir(config.dataDir);
    p.haptics = OpenHaptics(config.headless ? HapticsBackendChoice::Headless : HapticsBackendChoice::Auto);
    // Clips and sources belong to the device: a new device starts with none.
    p.audio = OpenAudio(config.headless ? AudioBackendChoice::Headless : AudioBackendChoice::Auto);
    // Must follow every change of device, or holders comparing epochs would go on using clips of
    // the one just destroyed.
    ++g_epoch;
    p.sent.clear();
    p.urls.clear();
    // Input held or scripted before a restart would otherwise carry over into the new run.
    p.axes.ReleaseAll();
    p.axes.ClearScriptedAxes();
    ConfigureAnalyticsOutput(config.dataDir);
    p.started = true;
}

void StopPlatform() {
    ShutdownAnalytics();
    Prefs().Save();
    P().haptics.reset();
}

AudioDevice& AudioDeviceInstance() { return A(); }
uint64_t DeviceEpoch() { return g_epoch; }

// The number after a texture name's prefix ("art12" -> 12), or 0 when there is none.
static uint32_t NumberAfter(const std::string& name, size_t prefix) {
    uint32_t n = 0;
    for (size_t i = prefix; i < name.size(); ++i) {
        // Any non-digit rejects the whole name, so "art1x" gives 0. The size test comes before the
        // multiplication, so n stays at or below 1000009 and cannot overflow 32 bits.
        if (name[i] < '0' || name[i] > '9' || n > 100000) return 0;
        n = n * 10 + uint32_t(name[i] - '0');
    }
    return n;
}

// Pictures that content names are drawn by code: "splash<N>" (paint splash patterns, one per
// seed), "art<N>" (a painting, each number its own picture), "tapestry<N>" (a woven hanging),
// "vasepaint" (a Greek vase's painted wall), "circle", "ring" and "soft" (the round particle).
static std::shared_ptr<void> LoadProceduralTexture(ResourceStore&, const std::string& name, std::string& error) {
    // Each picture is drawn only when its pixels are first needed (a headless run never draws one).
    std::function<TextureDef()> draw;
    // The size is declared before anything is drawn, so each branch must give the same size here
    // as it passes to its generator.
    int w = 0, h = 0;
    if (name.rfind("splash", 0) == 0) {
        uint32_t seed = 1;
        // Hashes whatever follows the prefix, digits or not: "splash1" gives 1 * 31 + 49 = 80, and
        // plain "splash" keeps seed 1. Overflow simply wraps.
        for (char c : name.substr(6)) seed = seed * 31 + static_cast<uint32_t>(c);
        w = h = 256;
        draw = [seed] { return GenerateSplashTexture(256, seed); };
    } else if (name.rfind("art", 0) == 0 && NumberAfter(name, 3) > 0) {
        // Known to be above 0 here: "art" and "art0" fail the branch test and end in the error
        // below.
        uint32_t n = NumberAfter(name, 3);
        w = 144, h = 96;
        draw = [n] { return GenerateArtTexture(144, 96, n); };
    } else if (name.rfind("tapestry", 0) == 0 && NumberAfter(name, 8) > 0) {
        uint32_t n = NumberAfter(name, 8);
        w = 96, h = 128;
        draw = [n] { return GenerateTapestryTexture(96, 128, n); };
    } else if (name == "vasepaint") {
        w = h = 64;
        draw = [] { return GenerateVaseTexture(64, 64); };
    } else if (name == "circle") {
        w = h = 128;
        draw = [] { return GenerateCircleTexture(128, 0); };
    } else if (name == "ring") {
        w = h = 128;
        draw = [] { return GenerateCircleTexture(128, 0.12f); };
    } else if (name == "soft") {
        w = h = 64;
        draw = [] { return GenerateParticleTexture(64); };
    } else {
        error = "no texture named \"" + name +
                "\" (splash<N>, art<N>, tapestry<N>, vasepaint, circle, ring or soft; N from 1)";
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name = name;
    // The drawing function is captured by value because it runs after this loader has returned.
    t->DrawOnFirstUse(w, h, [draw] {
        TextureDef def = draw();
        // A member of a local is not moved implicitly, so without std::move the whole pixel buffer
        // would be copied.
        if (def.format != TextureFormat::Alpha8) return std::move(def.pixels);
        // One coverage byte per texel: white with that alpha.
        std::vector<uint8_t> rgba(def.pixels.size() * 4);
        for (size_t i = 0; i < def.pixels.size(); ++i) {
            // A coverage byte of 200 becomes 255, 255, 255, 200, so a 64 by 64 picture grows from
            // 4096 to 16384 bytes.
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
            rgba[i * 4 + 3] = def.pixels[i];
        }
        return rgba;
    });
    return t;
}

void InstallEngineSystems(World& w) {
    // Called for its side effect: the system's constructor adds it to the world's frame updates.
    w.Service<ServicesSystem>();
    RegisterAudioClipLoader(w);
    w.resources().RegisterKind(Texture::kKind, LoadProceduralTexture);
}

InputAxes& InputAxesInstance() { return P().axes; }

namespace prefs {
int GetInt(const std::string& key, int d) { return Prefs().GetInt(key, d); }
void SetInt(const std::string& key, int v) { Prefs().SetInt(key, v); }
float GetFloat(const std::string& key, float d) { return Prefs().GetFloat(key, d); }
void SetFloat(const std::string& key, float v) { Prefs().SetFloat(key, v); }
std::string GetString(const std::string& key, const std::string& d) { return Prefs().GetString(key, d); }
void SetString(const std::string& key, const std::string& v) { Prefs().SetString(key, v); }
bool HasKey(const std::string& key) { return Prefs().HasKey(key); }
void DeleteKey(const std::string& key) { Prefs().DeleteKey(key); }
void Save() { Prefs().Save(); }
std::optional<int> TryGetInt(const std::string& key) { return Prefs().TryGetInt(key); }
std::string Describe(const std::string& key) { return Prefs().Describe(key); }
bool SetInts(std::initializer_list<std::pair<std::string_view, int>> entries) {
    PrefsBatch batch;
    // Only fills the batch; the store is touched by the single Commit, whose result tells the
    // caller whether the values were written.
    for (const auto& [key, value] : entries) batch.SetInt(key, value);
    return Prefs().Commit(batch);
}
}  // namespace prefs

namespace haptics {
void SetEnabled(bool on) { H().SetEnabled(on); }
bool Enabled() { return H().IsEnabled(); }
void Pulse(int pattern) {
    HapticPattern p = HapticPatternFromIndex(pattern);
    // A pulse dropped here is not recorded either, so Sent lists just what went to the device.
    if (!H().IsEnabled() || p == HapticPattern::None) return;
    H().Pulse(p);
    P().sent.push_back(pattern);
}
const std::vector<int>& Sent() { return P().sent; }
void ClearSent() { P().sent.clear(); }
}  // namespace haptics

namespace input {
float GetAxis(const std::string& name) { return P().axes.GetAxis(name); }
void SetScriptedAxes(float h, float v) { P().axes.SetScriptedAxes(h, v); }
void ClearScriptedAxes() { P().axes.ClearScriptedAxes(); }
}  // namespace input

namespace application {

bool OpenURL(const std::string& url) {
    // Only web addresses: anything else (file:, javascript:, a bare path) is refused.
    bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    // Kept as an array so that sizeof counts the terminating NUL; as a plain C string the search
    // would miss a NUL embedded in the address.
    static constexpr char kUnsafe[] = "\n\r\t \"'`\\";  // and the terminating NUL
    bool clean = url.find_first_of(std::string(kUnsafe, sizeof kUnsafe)) == std::string::npos && url.size() < 2048;
    if (!web || !clean || url.size() <= 8) {
        log::Warning("Refusing to open \"" + url + "\": only http and https addresses are opened");
        return false;
    }
    // Recorded before the opener starts, so OpenedUrls also lists an address whose opener then
    // failed.
    P().urls.push_back(url);
    if (P().config.headless) {
        log::Info("Would open " + url);
        return true;
    }
    return StartLinkOpener(url);
}

const std::vector<std::string>& OpenedUrls() { return P().urls; }

void Quit() {
    // Only a request to the current world; without one the call does nothing.
    if (World* w = World::Current()) w->RequestQuit();
}

bool IsHeadless() { return P().config.headless; }

}  // namespace application

}  // namespace engine
