// havoc-icon: writes the game's icon as PNG files in the freedesktop icon theme layout, drawn by
// the same code that gives the game window its icon.
//
//     havoc-icon OUT_DIR NAME SIZE...   # OUT_DIR/<SIZE>x<SIZE>/apps/NAME.png for each size
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/render/image.h"
#include "platform/render/procedural_textures.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: havoc-icon OUT_DIR NAME SIZE...\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::string name = argv[2];
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (!end || *end || size < 16 || size > 1024) {
            std::cerr << "havoc-icon: a size is a number of pixels from 16 to 1024, not \"" << argv[i] << "\"\n";
            return 2;
        }
        std::string s = std::to_string(size);
        std::filesystem::path dir = out / (s + "x" + s) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        engine::TextureDef icon = engine::GenerateAppIcon(int(size));
        engine::PixelImage image{icon.width, icon.height, std::move(icon.pixels)};
        std::string error;
        std::filesystem::path file = dir / (name + ".png");
        if (ec || !engine::SavePng(image, file.string(), &error)) {
            std::cerr << "havoc-icon: could not write " << file.string() << (error.empty() ? "" : ": " + error) << "\n";
            return 1;
        }
    }
    return 0;
}
