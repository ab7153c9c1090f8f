// Pictures drawn with code at start-up so the UI needs no image files: white shapes (tinted by
// the image colour) with anti-aliased edges, plus a gold coin. Each is made on first request.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/sprite.h"

namespace engine {

// Every name MakeBuiltinSprite knows, sorted.
const std::vector<std::string>& BuiltinSpriteNames();
// A new sprite of that name, or null for a name that is not built in.
std::shared_ptr<Sprite> MakeBuiltinSprite(const std::string& name);

}  // namespace engine
