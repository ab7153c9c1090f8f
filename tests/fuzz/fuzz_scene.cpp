// A scene file, read as the game reads content/scenes/*.json: parsed, then every object built
// (fields, templates, references). Whatever the text, the build either succeeds or reports
// errors; it never crashes. The objects are destroyed again before the next input.
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/core/scene_loader.h"
#include "platform/json/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::World& world = havoc_fuzz::ContentWorld();
    nlohmann::json doc;
    engine::JsonTextError fault;
    if (!engine::ParseJsonText(havoc_fuzz::Text(data, size), doc, fault)) return 0;
    auto shared = std::make_shared<const nlohmann::json>(std::move(doc));
    std::vector<std::string> errors;
    std::vector<engine::GameObject*> roots = engine::BuildScene(world, shared, "fuzz/scenes/game.json", errors);
    for (engine::GameObject* go : roots) world.DestroyImmediate(go);
    havoc_fuzz::ForgetLoggedOnce();
    return 0;
}
