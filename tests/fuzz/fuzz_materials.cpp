// content/materials.json, read as the game reads it: every material named in the file is loaded
// by name (colours, numbers, textures by name). Never a crash, whatever the text.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/core/resources.h"
#include "platform/json/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader reads the file itself, so the input becomes the file of a scratch content dir.
    static const std::string dir =
        (std::filesystem::temp_directory_path() / ("havoc-fuzz-materials-" + std::to_string(::getpid()))).string();
    static bool made = std::filesystem::create_directories(dir) || true;
    (void)made;
    // The world's store knows the textures by name, as the game's does.
    engine::ResourceStore& store = havoc_fuzz::ContentWorld().resources();
    store.SetContentDir(dir);
    store.Clear();
    std::string_view text = havoc_fuzz::Text(data, size);
    std::ofstream(dir + "/materials.json", std::ios::binary | std::ios::trunc).write(text.data(), text.size());
    nlohmann::json all;
    engine::JsonTextError fault;
    if (!engine::ParseJsonText(text, all, fault) || !all.is_object()) return 0;
    for (auto& [name, value] : all.items()) {
        std::string error;
        store.Get(engine::Material::kKind, name, error);
    }
    return 0;
}
