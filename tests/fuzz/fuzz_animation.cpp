// A file of content/animation: read as an animator controller (and as a clip table), and a
// controller that loads is played for a few frames with its parameters pushed around. Neither
// the readers nor the playback may crash, whatever the text.
#include "fuzz_support.h"
#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/animation/clip_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    havoc_fuzz::ContentWorld();  // quiet logs
    std::string_view text = havoc_fuzz::Text(data, size);
    engine::AnimatorControllerLoad load = engine::ParseAnimatorController(text, "fuzz/animation/fuzzed.json");
    if (load.Ok()) {
        engine::AnimatorPlayback playback(load.controller);
        const float frame = 1.0f / 30.0f;
        for (int step = 0; step < 8; ++step) {
            for (const engine::AnimatorParameter& p : load.controller.parameters) {
                switch (p.type) {
                    case engine::AnimatorParameterType::Float: playback.SetFloat(p.name, step * 0.37f - 1.0f); break;
                    case engine::AnimatorParameterType::Int: playback.SetInt(p.name, step - 3); break;
                    case engine::AnimatorParameterType::Bool: playback.SetBool(p.name, step % 2 == 0); break;
                    case engine::AnimatorParameterType::Trigger:
                        if (step % 3 == 0) playback.SetTrigger(p.name);
                        break;
                }
            }
            playback.Update(step == 5 ? 2.5f : frame);
            playback.SamplePose();
        }
    }
    engine::ClipPlayerLoad table = engine::ParseClipTable(text, "fuzz/animation/fuzzed.json");
    if (table.Ok()) {
        engine::ClipPlayback clips(table.clips);
        for (const engine::ClipDef& c : table.clips) clips.Play(c.name);
    }
    havoc_fuzz::ForgetLoggedOnce();
    return 0;
}
