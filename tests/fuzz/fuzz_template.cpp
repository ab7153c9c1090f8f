// A template file, read as the game reads content/templates/*.json: built as a stored prototype,
// then copied the way Instantiate copies it. Neither build may crash, whatever the text.
#include <vector>

#include "fuzz_support.h"
#include "platform/core/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::World& world = havoc_fuzz::ContentWorld();
    auto shared = havoc_fuzz::ParsedInput(data, size);
    if (!shared) return 0;
    engine::SourceNode source{shared, shared.get(), "fuzz/templates/fuzzed.json", ""};
    std::vector<std::string> errors;
    if (engine::GameObject* proto = engine::BuildObject(world, source, nullptr, true, errors)) {
        if (engine::GameObject* copy = engine::BuildObject(world, *proto->source(), nullptr, false, errors))
            world.DestroyImmediate(copy);
        world.DestroyImmediate(proto);
    }
    havoc_fuzz::ForgetLoggedOnce();
    return 0;
}
