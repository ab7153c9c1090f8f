// A scene file, read as the game reads content/scenes/*.json: parsed, then every object built
// (fields, templates, references). Whatever the text, the build either succeeds or reports
// errors; it never crashes. The objects are destroyed again before the next input.
#include <vector>

#include "fuzz_support.h"
#include "platform/core/scene_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::World& world = havoc_fuzz::ContentWorld();
    auto shared = havoc_fuzz::ParsedInput(data, size);
    if (!shared) return 0;
    std::vector<std::string> errors;
    std::vector<engine::GameObject*> roots = engine::BuildScene(world, shared, "fuzz/scenes/game.json", errors);
    for (engine::GameObject* go : roots) world.DestroyImmediate(go);
    havoc_fuzz::ForgetLoggedOnce();
    return 0;
}
