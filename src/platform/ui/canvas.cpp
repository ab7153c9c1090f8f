/*
 * Sizes and places root canvases so that the elements below them end up in screen pixels. A canvas
 * asks its outermost ancestor canvas for the scaler, the scaler turns the screen size into pixels
 * per unit, and both the root rectangle and the driven transform are built from that one factor.
 * Canvases register with the world's UiSystem while enabled.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

namespace engine {
namespace {

bool Positive(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

bool Canvas::isRootCanvas() const {
    // Starts at the parent, so the canvas on this object does not count.
    Transform* p = transform().parent();
    return !p || !p->gameObject().GetComponentInParent<Canvas>();
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    // Does not stop at the first match: the last one found is the outermost.
    for (Transform* p = transform().parent(); p; p = p->parent())
        if (Canvas* c = p->gameObject().GetComponent<Canvas>()) root = c;
    return root;
}

float Canvas::scaleFactor() const {
    Canvas* root = const_cast<Canvas*>(this)->rootCanvas();
    CanvasScaler* scaler = root->gameObject().GetComponent<CanvasScaler>();
    if (!scaler || !scaler->enabled()) return 1;
    return scaler->ScaleFor(GetUiSystem(world()).ScreenSize());
}

UiRect Canvas::RootRect() const {
    Vec2 screen = GetUiSystem(world()).ScreenSize();
    float s = scaleFactor();
    // A 2160 x 3840 screen at scale 2 gives {-540, -960, 1080, 1920}.
    float w = screen.x / s, h = screen.y / s;
    return {-w * 0.5f, -h * 0.5f, w, h};
}

void Canvas::Drive() {
    if (!isRootCanvas()) return;
    Vec2 screen = GetUiSystem(world()).ScreenSize();
    float s = scaleFactor();
    Transform& t = transform();
    t.SetPosition({screen.x * 0.5f, screen.y * 0.5f, 0});
    t.SetRotation(Quat{});
    Vec3 ps = t.parent() ? t.parent()->lossyScale() : Vec3::One();
    // Dividing by the parent's scale leaves a world scale of s: with s 1 under a parent scaled by
    // 2, the local scale is 0.5. A zero axis is not divided.
    auto safe = [](float v, float d) { return d != 0 ? v / d : v; };
    t.SetLocalScale({safe(s, ps.x), safe(s, ps.y), safe(s, ps.z)});
}

void Canvas::Awake() {
    if (renderMode != RenderMode::ScreenSpaceOverlay)
        log::WarningOnce("ui-canvas-mode:" + gameObject().Path(),
                         "Canvas " + gameObject().Path() + ": only screen overlays are drawn; drawing it as one");
    Drive();
}

void Canvas::OnEnable() { GetUiSystem(world()).AddCanvas(this); }

// Removing goes through FindService: while the world tears down, no new service is made.
void Canvas::OnDisable() {
    if (UiSystem* ui = world().FindService<UiSystem>()) ui->RemoveCanvas(this);
}
void Canvas::OnDestroy() {
    if (UiSystem* ui = world().FindService<UiSystem>()) ui->RemoveCanvas(this);
}

float ComputeCanvasScale(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float match) {
    float sx = screen.x / reference.x, sy = screen.y / reference.y;
    switch (mode) {
        case ScreenMatchMode::Expand: return std::min(sx, sy);
        case ScreenMatchMode::Shrink: return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            // Blending in log space keeps a 2x wider and a 2x taller screen symmetric.
            float m = Clamp01(std::isfinite(match) ? match : 0.f);
            // With sx 2, sy 1 and m 0.5 the logarithms are 1 and 0, so the result is 2 to the
            // power 0.5, about 1.41; a plain average would give 1.5.
            return std::exp2(Lerp(std::log2(sx), std::log2(sy), m));
        }
    }
}

float CanvasScaler::ScaleFor(Vec2 screen) const {
    if (uiScaleMode != ScaleMode::ScaleWithScreenSize) {
        if (Positive(scaleFactor)) return scaleFactor;
        log::WarningOnce("ui-scaler-factor:" + gameObject().Path(),
                         "CanvasScaler " + gameObject().Path() + ": scaleFactor must be above 0; using 1");
        return 1;
    }
    Vec2 ref = referenceResolution;
    if (!Positive(ref.x) || !Positive(ref.y)) {
        log::WarningOnce("ui-scaler-ref:" + gameObject().Path(),
                         "CanvasScaler " + gameObject().Path() +
                             ": referenceResolution must be above 0 in both axes; using 1080 x 1920");
        ref = {1080, 1920};
    }
    float s = ComputeCanvasScale(screen, ref, screenMatchMode, matchWidthOrHeight);
    // RootRect divides by this, so it must be above 0: a screen of zero width under Expand would
    // otherwise give 0.
    return Positive(s) ? s : 1.f;
}

}  // namespace engine
