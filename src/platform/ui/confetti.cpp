#include "platform/ui/confetti.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace engine {
namespace {

// A small generator of the confetti's own (xorshift over a mixed seed).
struct Draw {
    uint32_t s;
    explicit Draw(uint32_t seed) : s(seed * 0x9E3779B9u ^ 0xA511E9B3u) {
        if (s == 0) s = 1;
    }
    float F() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s & 0xFFFFFF) / float(0xFFFFFF);
    }
    float R(float a, float b) { return a + (b - a) * F(); }
};

}  // namespace

void Confetti::Play() {
    pieces_.clear();
    // The paths are laid out from the element's middle (the pieces' anchors and its pivot).
    const RectTransform* area = gameObject().GetComponent<RectTransform>();
    UiRect box = area ? area->rect() : UiRect{};
    Draw d{static_cast<uint32_t>(seed)};
    for (Transform* child : transform().children()) {
        RectTransform* rt = child->gameObject().GetComponent<RectTransform>();
        if (!rt) continue;
        Piece p;
        p.rect = Ref<RectTransform>(rt);
        // From the bottom edge, up and a little outward, faster toward the middle.
        float x = d.R(box.x, box.x + box.width);
        p.start = {x, box.y};
        float toward = (x - (box.x + box.width * 0.5f)) / std::max(1.0f, box.width * 0.5f);
        p.velocity = {toward * d.R(100, 420), launchSpeed * d.R(0.55f, 1.0f)};
        p.spin = d.R(-540, 540);
        p.phase = d.R(0, 6.28f);
        p.sway = d.R(40, 110);
        p.angle = d.R(0, 360);
        pieces_.push_back(p);
    }
    t_ = 0;
    for (Piece& p : pieces_) Place(p, 0, false);
}

void Confetti::Place(Piece& p, float t, bool show) {
    RectTransform* rt = p.rect.Get();
    if (!rt) return;
    GameObject& go = rt->gameObject();
    if (go.activeSelf() != show) go.SetActive(show);
    if (!show) return;
    // Thrown up against gravity until the flutter takes over: then a steady fall, swaying.
    float apex = p.velocity.y / gravity;
    Vec2 pos;
    if (t < apex) {
        pos = {p.start.x + p.velocity.x * t, p.start.y + p.velocity.y * t - 0.5f * gravity * t * t};
    } else {
        float top = p.start.y + p.velocity.y * apex * 0.5f;
        float after = t - apex;
        pos = {p.start.x + p.velocity.x * apex + p.sway * std::sin(after * 3.1f + p.phase), top - fallSpeed * after};
    }
    // Pieces are anchored at the middle of this element, whose pivot is its middle too, so the
    // anchored position is the local position: set it straight, without a layout pass per piece.
    Transform& tr = rt->transform();
    float angle = p.angle + p.spin * t;
    float flip = std::fabs(std::cos(t * 5.0f + p.phase));
    // Tumbling: the piece turns in the screen and shows its edge now and then.
    tr.SetLocalPosition({pos.x, pos.y, tr.localPosition().z});
    tr.SetLocalRotation(Quat::Euler(0, 0, angle));
    tr.SetLocalScale({1, 0.25f + 0.75f * flip, 1});
}

void Confetti::Update() {
    if (t_ < 0) return;
    t_ += world().time().unscaledDeltaTime;
    float t = t_ - delay;
    bool live = t >= 0 && t < duration;
    for (Piece& p : pieces_) Place(p, std::max(0.0f, t), live);
    if (t >= duration) t_ = -1;
}

}  // namespace engine
