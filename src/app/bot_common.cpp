// What the autoplay bots share: zones, spots and the exit's approach on the navigation mesh,
// and the taps on the menus.
#include "app/bot_common.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "exit/Lift.h"
#include "flow/GameManager.h"
#include "platform/core/world.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/scene/physics_components.h"
#include "platform/ui/ui.h"
#include "props/CarSpray.h"
#include "props/DamageItems.h"
#include "ui/LevelComplete.h"
#include "ui/UIManager.h"

using engine::GameObject;
using engine::Transform;
using engine::Vec3;

namespace botkit {

namespace {
// A person's reaction times on the menus (game seconds).
constexpr double kTapDelay = 0.6;       // the level has loaded, the prompt pulses
constexpr double kContinueDelay = 0.4;  // the continue button appeared
constexpr double kRetryDelay = 1.0;     // the game-over panel came up
constexpr double kTapRetry = 1.5;       // a tap that changed nothing is tried again
// Frames between press and release: a tap pressed on frame 100 is released on frame 103.
constexpr int kTapHoldFrames = 3;

// Centre of a UI element on screen, in pixels from the top left.
std::optional<engine::Vec2> ScreenCentre(engine::World& w, GameObject& go) {
    engine::RectTransform* rt = engine::RectOf(go);
    if (!rt) return std::nullopt;
    // The layout is current: the UI lays itself out at the end of every frame.
    engine::UiSystem& ui = engine::GetUiSystem(w);
    Vec3 c[4];
    rt->GetWorldCorners(c);
    Vec3 mid = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    // The corners count y upwards while pointer positions count it downwards: on a screen 1920
    // high, a centre at y 1800 becomes 120.
    return engine::Vec2{mid.x, ui.ScreenSize().y - mid.y};
}

// Prefers a usable button on the object itself, then the first usable one below it. Null in gives
// null out, so callers can pass a panel reference unchecked.
GameObject* ButtonIn(GameObject* go) {
    if (!go) return nullptr;
    if (auto* b = go->GetComponent<engine::Button>(); b && b->isActiveAndEnabled()) return go;
    for (auto* b : go->GetComponentsInChildren<engine::Button>())
        if (b->isActiveAndEnabled()) return &b->gameObject();
    return nullptr;
}
}  // namespace

// The variable is read once, on the first call. Unset gives 0, which turns tracing off; "10" gives
// 10; a value of 1 or less, or text that is no number, gives 45.
int TraceEvery() {
    static const int every = [] {
        const char* v = std::getenv("HAVOC_BOT_TRACE");
        if (!v) return 0;
        int n = std::atoi(v);
        return n > 1 ? n : 45;
    }();
    return every;
}

float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }
bool Visible(const GameObject* go) { return go && go->activeInHierarchy(); }

// The loop does not stop at a match, so with several active children the last one wins. Null when
// there is no manager, no levels object or no active level.
GameObject* ShownLevel() {
    GameManager* gm = GameManager::Instance();
    GameObject* level = nullptr;
    if (gm && gm->levels)
        for (Transform* t : gm->levels->children())
            if (t->gameObject().activeInHierarchy()) level = &t->gameObject();
    return level;
}

// A CarSpray takes the collider of its third ancestor, and a shorter parent chain gives null.
// Other items use the first direct child that has both the tag and a box collider.
engine::BoxCollider* ZoneOf(DamageItems& item) {
    if (dynamic_cast<CarSpray*>(&item)) {
        Transform* z = &item.transform();
        for (int d = 0; d < 3 && z; ++d) z = z->parent();
        return z ? z->gameObject().GetComponent<engine::BoxCollider>() : nullptr;
    }
    for (Transform* ch : item.transform().children())
        if (ch->gameObject().CompareTag("RuinTransform"))
            if (auto* b = ch->gameObject().GetComponent<engine::BoxCollider>()) return b;
    return nullptr;
}

// The test runs in the box's local space, so the world-space margin is divided by the scale: size
// 2, scale 2 and margin 0.5 leave a local limit of 1 - 0.25 = 0.75, which is 1.5 in the world.
// Height ignores the margin and gets one local unit of slack instead.
bool InsideBox(const engine::BoxCollider& box, Vec3 p, float margin) {
    Vec3 l = box.transform().InverseTransformPoint(p) - box.center;
    Vec3 s = box.transform().lossyScale();
    float mx = margin / std::max(std::fabs(s.x), 1e-4f), mz = margin / std::max(std::fabs(s.z), 1e-4f);
    return std::fabs(l.x) <= box.size.x / 2 - mx && std::fabs(l.z) <= box.size.z / 2 - mz &&
           std::fabs(l.y) <= box.size.y / 2 + 1.0f;
}

// The horizontal distance is checked again after the search, so a result lies within a circle of
// the tolerance. Height is searched with 2.0 whatever the tolerance.
std::optional<Vec3> OnMesh(const engine::NavMesh& mesh, Vec3 p, float tolerance) {
    auto q = mesh.FindNearestPoint(p, {tolerance, 2.0f, tolerance});
    if (!q || Horizontal(*q, p) > tolerance) return std::nullopt;
    return q;
}

// A cost for ranking, not a pure length. A failed path costs 1e5 and so sorts behind ordinary
// ones; a partial path of length 12 that ends 3 short of b costs 12 + 10 + 4 * 3 = 34.
float PathLen(const engine::NavMesh& mesh, Vec3 a, Vec3 b) {
    engine::NavPath path = mesh.FindPath(a, b);
    if (path.status == engine::PathStatus::Failed) return 1e5f;
    float len = path.Length();
    if (path.status == engine::PathStatus::Partial && !path.corners.empty())
        len += 10.0f + 4.0f * Horizontal(path.corners.back(), b);
    return len;
}

// Samples a 9 x 9 grid over the bottom face of the zone and keeps the points that fit the player
// and lie on the mesh. Empty spots mean the zone is unusable, whether nothing fitted or the anchor
// cannot be reached; the anchor may still be set then, so callers must test spots.
ZoneSpots SpotsInZone(const engine::NavMesh& mesh, const engine::BoxCollider& zone, Vec3 start) {
    ZoneSpots out;
    const Transform& zt = zone.transform();
    Vec3 centre = zt.TransformPoint(zone.center);
    float best = std::numeric_limits<float>::max();
    const int n = 9;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Vec3 local{zone.center.x + zone.size.x * (float(i) / (n - 1) - 0.5f), zone.center.y - zone.size.y / 2,
                       zone.center.z + zone.size.z * (float(j) / (n - 1) - 0.5f)};
            Vec3 wp = zt.TransformPoint(local);
            if (!InsideBox(zone, wp, kPlayerRadius + 0.1f)) continue;
            auto q = OnMesh(mesh, wp, 0.1f);
            // Snapping to the mesh can move a point by up to 0.1, so it is tested again, with a
            // slightly smaller margin to allow for small shifts.
            if (!q || !InsideBox(zone, *q, kPlayerRadius + 0.05f)) continue;
            out.spots.push_back(*q);
            if (float dd = Horizontal(*q, centre); dd < best) {
                best = dd;
                out.anchor = *q;
            }
        }
    // One reachable spot is enough to trust the zone (the rest share its floor).
    if (!out.spots.empty() && mesh.FindPath(start, out.anchor).status != engine::PathStatus::Complete)
        out.spots.clear();
    return out;
}

// Compares straight horizontal distances, not paths; an empty list returns the fallback.
Vec3 NearestOf(const std::vector<Vec3>& spots, Vec3 from, Vec3 fallback) {
    Vec3 best = fallback;
    float bd = std::numeric_limits<float>::max();
    for (Vec3 s : spots)
        if (float d = Horizontal(s, from); d < bd) {
            bd = d;
            best = s;
        }
    return best;
}

// Tries nine points along each of the four sides and keeps the one nearest to toward that has a
// complete path from start. That can take 36 path searches in one call, and the result is empty
// when no side can be reached.
std::optional<Vec3> ExitApproach(const engine::NavMesh& mesh, Lift& lift, Vec3 start) {
    auto* vol = lift.gameObject().GetComponent<engine::BoxCollider>();
    if (!vol) return std::nullopt;
    // The walkable point in front of the exit, on the side of its waiting spot.
    const Transform& t = vol->transform();
    Vec3 c = t.TransformPoint(vol->center);
    Vec3 toward = lift.exitSpot ? lift.exitSpot->transform().position() : start;
    Vec3 sc = t.lossyScale();
    float hx = std::fabs(vol->size.x * sc.x) / 2 + kPlayerRadius + 0.35f;
    float hz = std::fabs(vol->size.z * sc.z) / 2 + kPlayerRadius + 0.35f;
    // Only the yaw is applied, so a tilted exit still gets offsets that lie flat.
    engine::Quat r = engine::Quat::Euler(0, t.eulerAngles().y, 0);
    float bd = std::numeric_limits<float>::max();
    std::optional<Vec3> best;
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i <= 8; ++i) {
            // u runs from -1 to 1 in steps of 0.25. Scaled by 0.6 it keeps the points off the
            // corners: with hx = 2 they span -1.2 to 1.2.
            float u = float(i) / 8 * 2 - 1;
            Vec3 off = side == 0   ? Vec3{u * hx * 0.6f, 0, -hz}
                       : side == 1 ? Vec3{u * hx * 0.6f, 0, hz}
                       : side == 2 ? Vec3{-hx, 0, u * hz * 0.6f}
                                   : Vec3{hx, 0, u * hz * 0.6f};
            Vec3 wpos = c + r * off;
            // The collider's centre may sit well above the floor, and the mesh search reaches only
            // a limited height.
            wpos.y = t.position().y;
            auto q = OnMesh(mesh, wpos, 0.4f);
            if (!q || mesh.FindPath(start, *q).status != engine::PathStatus::Complete) continue;
            if (float d = Horizontal(*q, toward); d < bd) {
                bd = d;
                best = *q;
            }
        }
    return best;
}

Vec3 ExitCentre(Lift& lift) {
    auto* vol = lift.gameObject().GetComponent<engine::BoxCollider>();
    return vol ? vol->transform().TransformPoint(vol->center) : lift.transform().position();
}

// Sends the press now and stores the release for Step. Without a screen rectangle nothing is sent
// and tappedAt_ stays unchanged, so the next frame can try again.
void MenuHands::Tap(engine::World& w, GameObject* target, double now, int64_t frame, BotInput& in) {
    auto at = ScreenCentre(w, *target);
    if (!at) return;
    engine::PointerEvent down;
    down.phase = engine::PointerPhase::Down;
    down.id = nextPointerId_++;
    down.position = *at;
    in.pointers.push_back(down);
    // Copied from the press so that both events carry the same pointer id and position.
    engine::PointerEvent up = down;
    up.phase = engine::PointerPhase::Up;
    pending_ = PendingTap{frame + kTapHoldFrames, up};
    tappedAt_ = now;
}

bool MenuHands::TapWhenReady(engine::World& w, const std::string& what, GameObject* button, double delay, double now,
                             int64_t frame, BotInput& in) {
    if (seenWhat_ != what) {
        seenWhat_ = what;
        seenAt_ = now;
        tappedAt_ = -1;
    }
    if (!button || pending_) return false;
    if (now - seenAt_ < delay) return false;
    if (tappedAt_ >= 0 && now - tappedAt_ < kTapRetry) return false;
    Tap(w, button, now, frame, in);
    return true;
}

// Returns true while a menu owns the frame, and the caller must not steer then. The result panels
// are checked before the start prompt.
bool MenuHands::Step(engine::World& w, double now, int64_t frame, BotInput& in, std::string& phase) {
    // The release goes out before the other checks, since the tap may already have closed its
    // panel and the pointer would otherwise stay down. Using >= still releases it if the exact
    // frame was missed.
    if (pending_ && frame >= pending_->upFrame) {
        in.pointers.push_back(pending_->up);
        pending_.reset();
    }
    GameManager* gm = GameManager::Instance();
    UIManager* ui = UIManager::Instance();
    // True here keeps callers out of play until both managers exist, so after a false result they
    // can use GameManager without a null check.
    if (!gm || !ui) return true;
    if (Visible(ui->levelCompletePanel.Get())) {
        phase = "result";
        LevelComplete* lc = ui->levelCompletePanel->GetComponent<LevelComplete>();
        GameObject* button = lc && Visible(lc->continueButton.Get()) ? ButtonIn(lc->continueButton.Get()) : nullptr;
        // Called only once the button is visible, so the delay runs from the button's appearance
        // and not from the panel's.
        if (button) TapWhenReady(w, "continue", button, kContinueDelay, now, frame, in);
        return true;
    }
    if (Visible(ui->gameoverPanel.Get())) {
        phase = "result";
        TapWhenReady(w, "retry", ButtonIn(ui->gameoverPanel.Get()), kRetryDelay, now, frame, in);
        return true;
    }
    if (!gm->isGameStart) {
        phase = "start";
        if (Visible(ui->tapToStartButton.Get()))
            TapWhenReady(w, "start", ButtonIn(ui->tapToStartButton.Get()), kTapDelay, now, frame, in);
        return true;
    }
    return false;
}

}  // namespace botkit
