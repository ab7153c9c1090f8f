/*
 * Turns the laid-out UI into a flat list of quads and text runs in drawing order. BuildUiDrawList
 * fixes the screen size, lays out and collects the elements, gathers tints and carets in one pass,
 * emits the graphics in a second, and finally slips the focus rim in before the selected control.
 * The order lives in `commands`, whose entries index into `quads` and `texts`, so those two can
 * simply grow at the end. Local space has y running up and the list has y running down;
 * ScreenFrame makes the change. UiFillTriangles stands apart and gives the shape of a partly
 * filled quad.
 */
#include "platform/ui/ui_draw_list.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/procedural_sprites.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_kind.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_system.h"

namespace engine {
namespace {

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
float Len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// How an element's local space lands on the screen.
struct ScreenFrame {
    // Borrowed from the element being drawn, so a frame must not outlive it.
    const Mat4* m;
    float screenH;
    Vec2 Map(float x, float y) const {
        Vec3 w = m->MultiplyPoint({x, y, 0});
        // Flips y: on a screen 2340 high, a point at y 2300 lands 40 pixels below the top.
        return {w.x, screenH - w.y};
    }
};

// `rect` is upright and shares its centre with the real shape; `rotation` is in degrees, positive
// turning clockwise on screen. While `ok` is false the other fields mean nothing and nothing is
// drawn.
struct Placed {
    ScreenRect rect;
    float rotation = 0;
    bool mirrored = false;
    bool ok = false;
};

// The screen rectangle (before rotation about its centre) of a local rectangle.
Placed Place(const ScreenFrame& f, const UiRect& r) {
    Placed p;
    // Written as a negated comparison so that NaN sizes are turned away along with zero and
    // negative ones.
    if (!(r.width > 0) || !(r.height > 0)) return p;
    Vec2 bl = f.Map(r.x, r.y), br = f.Map(r.x + r.width, r.y), tl = f.Map(r.x, r.y + r.height);
    Vec2 ex = br - bl, ey = bl - tl;  // along the top edge, and down the left edge
    float w = Len(ex), h = Len(ey);
    if (!(w > 1e-4f) || !(h > 1e-4f) || !std::isfinite(w) || !std::isfinite(h)) return p;
    // The centre is the one point a rotation about the centre leaves in place, so the upright
    // rectangle is built around it from the two edge lengths.
    Vec2 c = f.Map(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    p.rect = {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
    p.rotation = std::atan2(ex.y, ex.x) * kRad2Deg;
    // Rounding in the matrix can leave a tiny angle on an upright element; it is snapped to
    // exactly zero.
    if (std::fabs(p.rotation) < 1e-3f) p.rotation = 0;
    // The cross product of the edges is w * h for a plain element and turns negative when one axis
    // is flipped. Flipping both is just a half turn and stays positive.
    p.mirrored = ex.x * ey.y - ex.y * ey.x < 0;
    p.ok = true;
    return p;
}

UiFill ToFill(FillMethod m) {
    switch (m) {
        case FillMethod::Horizontal: return UiFill::Horizontal;
        case FillMethod::Vertical: return UiFill::Vertical;
        case FillMethod::Radial90: return UiFill::Radial90;
        case FillMethod::Radial180: return UiFill::Radial180;
        case FillMethod::Radial360:
        default: return UiFill::Radial360;
    }
}

struct Builder {
    World& world;
    UiDrawList& out;
    UiSystem& ui;

    void AddQuad(UiQuad q) {
        // The index is taken before the push, when the size is still the position the new quad
        // will get.
        out.commands.push_back({UiDrawKind::Quad, uint32_t(out.quads.size())});
        out.quads.push_back(std::move(q));
    }

    void Quad(const ScreenFrame& f, const GameObject* src, const UiRect& r, const std::shared_ptr<Texture>& tex,
              UiUv uv, Color color, UiFill fill = UiFill::None, int origin = 0, float amount = 1, bool cw = true) {
        Placed p = Place(f, r);
        if (!p.ok) return;
        UiQuad q;
        q.rect = p.rect;
        q.rotation = p.rotation;
        q.texture = tex;
        q.uv = uv;
        // With x flipped, the top edge points left, so the rotation comes out as 180 degrees,
        // which turns the picture both ways. Swapping the v ends undoes the vertical part and
        // leaves the horizontal mirror.
        if (p.mirrored) std::swap(q.uv.v0, q.uv.v1);
        q.color = color;
        q.fill = fill;
        q.fillOrigin = origin;
        q.fillAmount = amount;
        q.fillClockwise = cw;
        q.source = src;
        AddQuad(std::move(q));
    }

    // Built-in pictures are drawn from a copy painted for the size they are laid out at
    // (`layoutScale` screen pixels per canvas unit, animation scales aside): a sliced one at
    // one texel per pixel, so its corners are as sharp as its edges; others at the next power
    // of two above the drawn size, so they are never stretched.
    const Sprite* PaintedFor(const Image& img, const UiRect& r, float layoutScale, float& ppu) {
        const Sprite* sp = img.sprite.get();
        // Only sprites with a painted scale have copies to choose from; others are drawn as they
        // are.
        if (!sp || !(sp->paintedScale > 0) || !(layoutScale > 0) || !std::isfinite(layoutScale)) return sp;
        float baseW = sp->width() / sp->paintedScale, baseH = sp->height() / sp->paintedScale;
        float want;
        if (img.type == ImageType::Sliced && !sp->border.IsZero()) {
            // Rounded to sixteenths so that nearly equal scales ask for the same copy: 1.3 with a
            // `ppu` of 1 becomes 21/16, or 1.3125.
            want = std::round(layoutScale / ppu * 16) / 16;
        } else {
            float side = std::max(r.width, r.height) * layoutScale;
            float base = std::max(baseW, baseH);
            if (!(side > 0) || !(base >= 32)) return sp;  // tiny flat pictures stretch cleanly
            // For a 200-pixel side and a base of 64, the ratio 3.125 goes up to 4, which gives 256
            // texels.
            want = std::exp2(std::ceil(std::log2(side / base)));
        }
        // Bounds the size of the copy, and lifts a sliced scale that rounded to 0 up to a
        // sixteenth.
        want = std::clamp(want, 1.f / 16, 8.f);
        const Sprite* painted = ui.BuiltinSprite(sp->name, want).get();
        if (!painted) return sp;
        // Borders are measured in texels, so `ppu` has to follow the copy's scale. Going from
        // scale 1 to 2 turns a `ppu` of 1 into 2, and a 24-texel border then spans 12 canvas
        // units.
        ppu *= painted->paintedScale / sp->paintedScale;
        return painted;
    }

    void EmitImage(const Image& img, const ScreenFrame& f, const UiRect& rect, Color tint, float layoutScale) {
        Color color = Mul(img.DrawnColor(), tint);
        // This is a divisor later on, so zero, negative and non-finite settings fall back to 1.
        float ppu = img.pixelsPerUnitMultiplier > 0 && std::isfinite(img.pixelsPerUnitMultiplier)
                        ? img.pixelsPerUnitMultiplier
                        : 1.f;
        const Sprite* sp = img.sprite.get();
        UiRect r = rect;
        if (img.preserveAspect && sp && img.type != ImageType::Sliced && sp->width() > 0 && sp->height() > 0 &&
            r.width > 0 && r.height > 0) {
            // Shrinks the longer side about the centre: a square picture in a 200 by 100 rectangle
            // becomes 100 by 100, moved 50 to the right. This comes before PaintedFor, which picks
            // the copy by the size really drawn.
            float aspect = sp->width() / sp->height();
            Vec2 c = r.center();
            if (r.width / r.height > aspect) r.width = r.height * aspect;
            else r.height = r.width / aspect;
            r.x = c.x - r.width * 0.5f;
            r.y = c.y - r.height * 0.5f;
        }
        sp = PaintedFor(img, r, layoutScale, ppu);
        std::shared_ptr<Texture> tex = sp ? sp->texture : nullptr;
        UiUv uv;
        if (sp) sp->GetUv(uv.u0, uv.v0, uv.u1, uv.v1);
        const GameObject* src = &img.gameObject();
        if (img.type == ImageType::Filled) {
            float amount = std::isfinite(img.fillAmount) ? Clamp01(img.fillAmount) : 0.f;
            if (amount <= 0) return;
            UiFill fill = ToFill(img.fillMethod);
            // Straight fills have two possible origins and radial ones four; values outside are
            // clamped to the nearest.
            int maxOrigin = (fill == UiFill::Horizontal || fill == UiFill::Vertical) ? 1 : 3;
            int origin = std::clamp(img.fillOrigin, 0, maxOrigin);
            Quad(f, src, r, tex, uv, color, fill, origin, amount, img.fillClockwise);
            return;
        }
        // The texture size is checked because EmitSliced divides by it. A sliced image without
        // borders falls through to one plain quad, as does an image without a sprite, whose
        // texture is null.
        if (img.type == ImageType::Sliced && sp && tex && !sp->border.IsZero() && tex->width > 0 && tex->height > 0) {
            EmitSliced(img, *sp, ppu, f, r, uv, color);
            return;
        }
        Quad(f, src, r, tex, uv, color);
    }

    // `ppu`: texture pixels per canvas unit of the borders.
    void EmitSliced(const Image& img, const Sprite& sp, float ppu, const ScreenFrame& f, const UiRect& r, UiUv uv,
                    Color color) {
        const SpriteBorder& b = sp.border;
        float L = std::max(0.f, b.left) / ppu, R = std::max(0.f, b.right) / ppu;
        float B = std::max(0.f, b.bottom) / ppu, T = std::max(0.f, b.top) / ppu;
        // Borders that do not fit shrink together.
        if (L + R > r.width && L + R > 0) {
            // In a width of 30, borders of 20 and 40 are halved to 10 and 20. The middle column is
            // then empty and gets skipped below.
            float k = r.width / (L + R);
            L *= k;
            R *= k;
        }
        if (B + T > r.height && B + T > 0) {
            float k = r.height / (B + T);
            B *= k;
            T *= k;
        }
        float tw = float(sp.texture->width), th = float(sp.texture->height);
        float xs[4] = {r.x, r.x + L, r.x + r.width - R, r.x + r.width};
        float ys[4] = {r.y, r.y + B, r.y + r.height - T, r.y + r.height};
        // Uses the full texel borders even when the drawn ones were shrunk, so a corner is
        // squeezed whole instead of being cut off.
        float us[4] = {uv.u0, uv.u0 + std::max(0.f, b.left) / tw, uv.u1 - std::max(0.f, b.right) / tw, uv.u1};
        // Texture rows run down, local y runs up: the bottom border is at the v1 end.
        float vs[4] = {uv.v1, uv.v1 - std::max(0.f, b.bottom) / th, uv.v0 + std::max(0.f, b.top) / th, uv.v0};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                UiRect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
                if (cell.width <= 1e-4f || cell.height <= 1e-4f) continue;
                // Row j + 1 is the upper edge of the cell, so its v goes in as v0, the top of the
                // quad.
                Quad(f, &img.gameObject(), cell, sp.texture, {us[i], vs[j + 1], us[i + 1], vs[j]}, color);
            }
    }

    void EmitText(const Text& label, const ScreenFrame& f, const UiRect& r, Color tint, const InputField* caretOf) {
        Font* font = ui.GetFont(label.bold);
        Placed p = Place(f, r);
        if (!p.ok || !font) return;
        // Screen pixels per local unit of height, animation scales included; text is measured and
        // its shadow and outline sized with it.
        float scale = Len(f.Map(0, 1) - f.Map(0, 0));
        const TextBlock& block = label.BlockFor(font, p.rect.width, p.rect.height, scale);
        float ax = TextAnchorX(label.alignment), ay = TextAnchorY(label.alignment);
        Vec2 blockSize = block.layout.size;
        // The anchor shares out the spare room: a 120-pixel block centred in 200 starts 40 in. A
        // block of 260 starts at -30, so it sticks out equally on both sides.
        Vec2 pos{p.rect.x + (p.rect.width - blockSize.x) * ax, p.rect.y + (p.rect.height - blockSize.y) * ay};
        if (!block.text.empty() && !block.layout.quads.empty()) {
            UiTextRun run;
            run.text = block.text;
            run.rect = p.rect;
            run.position = pos;
            run.anchorPoint = {p.rect.x + p.rect.width * ax, p.rect.y + p.rect.height * ay};
            run.anchor = label.alignment;
            run.pixelSize = block.pixelSize;
            run.rotation = p.rotation;
            run.color = Mul(label.DrawnColor(), tint);
            run.bold = label.bold;
            run.shadowColor = label.shadowColor;
            // The offset is given with y up, the run has y down, hence the sign.
            run.shadowOffset = {label.shadowOffset.x * scale, -label.shadowOffset.y * scale};
            run.outline = std::max(0.f, label.outlineWidth) * scale;
            run.layout = block.layout;
            run.source = &label.gameObject();
            out.commands.push_back({UiDrawKind::Text, uint32_t(out.texts.size())});
            out.texts.push_back(std::move(run));
        }
        // Outside the test above, so that a focused field with no text still shows its caret.
        if (caretOf) {
            float lh = block.layout.lineHeight > 0 ? block.layout.lineHeight : font->LineHeight(block.pixelSize);
            const auto& lines = block.layout.lineWidths;
            float lastWidth = lines.empty() ? 0 : lines.back();
            // The last line is aligned inside the block: with a block of 120 and a centred last
            // line of 60, the caret stands at 30 + 60 = 90 from the block's left.
            float x = pos.x + (blockSize.x - lastWidth) * ax + lastWidth;
            // Without any lines the caret is raised by the anchor's share of its own height, so in
            // a centred field it sits half above the position.
            float y = lines.empty() ? pos.y - lh * ay : pos.y + float(lines.size() - 1) * lh;
            float w = std::max(1.f, block.pixelSize * 0.06f);
            UiQuad q;
            q.rect = {x, y, w, lh};
            q.color = Mul(label.color, tint);
            // Credited to the input field's object, not the label's, so a search by source finds
            // it under the field.
            q.source = &caretOf->gameObject();
            AddQuad(std::move(q));
        }
    }
};

// The key focus: a gold rim around the selected control, drawn just before it (so it frames
// the control's own shape) and as wide as a few pixels of the screen's short side.
void AddFocusRim(World& world, UiSystem& ui, const std::vector<UiElement>& elements, UiDrawList& out) {
    EventSystem* es = EventSystem::Current(world);
    if (!es || !es->FocusVisible()) return;
    GameObject* sel = es->selected();
    const UiElement* e = nullptr;
    for (const UiElement& el : elements)
        if (el.object == sel) e = &el;
    // The selected object may not be among the laid-out elements, in which case there is nothing
    // to frame.
    if (!e || !e->rect) return;
    ScreenFrame frame{&e->localToWorld, out.screenSize.y};
    float scale = Len(frame.Map(0, 1) - frame.Map(0, 0));
    if (!(scale > 1e-6f)) return;
    // On 1080 by 2340 this is 12.96 pixels; the minimum of 3 takes over when the short side is
    // below 250. Dividing by the scale turns it into local units, because the rectangle is
    // enlarged before being mapped.
    float rimPixels = std::max(3.0f, 0.012f * std::min(out.screenSize.x, out.screenSize.y));
    float grow = rimPixels / scale;
    UiRect r = e->localRect;
    r.x -= grow;
    r.y -= grow;
    r.width += 2 * grow;
    r.height += 2 * grow;
    const Color gold{1.0f, 0.84f, 0.15f, 1};
    // Built in a list of its own, since adding straight to `out` would put the rim on top of
    // everything.
    UiDrawList rim;
    rim.screenSize = out.screenSize;
    Builder b{world, rim, ui};
    const Image* img = sel->GetComponent<Image>();
    if (img && img->enabled() && img->sprite && img->sprite->texture) {
        // The control's own picture in gold (its rounded corners, say), a little larger, painted
        // for the size it is drawn at as the control's own picture is.
        float ppu = img->pixelsPerUnitMultiplier > 0 && std::isfinite(img->pixelsPerUnitMultiplier)
                        ? img->pixelsPerUnitMultiplier
                        : 1.f;
        // The sprite was checked above and PaintedFor falls back to it, so the result is not null.
        const Sprite& sp = *b.PaintedFor(*img, r, e->canvas ? e->canvas->scaleFactor() : 1.f, ppu);
        UiUv uv;
        sp.GetUv(uv.u0, uv.v0, uv.u1, uv.v1);
        if (img->type == ImageType::Sliced && !sp.border.IsZero() && sp.texture->width > 0 && sp.texture->height > 0)
            b.EmitSliced(*img, sp, ppu, frame, r, uv, gold);
        else b.Quad(frame, sel, r, sp.texture, uv, gold);
    } else {
        b.Quad(frame, sel, r, nullptr, {}, gold);
    }
    // Finds the control's first command. If it drew nothing, `at` stays at the end and the rim is
    // drawn last.
    size_t at = out.commands.size();
    for (size_t i = 0; i < out.commands.size() && at == out.commands.size(); ++i) {
        const UiDrawCommand& c = out.commands[i];
        const GameObject* src = c.kind == UiDrawKind::Quad ? out.quads[c.index].source : out.texts[c.index].source;
        if (src == sel) at = i;
    }
    std::vector<UiDrawCommand> added;
    for (UiQuad& q : rim.quads) {
        added.push_back({UiDrawKind::Quad, uint32_t(out.quads.size())});
        out.quads.push_back(std::move(q));
    }
    // Inserting commands leaves the existing indices valid, because the quads themselves were only
    // appended.
    out.commands.insert(out.commands.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
}

}  // namespace

void UiDrawList::Clear() {
    quads.clear();
    texts.clear();
    commands.clear();
}

// Gives the first of possibly several quads; a sliced image has up to nine. Rim quads are stored
// last, so a control's own picture is found before its rim. The pointer goes stale once the list
// is changed.
const UiQuad* UiDrawList::FindQuad(const GameObject* source) const {
    for (const UiQuad& q : quads)
        if (q.source == source) return &q;
    return nullptr;
}

const UiTextRun* UiDrawList::FindText(const GameObject* source) const {
    for (const UiTextRun& t : texts)
        if (t.source == source) return &t;
    return nullptr;
}

std::vector<const UiQuad*> UiDrawList::QuadsOf(const GameObject* source) const {
    std::vector<const UiQuad*> v;
    for (const UiQuad& q : quads)
        if (q.source == source) v.push_back(&q);
    return v;
}

void BuildUiDrawList(World& world, float screenWidth, float screenHeight, UiDrawList& out) {
    out.Clear();
    UiSystem& ui = GetUiSystem(world);
    ui.SetScreenSize(screenWidth, screenHeight);
    // Read back so that the y flip uses the same height as the layout.
    out.screenSize = ui.ScreenSize();
    std::vector<UiElement> elements = LayoutAndCollectUi(world);

    // Interactive elements tint their target graphics; focused fields draw a caret after their text.
    std::unordered_map<const Graphic*, Color> tints;
    // Both maps are filled before anything is emitted, because a control may target a graphic on
    // an element that comes earlier in the order.
    std::unordered_map<const Text*, const InputField*> carets;
    for (const UiElement& e : elements) {
        for (auto& comp : e.object->components()) {
            uint32_t kind = UiKindOf(comp.get());
            if (!(kind & kUiSelectable)) continue;
            // The kind bits have already told the type, which is what makes the static casts here
            // and below valid.
            auto* s = static_cast<Selectable*>(comp.get());
            if (s->IsDestroyPending() || !s->enabled()) continue;
            if (Graphic* g = s->targetGraphic.Get()) {
                auto [it, fresh] = tints.emplace(g, Color::White());
                // Tints multiply when several controls share a graphic: 0.5 and 0.8 give 0.4.
                it->second = Mul(it->second, s->CurrentTint());
            }
            if (kind & kUiInputField)
                if (auto* f = static_cast<InputField*>(s); f->isFocused())
                    if (Text* t = f->textComponent.Get()) carets[t] = f;
        }
    }

    Builder b{world, out, ui};
    std::unordered_map<const Canvas*, float> canvasScales;
    for (const UiElement& e : elements) {
        if (!e.rect) continue;
        const UiRect& r = e.localRect;
        ScreenFrame frame{&e.localToWorld, out.screenSize.y};
        float layoutScale = 1;
        if (e.canvas) {
            auto [it, fresh] = canvasScales.emplace(e.canvas, 1.f);
            // The scale factor is asked for once per canvas and reused for its other elements.
            if (fresh) it->second = e.canvas->scaleFactor();
            layoutScale = it->second;
        }
        for (auto& c : e.object->components()) {
            uint32_t kind = UiKindOf(c.get());
            if (!(kind & kUiGraphic)) continue;
            auto* g = static_cast<Graphic*>(c.get());
            if (g->IsDestroyPending() || !g->enabled()) continue;
            auto tint = tints.find(g);
            Color t = tint == tints.end() ? Color::White() : tint->second;
            if (kind & kUiImage) {
                b.EmitImage(*static_cast<Image*>(g), frame, r, t, layoutScale);
            } else if (kind & kUiText) {
                auto* label = static_cast<Text*>(g);
                auto caret = carets.find(label);
                b.EmitText(*label, frame, r, t, caret == carets.end() ? nullptr : caret->second);
            }
        }
    }
    // Has to come last, as it searches the finished commands for the control's place.
    AddFocusRim(world, ui, elements, out);
}

UiDrawList BuildUiDrawList(World& world, float screenWidth, float screenHeight) {
    UiDrawList list;
    BuildUiDrawList(world, screenWidth, screenHeight, list);
    return list;
}

namespace {

float NormDeg(float a) {
    a = std::fmod(a, 360.f);
    // fmod keeps the sign, so -90 stays -90 there and becomes 270 here.
    return a < 0 ? a + 360.f : a;
}

}  // namespace

// Returns three points per triangle in a unit square with (0, 0) at the top left. An unfilled kind
// covers the whole square whatever the amount, and an amount of zero or NaN gives no triangles
// otherwise.
std::vector<Vec2> UiFillTriangles(UiFill fill, int origin, float amount, bool clockwise) {
    std::vector<Vec2> tris;
    amount = std::isfinite(amount) ? Clamp01(amount) : 0.f;
    // y-down unit square from here on for the straight fills.
    auto quad = [&](float x0, float y0, float x1, float y1) {
        tris.insert(tris.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}});
    };
    if (fill == UiFill::None) {
        quad(0, 0, 1, 1);
        return tris;
    }
    if (amount <= 0) return tris;
    if (fill == UiFill::Horizontal) {
        // Origin 1 fills from the right: an amount of 0.25 covers x from 0.75 to 1.
        if (origin == 1) quad(1 - amount, 0, 1, 1);
        else quad(0, 0, amount, 1);
        return tris;
    }
    if (fill == UiFill::Vertical) {
        // Origin 1 fills from the top, 0 from the bottom.
        if (origin == 1) quad(0, 0, 1, amount);
        else quad(0, 1 - amount, 1, 1);
        return tris;
    }
    // Radial fills: worked out in a y-up square with angles counter-clockwise from +x, then
    // flipped to y-down at the end (which keeps what clockwise looks like on screen).
    Vec2 c;
    float start = 0, range = 360;
    int o = std::clamp(origin, 0, 3);
    if (fill == UiFill::Radial360) {
        static const float kDir[4] = {-90, 0, 90, 180};  // bottom, right, top, left
        c = {0.5f, 0.5f};
        start = kDir[o];
    } else if (fill == UiFill::Radial180) {
        static const Vec2 kCentre[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // bottom, left, top, right
        static const float kNormal[4] = {90, 0, -90, 180};
        c = kCentre[o];
        range = 180;
        // The normal points into the square and the sweep starts a quarter turn to its side.
        // Origin 0 clockwise starts at 180, pointing left, and passes over the top to 0.
        start = kNormal[o] + (clockwise ? 90.f : -90.f);
    } else {
        static const Vec2 kCentre[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // BL, TL, TR, BR corners
        static const float kNormal[4] = {45, -45, -135, 135};
        c = kCentre[o];
        range = 90;
        start = kNormal[o] + (clockwise ? 45.f : -45.f);
    }
    float arc = amount * range;
    float dir = clockwise ? -1.f : 1.f;
    // Where a ray from the centre leaves the square: the nearer of the vertical and horizontal
    // sides it heads for. The 1e-6 limit matters for centres on an edge, where a cosine that is
    // only rounding error would give a distance of 0 and collapse the point onto the centre.
    auto hit = [&](float deg) {
        Vec2 d{std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad)};
        float t = INFINITY;
        if (std::fabs(d.x) > 1e-6f) t = std::min(t, ((d.x > 0 ? 1.f : 0.f) - c.x) / d.x);
        if (std::fabs(d.y) > 1e-6f) t = std::min(t, ((d.y > 0 ? 1.f : 0.f) - c.y) / d.y);
        if (!std::isfinite(t) || t < 0) t = 0;
        return c + d * t;
    };
    std::vector<std::pair<float, Vec2>> corners;
    for (Vec2 k : {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}}) {
        Vec2 d = k - c;
        // A corner that is itself the centre has no direction.
        if (Len(d) < 1e-6f) continue;
        float phi = std::atan2(d.y, d.x) * kRad2Deg;
        float s = clockwise ? NormDeg(start - phi) : NormDeg(phi - start);
        // Only corners strictly inside the sweep are kept, since one at either end would repeat a
        // point from `hit`. For a clockwise half of Radial360 from the bottom, the bottom left is
        // at 45 and the top left at 135, both kept; the right-hand corners, at 225 and 315, are
        // not.
        if (s > 1e-4f && s < arc - 1e-4f) corners.push_back({s, k});
    }
    // The fan needs its rim in sweep order, or its triangles would overlap.
    std::sort(corners.begin(), corners.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Vec2> rim{hit(start)};
    for (auto& [s, k] : corners) rim.push_back(k);
    rim.push_back(hit(start + dir * arc));
    auto flip = [](Vec2 p) { return Vec2{p.x, 1 - p.y}; };
    for (size_t i = 0; i + 1 < rim.size(); ++i) tris.insert(tris.end(), {flip(c), flip(rim[i]), flip(rim[i + 1])});
    return tris;
}

}  // namespace engine
