// The human bot: what it sees on screen (late), what it remembers, where it goes, and how its
// thumb moves the stick.
#include "app/human_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "app/bot_common.h"
#include "characters/Guard.h"
#include "exit/Lift.h"
#include "flow/GameManager.h"
#include "platform/base/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/render/draw_list.h"
#include "platform/scene/navigation_system.h"
#include "platform/scene/physics_components.h"
#include "platform/scene/render_components.h"
#include "platform/ui/ui.h"
#include "player/Player.h"
#include "props/CarSpray.h"
#include "props/DamageItems.h"

using engine::GameObject;
using engine::Ref;
using engine::Vec3;
using namespace botkit;

namespace {

// How a person plays (game seconds, metres); the senses are HumanBot::Senses.
constexpr double kAimNoiseTime = 0.6;      // the stick's wander changes over about this long
constexpr double kRememberGuard = 5.0;     // a guard out of sight is forgotten after this long
constexpr float kAssumedGuardPace = 4.0f;  // what a guard is expected to run before it has been seen running
constexpr float kFearRadius = 8.0f;        // guards nearer than this are watched for a dodge
constexpr float kComfort = 2.6f;           // the gap it wants between itself and a guard
constexpr float kAssumedReach = 1.2f;      // how close it thinks a guard has to come
constexpr double kCarDwellMin = 2.3, kCarDwellMax = 2.8;
constexpr float kCarBail = 0.9f;        // leaves a car when a guard could be there this soon (s)
constexpr double kGiveUpChase = 24.0;   // chased this long, it takes what it has and leaves
constexpr double kGiveUpItem = 10.0;    // kept from one exhibit this long, it tries another
constexpr float kSwitchFactor = 0.65f;  // a new target must cost this much less to be chosen
constexpr float kItemMargin = 2.0f;     // seconds it wants to be at an exhibit before the guards
constexpr double kHoldFirst = 12.0;     // the longest wait at the first act for the guards to move off
constexpr float kCarAlarm = 2.0f;       // a first spray raises the alarm this long after it starts

float Len(Vec3 v) { return std::hypot(v.x, v.z); }
Vec3 Unit(Vec3 v) {
    float l = Len(v);
    return l > 1e-5f ? Vec3{v.x / l, 0, v.z / l} : Vec3{};
}
Vec3 Turn(Vec3 d, float degrees) {
    float a = degrees * engine::kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    return {d.x * c + d.z * s, 0, -d.x * s + d.z * c};
}

double Gaussian(engine::Random& r) {
    double u1 = std::max(r.NextDouble(), 1e-12), u2 = r.NextDouble();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * engine::kPi * u2);
}

// Whether a view (a view-projection matrix) shows a world point inside the screen.
bool Shows(const engine::Mat4& m, Vec3 p) {
    float x = m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3);
    float y = m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3);
    float wv = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3);
    if (wv <= 1e-4f) return false;
    return std::fabs(x / wv) <= 1 && std::fabs(y / wv) <= 1;
}

// The camera's picture: which world points it shows, and whether a wall hides them.
class Eye {
public:
    Eye(engine::World& w, engine::Vec2 screen, bool seesAll = false) : w_(w), screen_(screen), all_(seesAll) {
        engine::Camera* cam = engine::Camera::Main(w);
        if (!cam) return;
        engine::RenderCamera rc;
        rc.position = cam->transform().position();
        rc.rotation = cam->transform().rotation();
        rc.fovY = cam->fieldOfView;
        rc.nearZ = cam->nearClip;
        rc.farZ = cam->farClip;
        m_ = engine::ComputeCameraMatrices(rc, {int(screen.x), int(screen.y)});
        ok_ = true;
    }
    bool OnScreen(Vec3 p) const { return all_ || (ok_ && Shows(m_.viewProjection, p)); }
    const engine::Mat4& ViewProjection() const { return m_.viewProjection; }
    // On screen and nothing solid between it and the camera (the player's own figure aside).
    bool Sees(Vec3 p, const GameObject* self = nullptr) const {
        if (all_) return true;
        if (!OnScreen(p)) return false;
        Vec3 to = m_.position - p;
        float dist = to.Length();
        if (dist < 0.5f) return true;
        Vec3 dir = to * (1.0f / dist);
        auto hit = engine::physics::Raycast(w_, p + dir * 0.3f, dir, dist - 0.6f);
        if (!hit || !hit->collider) return true;
        const GameObject& by = hit->collider->gameObject();
        if (by.CompareTag("Player")) return true;
        for (const engine::Transform* t = &by.transform(); self && t; t = t->parent())
            if (&t->gameObject() == self) return true;
        return false;
    }

private:
    engine::World& w_;
    engine::Vec2 screen_;
    engine::CameraMatrices m_;
    bool ok_ = false;
    bool all_ = false;
};

// One frame's picture, as the bot will take it in a quarter of a second later.
struct Sight {
    double t = 0;
    engine::Mat4 view;  // what the screen showed
    Vec3 self{};
    bool selfFree = false;  // the figure answers the stick
    float selfSpeed = 0;
    bool exitOpen = false;
    bool exitSeen = false;
    struct Figure {
        Ref<Guard> guard;
        Vec3 at;
    };
    std::vector<Figure> guards;
    struct Thing {
        Ref<DamageItems> item;
        bool marked = false;  // its arrow still bobs above it
    };
    std::vector<Thing> items;
};

struct KnownItem {
    Ref<DamageItems> item;
    Ref<engine::BoxCollider> zone;
    bool car = false;
    std::vector<Vec3> spots;
    Vec3 anchor{};
    bool done = false;
    double contact = -1;   // when it saw the arrow go (it was touching the zone)
    double dwell = 0;      // how long it means to spray this car
    double chasedFor = 0;  // time spent heading for it while chased
    int tries = 0;
};

struct GuardTrack {
    Ref<Guard> guard;
    Vec3 at{};
    Vec3 vel{};
    double seenAt = -1;
    float topPace = 0;                      // the fastest it has been seen to run
    float pace = 0, reach = kAssumedReach;  // what it is taken to run and to catch from
};

struct Command {
    double t;
    Vec3 move;  // metres per second it asked for
};

}  // namespace

struct HumanBot::Mind {
    uint64_t seed = 1;
    HumanBot::Senses senses;
    int attempt = 0;
    int sceneLoads = -1;
    double loadTime = 0;
    int64_t frame = 0;
    std::string phase = "start";
    botkit::MenuHands hands;
    engine::Random rng{1};

    std::deque<Sight> sights;
    double perceivedAt = -1;
    bool sawSelf = false;
    Vec3 self{};  // where it believes its figure is now
    Sight seen;   // the picture it is acting on
    std::deque<Command> commands;

    // The floor in 2 m squares, and which of them it has had on screen.
    bool mapped = false;
    float gridX0 = 0, gridZ0 = 0;
    int gridW = 0, gridH = 0;
    std::vector<uint8_t> looked;  // 1: seen (or not floor)
    std::vector<Vec3> cellAt;

    std::vector<KnownItem> items;
    std::vector<Ref<DamageItems>> unreachable;
    std::vector<GuardTrack> guards;
    Ref<Lift> exit;
    bool exitKnown = false, exitOpen = false;
    std::optional<Vec3> exitApproach;
    double alarmAt = -1;
    bool givenUp = false;

    // The plan.
    int target = -1;  // an item, or -1 with toExit
    bool toExit = false;
    bool exploring = false;
    double nextThink = 0;
    Vec3 want{};  // the direction it means to push
    bool dodging = false;
    Vec3 dodge{};
    bool push = false;
    double insideSince = -1;
    double holdSince = -1;  // waiting at the first act's edge for the guards to move off
    double backOffUntil = -1;
    Vec3 backOff{};
    Vec3 lastProgressAt{};
    double progressTime = 0;

    // The thumb.
    float aimNoise = 0;
    float pushNoise = 0;
    Vec3 stick{};

    void Reset(engine::World& w) {
        uint64_t s = seed;
        int a = attempt + 1;
        HumanBot::Senses keep = senses;
        *this = Mind{};
        seed = s;
        attempt = a;
        senses = keep;
        // Each attempt plays differently, and the same seed plays the same attempts.
        rng.Seed(seed * 0x9E3779B97F4A7C15ULL + uint64_t(a) * 0xBF58476D1CE4E5B9ULL + 0x94D049BB133111EBULL);
        sceneLoads = w.SceneLoadCount();
        loadTime = w.time().time;
    }
};

namespace {

class HumanBrain {
public:
    HumanBrain(HumanBot::Mind& m, engine::World& w) : m_(m), w_(w) {}
    BotInput Decide();

private:
    double Now() const { return w_.time().time - m_.loadTime; }
    engine::Vec2 Screen() const { return engine::UiScreenSize(w_); }
    Sight Look(Player& p);
    void Map(engine::NavMesh& mesh);
    std::optional<Vec3> Unseen() const;
    void TakeIn(const Sight& s, engine::NavMesh& mesh);
    void Think(engine::NavMesh& mesh);
    Vec3 Route(engine::NavMesh& mesh, Vec3 goal);
    Vec3 Dodge(Vec3 dir, Vec3 goal, engine::NavMesh& mesh);
    bool Chased() const { return m_.alarmAt >= 0; }
    bool FirstActDone() const {
        for (const KnownItem& k : m_.items)
            if (k.contact >= 0) return true;
        return false;
    }
    // Where a tracked guard is expected to be `ahead` seconds from now, coming for `me`.
    Vec3 Expect(const GuardTrack& g, Vec3 me, float ahead) const;
    float Pace(const GuardTrack& g) const {
        if (m_.senses.knowsGuards) return g.pace;
        return std::max(g.topPace, Chased() ? kAssumedGuardPace : 0.0f);
    }
    float RoomAlong(Vec3 from, Vec3 d, float maxLen) const;
    // The smallest gap left between it and a guard's reach on a run from `from` to the exit
    // that starts as the alarm goes (the guards glaring for half a second first).
    float EscapeGap(engine::NavMesh& mesh, Vec3 from, float alarmIn = 0) const;
    void Steer(BotInput& in);
    KnownItem* Target() { return m_.target >= 0 ? &m_.items[size_t(m_.target)] : nullptr; }

    HumanBot::Mind& m_;
    engine::World& w_;
};

Sight HumanBrain::Look(Player& p) {
    Sight s;
    s.t = Now();
    s.self = p.transform().position();
    s.selfFree = !p.stopMove;
    s.selfSpeed = p.speed;
    Eye eye(w_, Screen(), m_.senses.seesAll);
    s.view = eye.ViewProjection();
    for (size_t i = 0; i < m_.looked.size(); ++i)
        if (!m_.looked[i] && eye.OnScreen(m_.cellAt[i])) m_.looked[i] = 1;
    GameManager* gm = GameManager::Instance();
    if (gm)
        for (auto& g : gm->_Guards)
            if (Guard* guard = g.Get()) {
                Vec3 at = guard->transform().position();
                if (eye.Sees(at + Vec3{0, 1.6f, 0}, &guard->gameObject()) ||
                    eye.Sees(at + Vec3{0, 0.6f, 0}, &guard->gameObject()))
                    s.guards.push_back({g, at});
            }
    if (GameObject* level = ShownLevel()) {
        for (DamageItems* d : level->GetComponentsInChildren<DamageItems>()) {
            GameObject* arrow = d->arrow.Get();
            bool marked = arrow && arrow->activeSelf();
            Vec3 at = marked ? arrow->transform().position() : d->transform().position() + Vec3{0, 1.0f, 0};
            if (eye.Sees(at, &d->gameObject()) ||
                eye.Sees(d->transform().position() + Vec3{0, 0.8f, 0}, &d->gameObject()))
                s.items.push_back({Ref<DamageItems>(d), marked});
        }
        if (!m_.exit) {
            auto lifts = level->GetComponentsInChildren<Lift>();
            if (!lifts.empty()) m_.exit = Ref<Lift>(lifts[0]);
        }
    }
    if (Lift* lift = m_.exit.Get()) {
        Vec3 c = ExitCentre(*lift);
        s.exitSeen = eye.Sees(c + Vec3{0, 1.5f, 0}, &lift->gameObject()) ||
                     (lift->arrow && eye.Sees(lift->arrow->transform().position(), &lift->gameObject()));
        // The open exit shows itself: its waiting spot lights up, the game points at it.
        s.exitOpen = lift->exitSpot && lift->exitSpot->activeSelf();
    }
    return s;
}

void HumanBrain::Map(engine::NavMesh& mesh) {
    m_.mapped = true;
    GameObject* level = ShownLevel();
    if (!level) return;
    // The floor's extent: the level's ground.
    float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    for (engine::BoxCollider* b : level->GetComponentsInChildren<engine::BoxCollider>()) {
        if (!b->gameObject().CompareTag("Ground") || b->isTrigger) continue;
        Vec3 c = b->transform().TransformPoint(b->center);
        Vec3 half = b->transform().lossyScale();
        half = {std::fabs(half.x * b->size.x) / 2, 0, std::fabs(half.z * b->size.z) / 2};
        x0 = std::min(x0, c.x - half.x);
        x1 = std::max(x1, c.x + half.x);
        z0 = std::min(z0, c.z - half.z);
        z1 = std::max(z1, c.z + half.z);
    }
    if (x1 <= x0 || z1 <= z0) return;
    const float cell = 2.0f;
    m_.gridX0 = x0;
    m_.gridZ0 = z0;
    m_.gridW = std::max(1, int((x1 - x0) / cell));
    m_.gridH = std::max(1, int((z1 - z0) / cell));
    m_.looked.assign(size_t(m_.gridW * m_.gridH), 1);
    m_.cellAt.assign(m_.looked.size(), Vec3{});
    Vec3 start = Player::Instance() ? Player::Instance()->transform().position() : Vec3{};
    for (int j = 0; j < m_.gridH; ++j)
        for (int i = 0; i < m_.gridW; ++i) {
            Vec3 c{x0 + (float(i) + 0.5f) * cell, 0, z0 + (float(j) + 0.5f) * cell};
            auto on = OnMesh(mesh, c, 0.9f);
            size_t k = size_t(j * m_.gridW + i);
            if (!on || !mesh.IsReachable(start, *on)) continue;
            m_.cellAt[k] = *on;
            m_.looked[k] = 0;
        }
}

std::optional<Vec3> HumanBrain::Unseen() const {
    std::optional<Vec3> best;
    float bd = std::numeric_limits<float>::max();
    for (size_t k = 0; k < m_.looked.size(); ++k) {
        if (m_.looked[k]) continue;
        Vec3 c = m_.cellAt[k];
        // Nearest first, ahead (up the screen) before behind.
        float d = Horizontal(c, m_.self) + (c.z < m_.self.z ? 4.0f : 0.0f);
        if (d < bd) {
            bd = d;
            best = c;
        }
    }
    return best;
}

void HumanBrain::TakeIn(const Sight& s, engine::NavMesh& mesh) {
    double dt = m_.perceivedAt >= 0 ? s.t - m_.perceivedAt : 0;
    m_.perceivedAt = s.t;
    m_.seen = s;
    for (const Sight::Thing& th : s.items) {
        DamageItems* d = th.item.Get();
        if (!d) continue;
        auto known = std::find_if(m_.items.begin(), m_.items.end(), [&](const KnownItem& k) { return k.item == d; });
        if (known == m_.items.end()) {
            if (std::find(m_.unreachable.begin(), m_.unreachable.end(), th.item) != m_.unreachable.end()) continue;
            if (!th.marked) continue;  // already done (by someone, somehow): nothing to do there
            KnownItem k;
            k.item = th.item;
            k.car = dynamic_cast<CarSpray*>(d) != nullptr;
            engine::BoxCollider* zone = ZoneOf(*d);
            ZoneSpots found;
            if (zone) found = SpotsInZone(mesh, *zone, s.self);
            if (!zone || found.spots.empty()) {
                m_.unreachable.push_back(th.item);
                continue;
            }
            k.zone = Ref<engine::BoxCollider>(zone);
            k.spots = std::move(found.spots);
            k.anchor = found.anchor;
            k.dwell = kCarDwellMin + (kCarDwellMax - kCarDwellMin) * m_.rng.NextDouble();
            m_.items.push_back(std::move(k));
            known = m_.items.end() - 1;
        }
        if (!th.marked && known->contact < 0 && !known->done) {
            known->contact = s.t;
            if (!known->car) known->done = true;
        }
    }
    if (s.exitSeen || s.exitOpen) m_.exitKnown = true;
    if (s.exitOpen) {
        m_.exitOpen = true;
        if (m_.alarmAt < 0) m_.alarmAt = s.t;
    }
    if (m_.exitKnown && !m_.exitApproach)
        if (Lift* lift = m_.exit.Get()) m_.exitApproach = ExitApproach(mesh, *lift, s.self);
    for (const Sight::Figure& f : s.guards) {
        auto tr =
            std::find_if(m_.guards.begin(), m_.guards.end(), [&](const GuardTrack& g) { return g.guard == f.guard; });
        if (tr == m_.guards.end()) {
            GuardTrack g{f.guard, f.at, {}, s.t, 0};
            if (Guard* guard = f.guard.Get(); guard && m_.senses.knowsGuards) {
                g.pace = guard->_NavMeshAgent ? guard->_NavMeshAgent->speed : kAssumedGuardPace;
                g.reach = guard->hitDistance;
            }
            m_.guards.push_back(g);
            continue;
        }
        double gap = s.t - tr->seenAt;
        if (gap > 1e-6 && gap < 0.5) {
            Vec3 v = (f.at - tr->at) * float(1.0 / gap);
            v.y = 0;
            float a = float(std::min(1.0, dt / 0.15));
            tr->vel = tr->vel + (v - tr->vel) * a;
            tr->topPace = std::max(tr->topPace, std::min(Len(tr->vel), 9.0f));
        } else {
            tr->vel = {};
        }
        tr->at = f.at;
        tr->seenAt = s.t;
    }
    m_.guards.erase(std::remove_if(m_.guards.begin(), m_.guards.end(),
                                   [&](const GuardTrack& g) { return !g.guard || s.t - g.seenAt > kRememberGuard; }),
                    m_.guards.end());
}

Vec3 HumanBrain::Expect(const GuardTrack& g, Vec3 me, float ahead) const {
    float since = float(Now() - g.seenAt) + ahead;
    if (!Chased()) return g.at + g.vel * std::min(since, 1.0f);
    // After the alarm every guard comes straight for the player, at the pace it was seen to run.
    Vec3 to = Flat(me - g.at);
    float l = Len(to);
    float run = std::min(Pace(g) * since, l);
    if (l < 1e-4f) return g.at;
    Vec3 dir = to * (1.0f / l);
    if (g.seenAt >= m_.perceivedAt - 1e-6) return g.at + dir * run;
    // Out of sight in the last picture: it cannot be where the screen showed nothing.
    float step = 0.5f, went = 0;
    while (went + step <= run && !Shows(m_.seen.view, g.at + dir * (went + step) + Vec3{0, 1.0f, 0})) went += step;
    return g.at + dir * went;
}

float HumanBrain::RoomAlong(Vec3 from, Vec3 d, float maxLen) const {
    Vec3 side{-d.z, 0, d.x};
    float free = maxLen;
    for (float off : {-0.3f, 0.0f, 0.3f}) {
        Vec3 o = from + Vec3{0, 0.9f, 0} + side * off + d * 0.15f;
        if (auto hit = engine::physics::Raycast(w_, o, d, maxLen))
            if (!hit->collider->gameObject().CompareTag("Player"))
                free = std::min(free, hit->distance + 0.15f - kPlayerRadius - 0.05f);
    }
    return std::max(free, 0.0f);
}

float HumanBrain::EscapeGap(engine::NavMesh& mesh, Vec3 from, float alarmIn) const {
    if (!m_.exitApproach) return 0;
    engine::NavPath path = mesh.FindPath(from, *m_.exitApproach);
    if (path.corners.size() < 2) return 0;
    Player* p = Player::Instance();
    const float speed = std::max(p ? p->runSpeed : 7.0f, 1.0f), dt = 0.1f;
    float gap = std::numeric_limits<float>::max();
    for (const GuardTrack& g : m_.guards) {
        float pace = m_.senses.knowsGuards ? g.pace : std::max(g.topPace, kAssumedGuardPace);
        Vec3 at = g.at, me = from;
        // Until the alarm the guard walks on towards where its round takes it.
        if (Guard* guard = g.guard.Get();
            alarmIn > 0 && m_.senses.knowsGuards && guard && guard->_NavMeshAgent && guard->_NavMeshAgent->enabled()) {
            Vec3 to = Flat(guard->_NavMeshAgent->destination() - at);
            float l = Len(to), walk = std::min(l, pace * alarmIn);
            if (l > 1e-3f) at = at + to * (walk / l);
        }
        size_t leg = 1;
        for (float t = 0; leg < path.corners.size() && t < 20; t += dt) {
            float run = speed * dt;
            while (run > 0 && leg < path.corners.size()) {
                float left = Horizontal(me, path.corners[leg]);
                if (left <= run) {
                    run -= left;
                    me = path.corners[leg++];
                } else {
                    me = me + Flat(path.corners[leg] - me) * (run / left);
                    run = 0;
                }
            }
            if (t >= 0.5f) {
                Vec3 d = Flat(me - at);
                float l = Len(d);
                if (l > 1e-4f) at = at + d * (std::min(pace * dt, l) / l);
            }
            gap = std::min(gap, Horizontal(me, at) - g.reach);
        }
    }
    return gap;
}

Vec3 HumanBrain::Route(engine::NavMesh& mesh, Vec3 goal) {
    engine::NavPath path = mesh.FindPath(m_.self, goal);
    Vec3 aim = goal;
    for (size_t i = 1; i < path.corners.size(); ++i)
        if (Horizontal(path.corners[i], m_.self) > 0.4f || i + 1 == path.corners.size()) {
            aim = path.corners[i];
            break;
        }
    return Unit(aim - m_.self);
}

Vec3 HumanBrain::Dodge(Vec3 dir, Vec3 goal, engine::NavMesh& mesh) {
    if (!Chased()) return dir;
    std::vector<Vec3> from;
    std::vector<float> pace, reach;
    bool near = false;
    for (auto& g : m_.guards) {
        Vec3 e = Expect(g, m_.self, 0);
        from.push_back(e);
        pace.push_back(Pace(g));
        reach.push_back(g.reach);
        if (Horizontal(e, m_.self) < kFearRadius) near = true;
    }
    if (!near) {
        m_.dodging = false;
        return dir;
    }
    float speed = std::max(m_.seen.selfSpeed, 1.0f);
    // Plays a run along `route` forward for two seconds with the guards coming straight at it;
    // the smallest gap left between it and a guard's reach (until it gets where it is going).
    auto closest = [&](const std::vector<Vec3>& route) {
        std::vector<Vec3> g = from;
        size_t leg = 1;
        Vec3 me = m_.self;
        float gap = std::numeric_limits<float>::max();
        const float dt = 0.1f;
        for (int k = 0; k < 20 && leg < route.size(); ++k) {
            float run = speed * dt;
            while (run > 0 && leg < route.size()) {
                float left = Horizontal(me, route[leg]);
                if (left <= run) {
                    run -= left;
                    me = route[leg++];
                } else {
                    me = me + Flat(route[leg] - me) * (run / left);
                    run = 0;
                }
            }
            for (size_t i = 0; i < g.size(); ++i) {
                Vec3 to = Flat(me - g[i]);
                float l = Len(to);
                if (l > 1e-4f) g[i] = g[i] + to * (std::min(pace[i] * dt, l) / l);
                gap = std::min(gap, Horizontal(me, g[i]) - reach[i]);
            }
        }
        return gap;
    };
    struct Option {
        Vec3 d;
        float length = 0, gap = 0, away = 0, room = 0;
    };
    std::vector<Option> options;
    auto consider = [&](Vec3 d) {
        float room = RoomAlong(m_.self, d, 8.0f);
        if (room < 1.5f) return;
        auto step = OnMesh(mesh, m_.self + d * std::min(room, 2.5f), 0.4f);
        if (!step) return;
        engine::NavPath rest = mesh.FindPath(*step, goal);
        std::vector<Vec3> route{m_.self, *step};
        for (size_t i = 1; i < rest.corners.size(); ++i) route.push_back(rest.corners[i]);
        Option o;
        o.d = d;
        o.length = Horizontal(m_.self, *step) + (rest.status == engine::PathStatus::Failed ? 1e3f : rest.Length());
        o.gap = closest(route);
        o.away = closest({m_.self, m_.self + d * room}) - (room < 4.0f ? 1.5f : 0.0f);
        o.room = room;
        options.push_back(o);
    };
    consider(dir);
    if (m_.dodging) consider(m_.dodge);
    for (int i = 0; i < 16; ++i) consider(Turn(Vec3{0, 0, 1}, 22.5f * float(i)));
    // The shortest way on that keeps a comfortable gap; failing that, one that keeps some gap.
    const Option* best = nullptr;
    float wanted = 0;
    for (float gapWanted : {kComfort - kAssumedReach, 0.8f, 0.3f}) {
        for (const Option& o : options)
            if (o.gap >= gapWanted && (!best || o.length < best->length)) best = &o;
        wanted = gapWanted;
        if (best) break;
    }
    // The way it was already dodging, unless another is clearly shorter (no zigzag for nothing).
    if (best && m_.dodging)
        for (const Option& o : options)
            if (o.d == m_.dodge && o.gap >= wanted && o.length <= best->length + 1.5f) best = &o;
    if (!best) {
        // No safe way on: away first, into open floor rather than a corner, toward the goal when
        // that is as good.
        float bestValue = -std::numeric_limits<float>::max();
        for (const Option& o : options)
            if (float v = std::max(o.gap, o.away) + 0.15f * o.room - 0.02f * o.length; v > bestValue) {
                bestValue = v;
                best = &o;
            }
    }
    if (!best) return dir;
    m_.dodging = !(best->d == dir);
    m_.dodge = best->d;
    return best->d;
}

void HumanBrain::Think(engine::NavMesh& mesh) {
    double now = Now();
    bool chased = Chased();
    // Out of patience: leave with what it has.
    if (chased && !m_.givenUp && now - m_.alarmAt > kGiveUpChase) m_.givenUp = true;
    // The exhibit it is after: the nearest by the walk; once chased, one it can reach and do
    // before a guard it knows of gets there (nearly so costs extra, too late rules it out).
    float speed = std::max(m_.seen.selfSpeed, 1.0f);
    auto cost = [&](const KnownItem& k) {
        Vec3 spot = NearestOf(k.spots, m_.self, k.anchor);
        float len = PathLen(mesh, m_.self, spot);
        float c = len;
        if (chased) {
            float mine = len / speed + (k.car ? float(k.dwell) : 0.6f);
            for (auto& g : m_.guards) {
                float theirs =
                    std::max(0.0f, Horizontal(Expect(g, m_.self, 0), spot) - g.reach) / std::max(Pace(g), 0.5f);
                float margin = theirs - mine;
                if (margin < 0) return std::numeric_limits<float>::max();
                if (margin < kItemMargin) c += 12.0f * (kItemMargin - margin);
            }
        }
        // The first act raises the alarm: one from where the run to the exit stays clear.
        if (!chased && m_.senses.plansEscape && !FirstActDone())
            c += 30.0f * std::max(0.0f, 2.0f - EscapeGap(mesh, spot, k.car ? kCarAlarm : 0.0f));
        return c + (k.chasedFor > kGiveUpItem ? 40.0f : 0.0f);
    };
    KnownItem* current = Target();
    if (current && current->done) {
        m_.target = -1;
        current = nullptr;
    }
    bool dwelling = current && current->car && current->contact >= 0;
    if (!dwelling) {
        int pick = -1;
        float best = std::numeric_limits<float>::max();
        if (!m_.givenUp)
            for (size_t i = 0; i < m_.items.size(); ++i) {
                const KnownItem& k = m_.items[i];
                if (k.done || k.tries > 3) continue;
                if (chased && k.chasedFor > 2 * kGiveUpItem) continue;
                float c = cost(k);
                if (c < best && c < std::numeric_limits<float>::max()) {
                    best = c;
                    pick = int(i);
                }
            }
        if (pick < 0) {
            m_.target = -1;
        } else if (!current || (pick != m_.target && best < cost(*current) * kSwitchFactor)) {
            m_.target = pick;
            m_.insideSince = -1;
        }
    }
    current = Target();
    // Nothing known left to vandalise: it looks for more before the alarm; after it, out.
    bool lookMore = !chased && Unseen().has_value();
    m_.toExit = !current && m_.exitOpen && m_.exitApproach.has_value() && !lookMore;
    m_.exploring = !current && !m_.toExit;
    m_.push = false;
    if (now < m_.backOffUntil) {
        m_.want = m_.backOff;
        m_.push = true;
        return;
    }
    Vec3 goal;
    if (current) {
        if (current->car && current->contact >= 0) {
            // Spraying: stay, unless a guard is about to grab it.
            bool danger = false;
            for (auto& g : m_.guards)
                if (chased && Horizontal(Expect(g, m_.self, 0), m_.self) - g.reach < kCarBail * std::max(Pace(g), 1.0f))
                    danger = true;
            if (m_.perceivedAt - current->contact >= current->dwell || (danger && m_.seen.selfFree)) {
                current->done = true;
                m_.target = -1;
                m_.nextThink = 0;
            }
            return;
        }
        engine::BoxCollider* zone = current->zone.Get();
        if (!zone) {
            current->done = true;
            return;
        }
        if (InsideBox(*zone, m_.seen.self, 0.05f)) {
            // Inside without the arrow going (another zone held the figure): out and in again.
            if (m_.insideSince < 0) m_.insideSince = m_.perceivedAt;
            if (m_.perceivedAt - m_.insideSince > 0.8) {
                m_.insideSince = -1;
                ++current->tries;
                m_.backOff = Unit(m_.self - zone->transform().TransformPoint(zone->center));
                if (Len(m_.backOff) < 0.5f) m_.backOff = {0, 0, -1};
                m_.backOffUntil = now + 0.7;
                return;
            }
        } else {
            m_.insideSince = -1;
        }
        goal = NearestOf(current->spots, m_.self, current->anchor);
        if (chased) current->chasedFor += m_.senses.thinkEvery;
        // At the edge of the first act's zone: wait (a while) for the guards to move off the way
        // to the exit.
        if (!chased && m_.senses.plansEscape && !FirstActDone() && !InsideBox(*zone, m_.self, 0.0f) &&
            InsideBox(*zone, m_.self, -1.5f)) {
            if (m_.holdSince < 0) m_.holdSince = now;
            if (now - m_.holdSince < kHoldFirst && EscapeGap(mesh, goal, current->car ? kCarAlarm : 0.0f) < 1.0f)
                return;
        }
    } else if (m_.toExit) {
        goal = *m_.exitApproach;
        if (Lift* lift = m_.exit.Get(); lift && Horizontal(m_.self, goal) < 1.2f) {
            m_.want = Unit(ExitCentre(*lift) - m_.self);
            m_.push = true;
            return;
        }
    } else {
        // Nothing known to do: go and look at the part of the floor it has not seen yet.
        auto unseen = Unseen();
        if (!unseen) return;
        goal = *unseen;
    }
    Vec3 dir = Route(mesh, goal);
    if (Len(dir) < 0.5f) return;
    m_.want = Dodge(dir, goal, mesh);
    m_.push = true;
    // Walking into something for a second: a step aside.
    if (Horizontal(m_.seen.self, m_.lastProgressAt) > 0.3f) {
        m_.lastProgressAt = m_.seen.self;
        m_.progressTime = m_.perceivedAt;
    } else if (m_.seen.selfFree && m_.perceivedAt - m_.progressTime > 1.2) {
        m_.backOff = Vec3{-dir.z, 0, dir.x} * (m_.rng.Value() < 0.5f ? 1.0f : -1.0f);
        m_.backOffUntil = now + 0.45;
        m_.progressTime = m_.perceivedAt;
    }
}

void HumanBrain::Steer(BotInput& in) {
    const double dt = 1.0 / 90.0;
    // The thumb's wander: slow noise on the direction and on how far the stick is pushed.
    float a = float(dt / kAimNoiseTime);
    m_.aimNoise += -m_.aimNoise * a + m_.senses.aimNoiseDeg * float(std::sqrt(2.0 * a) * Gaussian(m_.rng));
    m_.pushNoise += -m_.pushNoise * a + m_.senses.pushNoise * float(std::sqrt(2.0 * a) * Gaussian(m_.rng));
    Vec3 target{};
    if (m_.push) {
        float reach = std::clamp(1.05f + m_.pushNoise, 0.6f, 1.0f);
        target = Turn(m_.want, m_.aimNoise) * reach;
    }
    float k = m_.senses.thumbTime > 0 ? float(std::min(1.0, dt / m_.senses.thumbTime)) : 1.0f;
    m_.stick = m_.stick + (target - m_.stick) * k;
    if (!m_.push && Len(m_.stick) < 0.15f) m_.stick = {};
    in.horizontal = std::clamp(m_.stick.x, -1.0f, 1.0f);
    in.vertical = std::clamp(m_.stick.z, -1.0f, 1.0f);
}

BotInput HumanBrain::Decide() {
    BotInput in;
    ++m_.frame;
    if (m_.hands.Step(w_, Now(), m_.frame, in, m_.phase)) {
        m_.stick = {};
        return in;
    }
    GameManager* gm = GameManager::Instance();
    Player* p = Player::Instance();
    engine::NavMesh* mesh = engine::NavigationSystem::Of(w_).mesh();
    if (!p || !mesh || !gm) return in;
    if (gm->isPlayerCatch) {
        m_.phase = "caught";
        return in;
    }
    if (Lift* lift = m_.exit.Get(); lift && lift->isPlayerEnter) {
        m_.phase = "escaped";
        return in;
    }
    double now = Now();
    m_.sights.push_back(Look(*p));
    // Take in the newest picture that is a reaction time old.
    const Sight* late = nullptr;
    for (const Sight& s : m_.sights)
        if (s.t <= now - m_.senses.reaction + 1e-9) late = &s;
    if (!m_.mapped) Map(*mesh);
    if (late && late->t > m_.perceivedAt) {
        TakeIn(*late, *mesh);
        m_.sawSelf = true;
    }
    while (!m_.sights.empty() && m_.sights.front().t < now - m_.senses.reaction - 0.2) m_.sights.pop_front();
    if (!m_.sawSelf) return in;  // still taking in the first picture
    // Where its figure is now: where it was seen, moved on by what the thumb has pushed since.
    m_.self = m_.seen.self;
    if (m_.seen.selfFree)
        for (const Command& c : m_.commands)
            if (c.t > m_.perceivedAt) m_.self = m_.self + c.move * float(1.0 / 90.0);
    // Not through a wall: pushing against one moves nobody.
    if (Vec3 push = Flat(m_.self - m_.seen.self); Len(push) > 0.05f) {
        float l = Len(push);
        Vec3 d = push * (1.0f / l);
        if (auto hit = engine::physics::Raycast(w_, m_.seen.self + Vec3{0, 0.9f, 0}, d, l + kPlayerRadius))
            if (!hit->collider->gameObject().CompareTag("Player"))
                m_.self = m_.seen.self + d * std::max(0.0f, hit->distance - kPlayerRadius);
    }
    while (!m_.commands.empty() && m_.commands.front().t < now - 1.0) m_.commands.pop_front();
    if (now >= m_.nextThink) {
        Think(*mesh);
        m_.nextThink = now + m_.senses.thinkEvery + m_.senses.thinkJitter * (m_.rng.NextDouble() * 2 - 1);
    }
    m_.phase = m_.toExit        ? "exit"
               : m_.target >= 0 ? (Target()->contact >= 0 ? "dwell" : "item")
               : m_.exploring   ? "look"
                                : "wait";
    Steer(in);
    m_.commands.push_back({now, Vec3{in.horizontal, 0, in.vertical} * m_.seen.selfSpeed});
    if (TraceEvery() > 0 && m_.frame % TraceEvery() == 0) {
        Vec3 pos = p->transform().position();
        std::string line =
            "human t=" + std::to_string(now) + " " + m_.phase + " item=" + std::to_string(m_.target) + " pos=(" +
            std::to_string(pos.x) + "," + std::to_string(pos.z) + ") thinks=(" + std::to_string(m_.self.x) + "," +
            std::to_string(m_.self.z) + ") in=(" + std::to_string(in.horizontal) + "," + std::to_string(in.vertical) +
            ") known=" + std::to_string(m_.items.size()) + " guards=" + std::to_string(m_.guards.size()) +
            (Chased() ? " chased" : "") + " want=(" + std::to_string(m_.want.x).substr(0, 5) + "," +
            std::to_string(m_.want.z).substr(0, 5) + ")" + (m_.dodging ? " dodging" : "");
        for (auto& g : gm->_Guards)
            if (Guard* guard = g.Get()) {
                Vec3 gp = guard->transform().position();
                line += " g(" + std::to_string(int(gp.x * 10) / 10.0f).substr(0, 5) + "," +
                        std::to_string(int(gp.z * 10) / 10.0f).substr(0, 5) + ")";
            }
        for (auto& g : m_.guards) {
            Vec3 e = Expect(g, m_.self, 0);
            line += " e(" + std::to_string(int(e.x * 10) / 10.0f).substr(0, 5) + "," +
                    std::to_string(int(e.z * 10) / 10.0f).substr(0, 5) + ")";
        }
        engine::log::Info(line);
    }
    return in;
}

}  // namespace

HumanBot::Senses HumanBot::Senses::Keen() {
    Senses s;
    s.reaction = 0;
    s.thinkJitter = 0;
    s.aimNoiseDeg = 0;
    s.pushNoise = 0;
    s.thumbTime = 0;
    s.seesAll = true;
    s.knowsGuards = true;
    s.plansEscape = true;
    return s;
}

HumanBot::HumanBot(uint64_t seed) : HumanBot(seed, Senses{}) {}

HumanBot::HumanBot(uint64_t seed, const Senses& senses) : m_(std::make_unique<Mind>()) {
    m_->seed = seed;
    m_->senses = senses;
}
HumanBot::~HumanBot() = default;
const std::string& HumanBot::phase() const { return m_->phase; }
int HumanBot::itemsDone() const {
    int n = 0;
    for (auto& i : m_->items) n += i.done ? 1 : 0;
    return n;
}
int HumanBot::itemCount() const { return static_cast<int>(m_->items.size()); }
Vec3 HumanBot::intended() const { return m_->push ? m_->want : Vec3{}; }

BotInput HumanBot::Decide(engine::World& w) {
    if (w.SceneLoadCount() != m_->sceneLoads) m_->Reset(w);
    HumanBrain b(*m_, w);
    return b.Decide();
}
