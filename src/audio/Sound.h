// One row of a sound table: a name, the clip its source starts with, volume, pitch, loop, and
// the audio source made for the row when the manager is created. Content writes a row as
// {"name": "Punches", "clip": "Punches1", "volume": 1, "pitch": 1, "loop": false}.
#pragma once

#include <memory>
#include <string>

#include "platform/core/field_codec_fwd.h"
#include "platform/scene/audio_components.h"

namespace QUORIX {

struct Sound {
    std::string name;
    std::shared_ptr<engine::AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    engine::Ref<engine::AudioSource> source;
};

}  // namespace QUORIX

namespace engine {

template <>
struct FieldCodec<QUORIX::Sound> {
    static std::string TypeName() { return "sound row {name, clip, volume, pitch, loop}"; }
    static bool Read(const Json& j, QUORIX::Sound& out, LoadContext& ctx);
};

}  // namespace engine
