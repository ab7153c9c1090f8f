// One row of a sound table: a name, the clip its source starts with, volume, pitch, loop, and
// the audio source made for the row when the manager is created. Content writes a row as
// {"name": "Punches", "clip": "Punches1", "volume": 1, "pitch": 1, "loop": false}.
#pragma once

#include <memory>
#include <string>

#include "platform/core/field_codec.h"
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
    static bool Read(const Json& j, QUORIX::Sound& out, LoadContext& ctx) {
        if (!j.is_object()) return ctx.Error("expected " + TypeName() + ", found " + JsonTypeName(j));
        bool ok = true;
        for (auto& [k, v] : j.items()) {
            LoadContext::Scope s(ctx, k);
            if (k == "name") ok = FieldCodec<std::string>::Read(v, out.name, ctx) && ok;
            else if (k == "clip") ok = FieldCodec<std::shared_ptr<AudioClip>>::Read(v, out.clip, ctx) && ok;
            else if (k == "volume") ok = FieldCodec<float>::Read(v, out.volume, ctx) && ok;
            else if (k == "pitch") ok = FieldCodec<float>::Read(v, out.pitch, ctx) && ok;
            else if (k == "loop") ok = FieldCodec<bool>::Read(v, out.loop, ctx) && ok;
            else ok = ctx.Error("unknown key \"" + k + "\" of a sound row (name, clip, volume, pitch, loop)");
        }
        return ok;
    }
};

}  // namespace engine
