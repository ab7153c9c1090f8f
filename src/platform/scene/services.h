// The engine services game code reaches through static calls, chosen at start-up: preferences
// store, haptics, the joystick axes, opening links, and the application's lifetime. Each has a
// real and a headless backend behind it; tests read what the headless ones recorded.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/math.h"

namespace engine {

class World;
class InputAxes;

// What start-up chooses: the data dir (preferences, analytics files, log) and whether devices
// (gamepad rumble, sound card) are used or replaced by headless backends.
struct PlatformConfig {
    bool headless = true;
    std::string dataDir;  // empty: preferences in memory, analytics not written
};
// Opens the preferences store, haptics and the analytics output. Safe to call again (tests).
void StartPlatform(const PlatformConfig& config);
// At quit: analytics buffers are written, devices closed.
void StopPlatform();
// The per-frame updates of the services (input, haptics, analytics callbacks and flushes).
void InstallEngineSystems(World& w);
InputAxes& InputAxesInstance();
class AudioDevice;
// The program's sound device (headless until StartPlatform opens the real one).
AudioDevice& AudioDeviceInstance();
// Counts the sound devices opened so far (clips uploaded to an older one are uploaded again).
uint64_t DeviceEpoch();

// Preferences store (SQLite in the data dir; in memory until the app opens it).
namespace prefs {
int GetInt(const std::string& key, int defaultValue = 0);
void SetInt(const std::string& key, int value);
float GetFloat(const std::string& key, float defaultValue = 0);
void SetFloat(const std::string& key, float value);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
void SetString(const std::string& key, const std::string& value);
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void Save();
// The integer under `key`; nothing when it is absent, of another type or beyond 32 bits.
std::optional<int> TryGetInt(const std::string& key);
// What `key` holds, for messages: "the integer 5", "the text \"abc\"", ...; empty when absent.
std::string Describe(const std::string& key);
// Writes several integers in one commit: a kill or a failed write keeps all of them or none.
bool SetInts(std::initializer_list<std::pair<std::string_view, int>> entries);
}  // namespace prefs

// Haptic pulses: Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact,
// RigidImpact, SoftImpact, None (0 to 9).
namespace haptics {
void SetEnabled(bool on);
bool Enabled();
void Pulse(int pattern);
// Patterns sent while enabled, in order (headless and real).
const std::vector<int>& Sent();
void ClearSent();
}  // namespace haptics

// Joystick axes "Horizontal" and "Vertical", −1..1.
namespace input {
float GetAxis(const std::string& name);
// Headless / bot steering.
void SetScriptedAxes(float horizontal, float vertical);
void ClearScriptedAxes();
}  // namespace input

namespace application {
// Opens an http or https address with the system's opener; anything else is refused with a
// warning. Returns whether an opener was started (headless: recorded, not started). The opener
// is reaped on a later frame; when it could not be started, or ends saying it found no browser,
// one warning says so.
bool OpenURL(const std::string& url);
const std::vector<std::string>& OpenedUrls();
void Quit();
bool IsHeadless();
}  // namespace application

}  // namespace engine
