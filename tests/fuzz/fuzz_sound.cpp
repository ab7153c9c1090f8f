// A sound recipe file of content/audio, read as the game reads it, and every recipe rendered by
// the synthesiser (at a low rate, and only recipes of a bounded amount of sound, so that each
// input stays quick). Never a crash, whatever the text.
#include <algorithm>
#include <cmath>

#include "fuzz_support.h"
#include "platform/synth/recipe_json.h"
#include "platform/synth/synth_render.h"

namespace {

// Samples the notes of a recipe ask for at `rate`, roughly.
double SampleWork(const engine::SynthRecipe& r, int rate) {
    double work = 0;
    for (const engine::SynthNote& n : r.notes)
        work += (std::min(std::max<double>(n.duration, 0), 60.0) +
                 std::min(std::max<double>(n.envelope.release, 0), 60.0)) *
                rate;
    return work;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    havoc_fuzz::ContentWorld();  // quiet logs
    constexpr int kRate = 8000;
    engine::RecipeSet set = engine::ParseRecipes(havoc_fuzz::Text(data, size), "fuzz/audio/fuzzed.json");
    for (const engine::SynthRecipe& r : set.recipes)
        if (SampleWork(r, kRate) < 2e6) engine::RenderRecipe(r, kRate);
    return 0;
}
