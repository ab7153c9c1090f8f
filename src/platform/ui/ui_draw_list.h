// The UI as plain data for the renderer: every frame BuildUiDrawList lays the UI out for the
// screen and lists what to draw, in order (later commands on top).
//
// How to draw it (screen pixels, origin top-left, y down; no depth test, alpha blended, in
// `commands` order):
//  - UiQuad: a rectangle `rect`, rotated by `rotation` degrees clockwise about the rectangle's
//    centre, showing `texture` (none: flat colour) over `uv` (v down; u0 > u1 mirrors), times
//    `color`. With `fill` other than None only part of it shows: UiFillTriangles(fill, origin,
//    amount, clockwise) gives that part as triangles in the rectangle's unit square ((0,0)
//    top-left, (1,1) bottom-right); map each point p to rect.xy + p * rect.size (then rotate)
//    and to uv u0 + p.x * (u1 - u0), v0 + p.y * (v1 - v0). Every fill matches one of the
//    renderer's fill types with the same origins, so a renderer may cut the quad itself.
//  - UiTextRun: `text` (UTF-8, lines already broken) at `pixelSize`, in `color`. Either draw
//    `layout`'s glyph quads from its atlas offset by `position` (the block's top-left), or
//    let the renderer lay it out: TextDraw{position = anchorPoint, align = anchor's 3x3
//    position (UpperLeft = TopLeft, MiddleCenter = Center, ...)} with the same font and size.
//    `shadowColor` (alpha > 0) is drawn first at shadowOffset, or as an outline of outlineWidth.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/resources.h"
#include "platform/font/font.h"
#include "platform/input/input_event.h"
#include "platform/ui/text.h"

namespace engine {

class World;
class GameObject;

enum class UiFill { None, Horizontal, Vertical, Radial90, Radial180, Radial360 };

struct UiUv {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct UiQuad {
    ScreenRect rect;                   // pixels, before rotation
    float rotation = 0;                // degrees, clockwise on screen, about the rect's centre
    std::shared_ptr<Texture> texture;  // none = flat colour
    UiUv uv;
    Color color = Color::White();
    UiFill fill = UiFill::None;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    const GameObject* source = nullptr;  // the element it came from (valid this frame)
};

struct UiTextRun {
    std::string text;  // lines broken by '\n'; password fields already masked
    ScreenRect rect;   // the element's rectangle on screen
    Vec2 position;     // top-left of the text block, pixels
    Vec2 anchorPoint;  // the point of `rect` that `anchor` names
    TextAnchor anchor = TextAnchor::UpperLeft;
    float pixelSize = 32;  // em size on screen
    float rotation = 0;    // degrees clockwise about rect's centre
    Color color = Color::White();
    bool bold = false;
    Color shadowColor = Color::Clear();
    Vec2 shadowOffset;  // pixels, y down
    float outline = 0;  // pixels
    TextLayout layout;  // glyph quads relative to `position` (empty without a font)
    const GameObject* source = nullptr;
};

enum class UiDrawKind { Quad, Text };

struct UiDrawCommand {
    UiDrawKind kind = UiDrawKind::Quad;
    uint32_t index = 0;  // into quads or texts
};

struct UiDrawList {
    Vec2 screenSize;
    std::vector<UiQuad> quads;
    std::vector<UiTextRun> texts;
    std::vector<UiDrawCommand> commands;

    void Clear();
    // First quad / text run drawn for this element (null when none).
    const UiQuad* FindQuad(const GameObject* source) const;
    const UiTextRun* FindText(const GameObject* source) const;
    std::vector<const UiQuad*> QuadsOf(const GameObject* source) const;
};

// Lays the UI out for the screen and fills `out` (cleared first).
void BuildUiDrawList(World& world, float screenWidth, float screenHeight, UiDrawList& out);
UiDrawList BuildUiDrawList(World& world, float screenWidth, float screenHeight);

// The visible part of a filled quad as triangles (three points each) in the unit square,
// (0,0) top-left, y down. Amount is clamped to 0..1; None gives the whole square.
std::vector<Vec2> UiFillTriangles(UiFill fill, int origin, float amount, bool clockwise);

}  // namespace engine
