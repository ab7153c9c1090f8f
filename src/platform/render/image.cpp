// stb is compiled here with internal linkage so other pieces may embed their own copy.
#include "platform/render/image.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <cstring>

namespace engine {

bool SavePng(const PixelImage& image, const std::string& path, std::string* error) {
    // Guards the write below, which reads width * height * 4 bytes straight from the buffer: a 2 x
    // 2 image needs at least 16. Surplus bytes pass the check and are ignored.
    if (image.Empty() || image.pixels.size() < size_t(image.width) * size_t(image.height) * 4) {
        if (error) *error = "no pixels to save";
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        if (error) *error = "could not write " + path;
        return false;
    }
    return true;
}

PixelImage LoadPng(const std::string& path, std::string* error) {
    PixelImage img;
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb expand any file to RGBA, so the size computed below holds for grey or
    // RGB files too; n only receives the file's own channel count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) *error = "could not load " + path + ": " + stbi_failure_reason();
        return img;
    }
    img.width = w;
    img.height = h;
    img.pixels.assign(data, data + size_t(w) * size_t(h) * 4);
    // stb owns this buffer, so it is released once the pixels are copied.
    stbi_image_free(data);
    return img;
}

}  // namespace engine
