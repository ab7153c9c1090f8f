// Reading a sound row from content.
#include "audio/Sound.h"

#include "platform/core/field_codec.h"

namespace engine {

// Keys are optional, and an absent one leaves that member of `out` unchanged. On failure the
// members already read stay written.
bool FieldCodec<QUORIX::Sound>::Read(const Json& j, QUORIX::Sound& out, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected " + TypeName() + ", found " + JsonTypeName(j));
    bool ok = true;
    for (auto& [k, v] : j.items()) {
        LoadContext::Scope s(ctx, k);
        // Reading before `&& ok` keeps the loop checking after a failure, so a row with a bad
        // volume and a bad pitch reports both.
        if (k == "name") ok = FieldCodec<std::string>::Read(v, out.name, ctx) && ok;
        else if (k == "clip") ok = FieldCodec<std::shared_ptr<AudioClip>>::Read(v, out.clip, ctx) && ok;
        else if (k == "volume") ok = FieldCodec<float>::Read(v, out.volume, ctx) && ok;
        else if (k == "pitch") ok = FieldCodec<float>::Read(v, out.pitch, ctx) && ok;
        else if (k == "loop") ok = FieldCodec<bool>::Read(v, out.loop, ctx) && ok;
        else ok = ctx.Error("unknown key \"" + k + "\" of a sound row (name, clip, volume, pitch, loop)");
    }
    return ok;
}

}  // namespace engine
