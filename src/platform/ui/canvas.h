// UI roots and their scaling.
//
// Canvas: the top-level UI object. A root canvas (one with no Canvas above it) is drawn as a
// screen overlay: its rectangle is the screen divided by its scale factor, and its Transform is
// driven so that world x/y of every element below it are screen pixels (origin bottom-left,
// y up) — world-space moves between UI elements work. Canvases draw in sortingOrder (ties in
// scene order); a canvas nested in another draws with its parent unless overrideSorting is set.
//
// CanvasScaler: how canvas units map to screen pixels. ScaleWithScreenSize (the default) scales
// from referenceResolution (1080 x 1920, portrait) blending between matching the width (0) and
// the height (1) in log space, or Expand / Shrink to fit the whole reference / fill the screen.
//
// CanvasRenderer (the per-element drawing component), GraphicRaycaster (a disabled one turns off
// hit testing on its canvas) and StandaloneInputModule exist so content and code can name them.
#pragma once

#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/ui/ui_geometry.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;  // every canvas draws as an overlay
    int sortingOrder = 0;
    bool overrideSorting = false;

    // No Canvas on any ancestor.
    bool isRootCanvas() const;
    // The root canvas this one sits in (itself when it is a root).
    Canvas* rootCanvas();
    // Screen pixels per canvas unit (from the root's scaler; 1 without one).
    float scaleFactor() const;
    // The root's rectangle in its own space: the screen in canvas units, centred on the origin.
    UiRect RootRect() const;
    // Places a root canvas's transform for the current screen (position, no rotation, scale).
    void Drive();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1;                 // ConstantPixelSize (and ConstantPhysicalSize)
    Vec2 referenceResolution{1080, 1920};  // ScaleWithScreenSize
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;  // 0 = match width, 1 = match height

    // Screen pixels per canvas unit for a screen of this size; bad settings fall back (to the
    // 1080 x 1920 reference, a factor of 1) with one warning naming the object.
    float ScaleFor(Vec2 screen) const;
};

class CanvasRenderer : public Component {};
class GraphicRaycaster : public Component {};
class StandaloneInputModule : public Component {};

// The scale rule on its own: screen pixels per canvas unit.
float ComputeCanvasScale(Vec2 screen, Vec2 reference, ScreenMatchMode mode, float match);

}  // namespace engine
