// Clip player: plays one named clip at a time, each clip with its own playback speed (the spray
// motion of the aiming rig runs at 2.5 times its authored speed). Headless: it keeps which clip
// plays and where; the renderer poses from Sample(). Depends on engine_base (logging) and
// nlohmann_json (in the .cpp only).
//
// JSON layout: { "clips": [ {"name": "Spray 1", "length": 0.8, "speed": 1, "loop": true,
//                            "tracks": [ {"path": "SprayJet", "rotation": [[0, 0, -20, 0], [0.4, 0, 20, 0]]} ]} ] }
// A track turns the object at `path` (below the clip player's object) away from its rest
// rotation by Euler angles in degrees, keyed in seconds ([time, x, y, z], times rising, within the
// clip), interpolated smoothly between keys; a looping clip wraps from its last key to its first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/pose_sample.h"
#include "platform/base/math.h"

namespace engine {

struct ClipKey {
    float time = 0;  // seconds into the clip
    Vec3 euler;      // degrees, applied Z, X, Y on top of the rest rotation
};

struct ClipTrack {
    std::string path;  // below the clip player's object, "Child/Grandchild"
    std::vector<ClipKey> rotation;
};

struct ClipDef {
    std::string name;
    float length = 1;   // seconds, > 0
    float speed = 1;    // playback speed factor, >= 0
    bool loop = false;  // a clip that does not loop stops at its end
    std::vector<ClipTrack> tracks;
};

// The rotation offset of a track at `time` seconds into a clip of `length` seconds.
Vec3 SampleTrack(const ClipTrack& track, float time, float length, bool loop);

struct ClipPlayerLoad {
    std::vector<ClipDef> clips;       // empty when there were errors
    std::vector<std::string> errors;  // "<file>: <json pointer>: expected ..., got ..."
    bool Ok() const { return errors.empty(); }
};

// Parses a clip table; on any error the table is empty and every error is logged. Never throws.
ClipPlayerLoad ParseClipTable(std::string_view jsonText, std::string_view sourceName);
ClipPlayerLoad LoadClipTable(const std::string& path);

class ClipPlayback {
public:
    ClipPlayback() = default;
    // Clips with an empty name, a duplicate name, a length <= 0 or a negative speed are logged and
    // left out.
    explicit ClipPlayback(std::vector<ClipDef> clips);

    void AddClip(ClipDef clip);
    bool HasClip(std::string_view name) const;

    // Starts `name` from its beginning (also when it already plays); unknown names are logged once.
    void Play(std::string_view name);
    void Stop();
    bool IsPlaying() const { return playing_ >= 0; }
    bool IsPlaying(std::string_view name) const;
    std::string_view CurrentClip() const;
    // 0..1 within the playing clip (wrapped when it loops); 0 when nothing plays.
    float NormalizedTime() const;

    // Per-clip speed factor (>= 0); unknown names are logged once, and read as 0.
    void SetSpeed(std::string_view name, float speed);
    float GetSpeed(std::string_view name) const;

    // Advances the playing clip by `deltaTime` seconds times its speed.
    void Update(float deltaTime);

    // The playing clip with weight 1, or nothing.
    std::optional<PoseSample> Sample() const;

private:
    int Find(std::string_view name) const;

    std::vector<ClipDef> clips_;
    int playing_ = -1;
    double time_ = 0;  // seconds into the playing clip
};

}  // namespace engine
