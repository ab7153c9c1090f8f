// PNG files for screenshots and test checks (stb_image_write / stb_image).
#pragma once

#include <string>

#include "platform/render/render_types.h"

namespace engine {

bool SavePng(const PixelImage& image, const std::string& path, std::string* error = nullptr);
// Loads any PNG as RGBA8; an empty image (and `error`) when the file is missing or not a PNG.
PixelImage LoadPng(const std::string& path, std::string* error = nullptr);

}  // namespace engine
