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
// A new sprite of that name, or null for a name that is not built in; painted at `scale` times
// its base size (borders scaled with it), which the sprite's paintedScale records. The UI draws
// built-in pictures from copies painted at the size they appear on screen, so their edges stay
// sharp on every screen.
std::shared_ptr<Sprite> MakeBuiltinSprite(const std::string& name, float scale = 1);

}  // namespace engine
