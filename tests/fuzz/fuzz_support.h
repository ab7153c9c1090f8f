// Shared by the fuzz harnesses: the shipped content, a headless world that lives for the whole
// run, and the input as text. Each harness defines LLVMFuzzerTestOneInput; built with
// -fsanitize=fuzzer it is a libFuzzer binary, built with replay_main.cpp it replays files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "game_library.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/json/json_text.h"
#include "platform/scene/services.h"
#include "platform/ui/ui.h"

namespace havoc_fuzz {

inline std::string ContentDir() { return std::string(HAVOC_SOURCE_DIR) + "/content"; }

inline std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// One world on the shipped content with every game type registered, as the game has it; logging
// stays off stderr.
inline engine::World& ContentWorld() {
    static std::unique_ptr<engine::World> world = [] {
        engine::log::SetQuiet(true);
        RegisterGameTypes();
        if (!engine::Registry::Get().Has("Canvas")) engine::RegisterUiTypes();
        engine::WorldConfig cfg;
        cfg.contentDir = ContentDir();
        auto w = std::make_unique<engine::World>(cfg);
        engine::InstallEngineSystems(*w);
        return w;
    }();
    return *world;
}

// The input as a parsed document the loaders share, or null when it is no JSON (the loaders'
// parser says why, which is not what these harnesses look at).
inline std::shared_ptr<const nlohmann::json> ParsedInput(const uint8_t* data, size_t size) {
    nlohmann::json doc;
    engine::JsonTextError fault;
    if (!engine::ParseJsonText(Text(data, size), doc, fault)) return nullptr;
    return std::make_shared<const nlohmann::json>(std::move(doc));
}

// Messages that are logged once per key would otherwise pile up over millions of inputs.
inline void ForgetLoggedOnce() { engine::log::ResetOnce(); }

}  // namespace havoc_fuzz
