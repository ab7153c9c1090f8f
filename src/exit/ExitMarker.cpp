#include "exit/ExitMarker.h"

#include <algorithm>
#include <cmath>

#include "exit/Lift.h"
#include "flow/GameManager.h"
#include "platform/base/log.h"
#include "platform/scene/render_components.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_layout.h"

namespace {
constexpr float kPulsePeriod = 1.2f;  // seconds
constexpr float kGlowPulse = 0.06f;   // share of the glow's size
constexpr float kArrowNudge = 14;     // canvas units the arrow leans towards the exit and back
}  // namespace

bool ExitMarker::IsMarking() const {
    const Lift* lift = gameObject().GetComponent<Lift>();
    const GameManager* gm = GameManager::Instance();
    return lift && lift->IsOpen() && !lift->isPlayerEnter && gm && !gm->isLevelComplete && !gm->isGameOver;
}

void ExitMarker::Start() {
    if (!gameObject().GetComponent<Lift>())
        engine::log::WarningOnce("exitmarker-nolift:" + gameObject().Path(),
                                 gameObject().Path() + ": ExitMarker without a Lift beside it marks nothing");
    if (glow) {
        glowScale_ = glow->transform().localScale();
        glow->SetActive(false);
    }
    if (edgeArrow) edgeArrow->SetActive(false);
}

void ExitMarker::OnDisable() {
    // Another level's exit may mark next: this one's arrow goes with it.
    if (edgeArrow) edgeArrow->SetActive(false);
}

void ExitMarker::LateUpdate() {
    const bool marking = IsMarking();
    const float pulse = std::sin(float(world().time().time) * engine::kTau / kPulsePeriod);
    if (engine::GameObject* g = glow.Get()) {
        if (g->activeSelf() != marking) g->SetActive(marking);
        if (marking) g->transform().SetLocalScale(glowScale_ * (1 + kGlowPulse * pulse));
    }
    PlaceArrow(marking);
}

void ExitMarker::PlaceArrow(bool marking) {
    engine::GameObject* arrow = edgeArrow.Get();
    if (!arrow) return;
    auto* rt = arrow->GetComponent<engine::RectTransform>();
    engine::Camera* cam = engine::Camera::Main(world());
    engine::Vec2 screen = engine::UiScreenSize(world());
    bool show = marking && rt && cam && screen.x > 0 && screen.y > 0;
    engine::Vec2 at;
    bool ahead = false;
    if (show) {
        ahead = cam->WorldToViewport(transform().TransformPoint(markPoint), screen.x / screen.y, at);
        // In view (clear of the edges and of the HUD's top row): the glow shows the way.
        engine::UiRect area = rt->ParentRect();
        float mx = area.width > 0 ? edgeMargin / area.width : 0, my = area.height > 0 ? edgeMargin / area.height : 0;
        float mt = area.height > 0 ? topMargin / area.height : 0;
        if (ahead && at.x >= mx && at.x <= 1 - mx && at.y >= mt && at.y <= 1 - my) show = false;
    }
    if (arrow->activeSelf() != show) arrow->SetActive(show);
    if (!show) return;
    // From the middle of the screen towards the exit, held at the edge.
    engine::UiRect area = rt->ParentRect();
    engine::Vec2 d{(at.x - 0.5f) * area.width, (0.5f - at.y) * area.height};
    if (d.x * d.x + d.y * d.y < 1e-6f) d = {0, -1};  // straight behind: down the screen, towards the camera
    float hx = std::max(1.f, area.width * 0.5f - edgeMargin);
    float hy = std::max(1.f, area.height * 0.5f - (d.y > 0 ? topMargin : edgeMargin));
    float t = std::min(std::fabs(d.x) > 1e-6f ? hx / std::fabs(d.x) : 1e9f,
                       std::fabs(d.y) > 1e-6f ? hy / std::fabs(d.y) : 1e9f);
    engine::Vec2 edge = d * t;
    float len = std::sqrt(edge.x * edge.x + edge.y * edge.y);
    engine::Vec2 dir = len > 0 ? edge * (1 / len) : engine::Vec2{0, -1};
    float nudge = kArrowNudge * 0.5f * (1 + std::sin(float(world().time().time) * engine::kTau / kPulsePeriod));
    // The arrow is anchored at the middle of its parent (content): its offset from there.
    rt->SetAnchoredPosition(edge - dir * nudge);
    arrow->transform().SetLocalRotation(engine::Quat::Euler(0, 0, std::atan2(dir.y, dir.x) * engine::kRad2Deg));
}
