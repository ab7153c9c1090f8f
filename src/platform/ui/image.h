// Image: draws a sprite (or a plain colour quad when there is none) tinted by `color`.
//  - Simple: the sprite stretched over the rectangle (kept at its aspect with preserveAspect,
//    centred).
//  - Sliced: nine-slice with the sprite's borders (1 texture pixel = 1 canvas unit times
//    pixelsPerUnitMultiplier); borders shrink together when the rectangle is too small.
//  - Filled: only fillAmount (0..1) of the picture shows, cut by fillMethod from fillOrigin:
//      Horizontal  origin 0 = left, 1 = right
//      Vertical    origin 0 = bottom, 1 = top
//      Radial90    origin 0 = bottom-left, 1 = top-left, 2 = top-right, 3 = bottom-right corner
//      Radial180   origin 0 = bottom, 1 = left, 2 = top, 3 = right edge
//      Radial360   origin 0 = bottom, 1 = right, 2 = top, 3 = left
//    Radial fills sweep clockwise on screen with fillClockwise, counter-clockwise without.
#pragma once

#include <memory>

#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace engine {

enum class ImageType { Simple = 0, Sliced = 1, Filled = 3 };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;  // none = plain colour quad
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;
    float pixelsPerUnitMultiplier = 1;  // Sliced: texture pixels per canvas unit of the borders

    // Sets the rectangle's size to the sprite's pixel size (nothing without a sprite).
    void SetNativeSize();
};

}  // namespace engine
