// Start-up cost of the game's sounds: every recipe in content/audio read, parsed and rendered.
// Budget: 50 ms for all of it on one core at 22050 Hz (run under `taskset -c 0`).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/synth/clip_library.h"

namespace {

const std::string kSoundFolder = std::string(HAVOC_SOURCE_DIR) + "/content/audio";

void Count(benchmark::State& state, const std::vector<engine::SynthClip>& clips) {
    double seconds = 0;
    for (const engine::SynthClip& c : clips) seconds += c.Seconds();
    state.counters["clips"] = static_cast<double>(clips.size());
    state.counters["audio_s"] = seconds;
}

// What the game does at start-up: files to clips.
void BM_SynthLoadAndRenderContent(benchmark::State& state) {
    engine::log::SetQuiet(true);
    const int rate = static_cast<int>(state.range(0));
    engine::ClipLibrary lib;
    for (auto _ : state) {
        lib = engine::RenderRecipeFolder(kSoundFolder, rate);
        benchmark::DoNotOptimize(lib.clips.data());
    }
    Count(state, lib.clips);
    engine::log::SetQuiet(false);
}
BENCHMARK(BM_SynthLoadAndRenderContent)->Arg(22050)->Arg(44100)->Unit(benchmark::kMillisecond);

// The rendering alone, recipes already parsed.
void BM_SynthRenderParsedContent(benchmark::State& state) {
    engine::log::SetQuiet(true);
    std::vector<engine::SynthRecipe> recipes;
    for (const auto& entry : std::filesystem::directory_iterator(kSoundFolder)) {
        if (entry.path().extension() != ".json") continue;
        engine::RecipeSet set = engine::LoadRecipeFile(entry.path().string());
        recipes.insert(recipes.end(), set.recipes.begin(), set.recipes.end());
    }
    std::vector<engine::SynthClip> clips;
    for (auto _ : state) {
        clips = engine::RenderRecipes(recipes, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(clips.data());
    }
    Count(state, clips);
    engine::log::SetQuiet(false);
}
BENCHMARK(BM_SynthRenderParsedContent)->Arg(22050)->Unit(benchmark::kMillisecond);

}  // namespace
