// Animation and input costs per frame for a full level's cast (60 characters).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/base/log.h"
#include "platform/input/input_axes.h"

namespace {

// The static controller is loaded on the first call only; later calls return the same shared
// pointer. The call in BM_AnimatorFrame60 comes before its timed loop, so file reading and parsing
// stay out of the frame cost.
std::shared_ptr<const engine::AnimatorController> CharacterController() {
    engine::log::SetQuiet(true);
    static auto controller = std::make_shared<const engine::AnimatorController>(
        engine::LoadAnimatorController(std::string(HAVOC_SOURCE_DIR) + "/content/animation/character.json").controller);
    return controller;
}

// One frame of 60 characters: set "Locomotion", advance, read events and sample the pose.
void BM_AnimatorFrame60(benchmark::State& state) {
    auto controller = CharacterController();
    std::vector<engine::AnimatorPlayback> cast(60, engine::AnimatorPlayback(controller));
    for (size_t i = 0; i < cast.size(); ++i) {
        // Random runs through 1 to 5 and Watching is true for each third index, so 20 of the 60
        // characters watch.
        cast[i].SetInt("Random", 1 + static_cast<int>(i % 5));
        cast[i].SetBool("Watching", i % 3 == 0);
    }
    std::vector<engine::PoseSample> pose;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        size_t events = 0;
        for (size_t i = 0; i < cast.size(); ++i) {
            engine::AnimatorPlayback& a = cast[i];
            // Gives 0, 0.5 or 1, and a different value each frame: character 0 gets 0.5 in frame
            // 1, 1 in frame 2 and 0 in frame 3. Neighbours are one step apart, so the cast does
            // not change in unison.
            a.SetFloat("Locomotion", static_cast<float>((frame + i) % 3) * 0.5f);
            a.Update(1.0f / 60.0f);
            events += a.Events().size();
            a.SamplePose(pose);
            benchmark::DoNotOptimize(pose.data());
        }
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_AnimatorFrame60);

void BM_LoadCharacterController(benchmark::State& state) {
    engine::log::SetQuiet(true);
    std::string path = std::string(HAVOC_SOURCE_DIR) + "/content/animation/character.json";
    for (auto _ : state) {
        // The loaded controller is destroyed at the end of each pass, so the time covers freeing
        // it as well as loading it.
        auto load = engine::LoadAnimatorController(path);
        benchmark::DoNotOptimize(load.controller.states.data());
    }
}
BENCHMARK(BM_LoadCharacterController);

void BM_InputAxesFrame(benchmark::State& state) {
    engine::InputAxesDef def;
    def.joystick.playArea = {0, 0, 1080, 1920};
    engine::InputAxes in(def);
    // Pointer 1 has to go down before the loop, because the timed Move events carry the same id
    // and continue this press.
    in.HandlePointer({engine::PointerPhase::Down, 1, {500, 1200}});
    in.SetKey("W", true);
    float x = 500;
    for (auto _ : state) {
        // Climbs by 1 from 500 to 601 and then jumps back to 500, so the pointer position changes
        // in every pass.
        x = x > 600 ? 500 : x + 1;
        in.HandlePointer({engine::PointerPhase::Move, 1, {x, 1150}});
        in.Update(0.02f);
        benchmark::DoNotOptimize(in.GetAxis("Horizontal") + in.GetAxis("Vertical"));
    }
}
BENCHMARK(BM_InputAxesFrame);

}  // namespace
