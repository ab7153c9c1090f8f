/*
 * Stores what each input source last reported and works out a two-axis reading on demand.
 * HandleEvent and the setters only record state; Update, called once per frame, moves the keyboard
 * ramp toward the held keys and advances a playing script; the const getters then compare the
 * sources afresh on each read. So a stick or held-script change shows at once, while a key press
 * reaches GetAxis only after the next Update and GetAxisRaw immediately.
 */
#include "platform/input/input_axes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/base/log.h"
#include "platform/input/stick_math.h"

namespace engine {

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Moves one axis by one frame. With sensitivity 3 and dt 0.1, a press takes 0 to 0.3; reversing
// from 0.6 with snap restarts at 0 and gives -0.3, where without snap it would still read 0.3.
float Ramp(float current, int target, float dt, const KeyboardAxisDef& d) {
    if (target != 0) {
        if (d.snap && current * static_cast<float>(target) < 0) current = 0;
        // Negated so that a NaN rate also jumps at once instead of spreading into the ramp.
        if (!(d.sensitivity > 0)) return static_cast<float>(target);
        return MoveTowards(current, static_cast<float>(target), d.sensitivity * dt);
    }
    if (!(d.gravity > 0)) return 0;
    return MoveTowards(current, 0, d.gravity * dt);
}

}  // namespace

// `def` has been moved from by the time joystick_ is built, so it reads def_, which relies on def_
// being declared first. Key names are upper-cased once here because KeyDirection compares them
// exactly with the upper-cased names in keysDown_.
InputAxes::InputAxes(InputAxesDef def) : def_(std::move(def)), joystick_(def_.joystick) {
    for (auto* keys : {&def_.leftKeys, &def_.rightKeys, &def_.upKeys, &def_.downKeys})
        for (std::string& k : *keys) k = Upper(k);
}

float InputAxes::Pick(std::string_view name, Vec2 axes) const {
    if (name == "Horizontal") return axes.x;
    if (name == "Vertical") return axes.y;
    log::WarningOnce("input-axis:" + std::string(name), "Input: unknown axis \"" + std::string(name) +
                                                            "\" (reads 0; known: \"Horizontal\", \"Vertical\")");
    return 0;
}

float InputAxes::GetAxis(std::string_view name) const { return Pick(name, Axes()); }
float InputAxes::GetAxisRaw(std::string_view name) const { return Pick(name, AxesRaw()); }

Vec2 InputAxes::Axes() const { return Combine(keyboardRamp_, nullptr); }
Vec2 InputAxes::AxesRaw() const { return Combine(KeyboardRaw(), nullptr); }

// Runs the same selection as Axes with the ramped keyboard, so a released key can still count as
// Keyboard until its ramp reaches 0.
InputSource InputAxes::ActiveSource() const {
    InputSource source = InputSource::None;
    Combine(keyboardRamp_, &source);
    return source;
}

Vec2 InputAxes::Combine(Vec2 keyboard, InputSource* source) const {
    struct Candidate {
        InputSource source;
        Vec2 value;
    };
    // The order is the tie-break, since the loop replaces the best only on a strictly greater
    // length. A joystick at (0.71, 0.71) has length about 1 and loses both axes to W+D at (1, 1),
    // length 1.41.
    const Candidate candidates[] = {
        {InputSource::Script, ScriptValue()},
        {InputSource::Joystick, joystick_.Axes()},
        {InputSource::Gamepad, ApplyRadialDeadZone(stick_, def_.gamepadDeadZone)},
        {InputSource::Keyboard, keyboard},
    };
    Candidate best{InputSource::None, {}};
    // Starting from 0 keeps a resting source from winning: a script holding (0, 0) leaves the
    // other sources in charge.
    float bestLength = 0;
    for (const Candidate& c : candidates) {
        float length = c.value.Length();
        if (length > bestLength) {
            best = c;
            bestLength = length;
        }
    }
    if (source) *source = best.source;
    return best.value;
}

// Opposite directions cancel and duplicates count once: A with D gives 0, D with Right gives 1.
int InputAxes::KeyDirection(const std::vector<std::string>& negative, const std::vector<std::string>& positive) const {
    auto anyDown = [&](const std::vector<std::string>& keys) {
        for (const std::string& k : keys)
            if (std::find(keysDown_.begin(), keysDown_.end(), k) != keysDown_.end()) return true;
        return false;
    };
    return (anyDown(positive) ? 1 : 0) - (anyDown(negative) ? 1 : 0);
}

Vec2 InputAxes::KeyboardRaw() const {
    return {static_cast<float>(KeyDirection(def_.leftKeys, def_.rightKeys)),
            static_cast<float>(KeyDirection(def_.downKeys, def_.upKeys))};
}

Vec2 InputAxes::ScriptValue() const {
    switch (scriptMode_) {
        case ScriptMode::Off: return {};
        case ScriptMode::Held: return scriptHeld_;
        case ScriptMode::Timeline: return SampleAxisScript(script_, scriptTime_);
    }
    return {};
}

void InputAxes::Update(float deltaTime) {
    // A zero dt stops gradual movement and script time, yet a snap or a jump-at-once rate still
    // takes effect.
    float dt = (std::isfinite(deltaTime) && deltaTime > 0) ? deltaTime : 0.0f;
    Vec2 raw = KeyboardRaw();
    keyboardRamp_.x = Ramp(keyboardRamp_.x, static_cast<int>(raw.x), dt, def_.keyboard);
    keyboardRamp_.y = Ramp(keyboardRamp_.y, static_cast<int>(raw.y), dt, def_.keyboard);
    if (scriptMode_ == ScriptMode::Timeline) scriptTime_ += dt;
}

bool InputAxes::HandleEvent(const InputEvent& event) {
    switch (event.kind) {
        case InputEventKind::None: return false;
        case InputEventKind::Pointer: return HandlePointer(event.pointer);
        case InputEventKind::Key: SetKey(event.key, event.down); return true;
        case InputEventKind::GamepadStick: SetGamepadStick(event.stick); return true;
        case InputEventKind::FocusLost: ReleaseAll(); return true;
    }
    return false;
}

void InputAxes::SetKey(std::string_view keyName, bool down) {
    std::string key = Upper(keyName);
    auto it = std::find(keysDown_.begin(), keysDown_.end(), key);
    // push_back may invalidate `it`, but the next line stops at !down before using it. Repeated
    // presses add no second entry, so one release is enough.
    if (down && it == keysDown_.end()) keysDown_.push_back(std::move(key));
    if (!down && it != keysDown_.end()) keysDown_.erase(it);
}

bool InputAxes::IsKeyDown(std::string_view keyName) const {
    return std::find(keysDown_.begin(), keysDown_.end(), Upper(keyName)) != keysDown_.end();
}

void InputAxes::SetGamepadStick(Vec2 stick) {
    // One bad component discards both, so a half-valid direction is never stored.
    if (!std::isfinite(stick.x) || !std::isfinite(stick.y)) stick = {};
    stick_ = {std::clamp(stick.x, -1.0f, 1.0f), std::clamp(stick.y, -1.0f, 1.0f)};
}

// The ramp is zeroed too, so the keyboard stops at once instead of gliding down at the gravity
// rate. Script state is left running.
void InputAxes::ReleaseAll() {
    keysDown_.clear();
    keyboardRamp_ = {};
    joystick_.Release();
    stick_ = {};
}

void InputAxes::SetScriptedAxes(float horizontal, float vertical) {
    auto clamp = [](float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; };
    scriptMode_ = ScriptMode::Held;
    scriptHeld_ = {clamp(horizontal), clamp(vertical)};
}

void InputAxes::ClearScriptedAxes() {
    scriptMode_ = ScriptMode::Off;
    scriptHeld_ = {};
    script_ = {};
    scriptTime_ = 0;
}

void InputAxes::PlayAxisScript(AxisScript script) {
    // A key without a usable time cannot be placed on the timeline (and would break the sort).
    std::erase_if(script.keys, [](const AxisKey& k) { return !std::isfinite(k.time); });
    // Stable, so keys that share a time keep the order the caller gave them.
    std::stable_sort(script.keys.begin(), script.keys.end(),
                     [](const AxisKey& a, const AxisKey& b) { return a.time < b.time; });
    script_ = std::move(script);
    scriptTime_ = 0;
    scriptMode_ = ScriptMode::Timeline;
}

// A held value never counts as finished. A finished timeline stays in Timeline mode, so
// IsScriptActive remains true until ClearScriptedAxes or SetScriptedAxes changes the mode.
bool InputAxes::IsScriptFinished() const {
    return scriptMode_ == ScriptMode::Timeline && scriptTime_ >= AxisScriptLength(script_);
}

}  // namespace engine
