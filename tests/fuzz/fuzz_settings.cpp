// A file of content/settings, read as the game reads it: the settings assets of type
// "GameSettings" found among the files, each loaded into the asset, and the cipher key file's
// reader. Never a crash or an escaping exception, whatever the text.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "audio/GameSettings.h"
#include "fuzz_support.h"
#include "kit/SimpleEncryption.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The store lists and reads the files itself: the input becomes a file of a scratch dir.
    static const std::string dir =
        (std::filesystem::temp_directory_path() / ("havoc-fuzz-settings-" + std::to_string(::getpid()))).string();
    static bool made = std::filesystem::create_directories(dir + "/settings") || true;
    (void)made;
    engine::World& world = havoc_fuzz::ContentWorld();  // the current world, for textures by name
    std::string_view text = havoc_fuzz::Text(data, size);
    std::ofstream(dir + "/settings/fuzzed.json", std::ios::binary | std::ios::trunc).write(text.data(), text.size());
    engine::ResourceStore store;
    store.SetContentDir(dir);
    for (auto& [file, json] : store.LoadAllSettings(QUORIX::GameSettings::kAssetType)) {
        QUORIX::GameSettings asset;
        asset.LoadFrom(json, file);
    }
    std::string key, error;
    QUORIX::ParseEncryptionSettings(text, key, error);
    (void)world;
    havoc_fuzz::ForgetLoggedOnce();
    return 0;
}
