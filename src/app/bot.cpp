// The autoplay bot: what it sees of the scene and how it plans its walk, its dodges and its taps.
#include "app/bot.h"

#include "app/bot_common.h"
#include "app/human_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "characters/Guard.h"
#include "exit/Lift.h"
#include "flow/GameManager.h"
#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/input/input_axes.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/scene/navigation_components.h"
#include "platform/scene/navigation_system.h"
#include "platform/scene/physics_components.h"
#include "platform/scene/services.h"
#include "platform/ui/ui.h"
#include "player/Player.h"
#include "props/CarSpray.h"
#include "props/DamageItems.h"
#include "props/MuseumItem.h"
#include "props/Painting.h"
#include "ui/LevelComplete.h"
#include "ui/UIManager.h"

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vec3;
using namespace botkit;

namespace {

// The ruin animation throws about half a second after the contact, so no other zone is
// entered for a moment after it; a car is sprayed for a little over the 2 s after which its
// damage callback comes.
constexpr double kThrowWindow = 0.8;
constexpr double kDwellCar = 2.3;
constexpr double kGiveUpSeconds = 30.0;
constexpr int kReplanFrames = 6;
constexpr int kDodgeFrames = 3;
constexpr float kDangerRadius = 10.0f;
constexpr float kLookAhead = 2.2f;
constexpr float kTooRisky = 1e6f;  // the cost of an item a guard would reach first
constexpr double kHoldFirst = 12.0;  // the longest wait at the first item for the guards to move off

// HAVOC_BOT_TRACE=N logs what the bot is doing every N frames (45 when N is not a number).
int TraceEvery() {
    static const int every = [] {
        const char* v = std::getenv("HAVOC_BOT_TRACE");
        if (!v) return 0;
        int n = std::atoi(v);
        return n > 1 ? n : 45;
    }();
    return every;
}

struct ItemInfo {
    Ref<DamageItems> item;
    Ref<engine::BoxCollider> zone;
    bool car = false;
    std::vector<Vec3> spots;  // walkable points with the whole player inside the zone
    Vec3 anchor{};            // the spot used for planning the route
    bool done = false;
    double contact = -1;  // when the player touched the zone (its arrow went)
    int tries = 0;
};

}  // namespace

struct AutoplayBot::State {
    BotMode mode = BotMode::Win;
    int sceneLoads = -1;
    double loadTime = 0;
    int64_t frame = 0;
    std::string phase = "start";
    botkit::MenuHands hands;

    bool planned = false;
    std::vector<ItemInfo> items;
    std::vector<int> order;
    int current = -1;
    double insideSince = -1;
    double lastContact = -1;
    double rethinkAt = 0;
    bool firstDone = false;
    double holdSince = -1;  // waiting at the first item for the guards to move off
    Ref<Lift> exit;
    Vec3 exitApproach{};
    bool haveApproach = false;

    std::vector<Vec3> corners;
    size_t corner = 0;
    int replanIn = 0;
    Vec3 pathTarget{1e9f, 0, 1e9f};
    Vec3 dodgeDir{};
    int dodgeIn = 0;
    Vec3 traceTarget{}, traceAim{};
    bool traceDodged = false;

    Vec3 lastPos{};
    double lastProgressAt = 0;
    double unstickUntil = -1;
    Vec3 unstickDir{};

    void Reset(engine::World& w) {
        BotMode m = mode;
        *this = State{};
        mode = m;
        sceneLoads = w.SceneLoadCount();
        loadTime = w.time().time;
    }
};

AutoplayBot::AutoplayBot(BotMode mode, uint64_t seed) : s_(std::make_unique<State>()) {
    s_->mode = mode;
    if (mode == BotMode::Human) human_ = std::make_unique<HumanBot>(seed);
    if (mode == BotMode::Win) human_ = std::make_unique<HumanBot>(seed, HumanBot::Senses::Keen());
}
AutoplayBot::~AutoplayBot() = default;
const std::string& AutoplayBot::phase() const { return human_ ? human_->phase() : s_->phase; }
int AutoplayBot::itemsDone() const {
    if (human_) return human_->itemsDone();
    int n = 0;
    for (auto& i : s_->items) n += i.done ? 1 : 0;
    return n;
}
int AutoplayBot::itemCount() const { return human_ ? human_->itemCount() : static_cast<int>(s_->items.size()); }

namespace {

class Brain {
public:
    Brain(AutoplayBot::State& s, engine::World& w) : s_(s), w_(w) {}

    BotInput Decide();

private:
    double Now() const { return w_.time().time - s_.loadTime; }
    void Plan(engine::NavMesh& mesh, Player& p);
    void Play(engine::NavMesh& mesh, Player& p, BotInput& in);
    void Steer(engine::NavMesh& mesh, Player& p, Vec3 target, bool direct, BotInput& in);
    Vec3 Dodge(engine::NavMesh& mesh, Player& p, Vec3 dir, Vec3 target);
    Vec3 NearestSpot(const ItemInfo& item, Vec3 from) const;
    struct Threat {
        Vec3 at;
        float speed;
        float reach;
    };
    std::vector<Threat> Chasers(Vec3 around, float radius) const;
    int ChooseItem(engine::NavMesh& mesh, Player& p, float* cost);
    float ItemCost(engine::NavMesh& mesh, Player& p, const ItemInfo& it) const;
    // The smallest gap left between the player and a guard's reach on a run from `from` to
    // `to` that starts as the alarm goes (the guards glaring for half a second first).
    float EscapeGap(engine::NavMesh& mesh, Player& p, Vec3 from, Vec3 to) const;
    bool ArrowHidden(const ItemInfo& item) const {
        DamageItems* d = item.item.Get();
        return !d || !d->arrow || !d->arrow->activeSelf();
    }

    AutoplayBot::State& s_;
    engine::World& w_;
};

Vec3 Brain::NearestSpot(const ItemInfo& item, Vec3 from) const { return NearestOf(item.spots, from, item.anchor); }

void Brain::Plan(engine::NavMesh& mesh, Player& p) {
    s_.planned = true;
    GameManager* gm = GameManager::Instance();
    GameObject* level = ShownLevel();
    if (!level) return;
    Vec3 start = p.transform().position();
    for (DamageItems* d : level->GetComponentsInChildren<DamageItems>()) {
        ItemInfo info;
        info.item = Ref<DamageItems>(d);
        info.car = dynamic_cast<CarSpray*>(d) != nullptr;
        engine::BoxCollider* zone = ZoneOf(*d);
        if (!zone) continue;
        info.zone = Ref<engine::BoxCollider>(zone);
        ZoneSpots found = SpotsInZone(mesh, *zone, start);
        if (found.spots.empty()) {
            engine::log::WarningOnce("bot-zone:" + zone->gameObject().Path(),
                                     "Autoplay: no walkable spot inside the zone " + zone->gameObject().Path());
            continue;
        }
        info.spots = std::move(found.spots);
        info.anchor = found.anchor;
        s_.items.push_back(std::move(info));
    }
    if (auto lifts = level->GetComponentsInChildren<Lift>(); !lifts.empty()) {
        Lift* lift = lifts[0];
        s_.exit = Ref<Lift>(lift);
        if (auto approach = ExitApproach(mesh, *lift, start)) {
            s_.exitApproach = *approach;
            s_.haveApproach = true;
        }
    }
    // Visiting order: the shortest walk from the start through every item to the exit (all
    // orders for a handful of items, nearest-first beyond that).
    const int n = static_cast<int>(s_.items.size());
    std::vector<Vec3> pts{start};
    for (auto& it : s_.items) pts.push_back(it.anchor);
    pts.push_back(s_.haveApproach ? s_.exitApproach : start);
    std::vector<std::vector<float>> dist(pts.size(), std::vector<float>(pts.size(), 0));
    for (size_t a = 0; a < pts.size(); ++a)
        for (size_t b = a + 1; b < pts.size(); ++b) dist[a][b] = dist[b][a] = PathLen(mesh, pts[a], pts[b]);
    std::vector<int> perm(n);
    std::iota(perm.begin(), perm.end(), 0);
    if (s_.mode == BotMode::Lose) {
        std::sort(perm.begin(), perm.end(), [&](int a, int b) { return dist[0][a + 1] < dist[0][b + 1]; });
        s_.order = perm;
    } else if (n <= 7) {
        // The first item raises the alarm: better one away from the guards, from where the run
        // to the exit keeps clear of them as they come.
        std::vector<float> crowd(n, 0);
        if (gm)
            for (int i = 0; i < n; ++i) {
                for (auto& g : gm->_Guards)
                    if (Guard* guard = g.Get())
                        crowd[i] += 4.0f * std::max(0.0f, 9.0f - Horizontal(guard->transform().position(), pts[i + 1]));
                if (s_.haveApproach) {
                    float gap = EscapeGap(mesh, p, pts[i + 1], s_.exitApproach);
                    crowd[i] += 30.0f * std::max(0.0f, 2.0f - gap);
                }
            }
        float best = std::numeric_limits<float>::max();
        do {
            float len = n ? dist[0][perm[0] + 1] + crowd[perm[0]] : 0;
            for (int i = 1; i < n; ++i) len += dist[perm[i - 1] + 1][perm[i] + 1];
            len += n ? dist[perm[n - 1] + 1][n + 1] : dist[0][n + 1];
            if (len < best) {
                best = len;
                s_.order = perm;
            }
        } while (std::next_permutation(perm.begin(), perm.end()));
    } else {
        std::vector<bool> used(n, false);
        int at = 0;
        for (int k = 0; k < n; ++k) {
            int pick = -1;
            for (int i = 0; i < n; ++i)
                if (!used[i] && (pick < 0 || dist[at][i + 1] < dist[at][pick + 1])) pick = i;
            used[pick] = true;
            s_.order.push_back(pick);
            at = pick + 1;
        }
    }
}

Vec3 Brain::Dodge(engine::NavMesh& mesh, Player& p, Vec3 dir, Vec3 target) {
    Vec3 pos = p.transform().position();
    std::vector<Threat> threats = Chasers(pos, kDangerRadius);
    if (threats.empty()) return dir;
    if (s_.dodgeIn > 0) {
        --s_.dodgeIn;
        return s_.dodgeDir;
    }
    // Every guard counts for the route, not only the near ones.
    std::vector<Threat> all = Chasers(pos, 1e9f);
    float speed = std::max(p.speed, 1.0f);
    // How close the guards get while the player runs along a route for a moment. Guards run
    // straight at where the player is, so the run is played forward with them doing that
    // (walls ignored, which only flatters them). A run that ends in the exit is safe from there.
    const bool intoExit = s_.haveApproach && Horizontal(target, s_.exitApproach) < 0.1f;
    auto closest = [&](const std::vector<Vec3>& route) -> float {
        std::vector<Vec3> g;
        for (auto& t : all) g.push_back(t.at);
        const float dt = 0.1f;
        size_t leg = 1;
        Vec3 me = pos;
        float gap = std::numeric_limits<float>::max();
        for (int k = 0; k < 16 && !(intoExit && leg >= route.size() && route.size() > 2); ++k) {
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
                float l = to.Length();
                if (l > 1e-4f) g[i] = g[i] + to * (std::min(all[i].speed * dt, l) / l);
                gap = std::min(gap, Horizontal(me, g[i]) - all[i].reach);
            }
        }
        return gap;
    };
    struct Option {
        Vec3 d;
        float length = std::numeric_limits<float>::max();  // to the target, through the step
        float gapOn = -1e9f;                               // going on to the target
        float gapAway = -1e9f;                             // running straight on
        float room = 0;                                    // open floor straight ahead
    };
    std::vector<Option> options;
    // How far the player can run straight along d before a wall or an exhibit stops it: rays
    // at waist height down the middle and along both shoulders.
    auto clear = [&](Vec3 d, float maxLen) -> float {
        Vec3 side{-d.z, 0, d.x};
        float free = maxLen;
        for (float off : {-0.3f, 0.0f, 0.3f}) {
            Vec3 from = pos + Vec3{0, 0.9f, 0} + side * off + d * 0.15f;
            if (auto hit = engine::physics::Raycast(w_, from, d, maxLen))
                free = std::min(free, hit->distance + 0.15f - kPlayerRadius - 0.05f);
        }
        return std::max(free, 0.0f);
    };
    auto consider = [&](Vec3 d) {
        Option o;
        o.d = d;
        float room = clear(d, 11.0f);
        if (room < kLookAhead) return;
        auto onq = OnMesh(mesh, pos + d * kLookAhead, 0.3f);
        if (!onq) return;
        engine::NavPath rest = mesh.FindPath(*onq, target);
        std::vector<Vec3> route{pos, *onq};
        for (size_t i = 1; i < rest.corners.size(); ++i) route.push_back(rest.corners[i]);
        o.length = kLookAhead + (rest.status == engine::PathStatus::Failed ? 1e3f : rest.Length());
        o.gapOn = closest(route);
        std::vector<Vec3> straight{pos, pos + d * room};
        o.gapAway = closest(straight) - (room < 4.0f ? 2.0f : 0.0f);
        o.room = room;
        options.push_back(o);
    };
    consider(dir);
    for (int i = 0; i < 16; ++i) {
        float a = float(i) * engine::kPi / 8.0f;
        consider(Vec3{std::sin(a), 0, std::cos(a)});
    }
    Vec3 best = dir;
    const float safe = 1.5f;
    float bestLen = std::numeric_limits<float>::max();
    const Option* previous = nullptr;
    if (s_.dodgeDir.LengthSq() > 0.5f) {
        // The way it was already going (a person does not zigzag without a reason).
        consider(s_.dodgeDir);
        previous = &options.back();
        if (!(previous->d == s_.dodgeDir)) previous = nullptr;
    }
    for (auto& o : options)
        if (o.gapOn >= safe && o.length < bestLen) {
            bestLen = o.length;
            best = o.d;
        }
    if (bestLen != std::numeric_limits<float>::max()) {
        if (previous && previous->gapOn >= safe && previous->length <= bestLen + 1.5f) best = previous->d;
    } else {
        // No safe way on: get away first, into open floor rather than a corner, toward the
        // target when that is as good.
        float bestGap = -1e9f;
        auto value = [](const Option& o) {
            return std::max(o.gapOn, o.gapAway) + 0.15f * std::min(o.room, 8.0f) - 0.02f * o.length;
        };
        for (auto& o : options)
            if (float g = value(o); g > bestGap) {
                bestGap = g;
                best = o.d;
            }
        if (previous && value(*previous) >= bestGap - 0.4f) best = previous->d;
    }
    if (TraceEvery() > 0 && s_.frame % TraceEvery() == 0)
        for (auto& o : options)
            engine::log::Info("  dodge d=(" + std::to_string(o.d.x) + "," + std::to_string(o.d.z) + ") len=" +
                              std::to_string(o.length) + " on=" + std::to_string(o.gapOn) + " away=" + std::to_string(o.gapAway));
    s_.dodgeDir = best;
    s_.dodgeIn = kDodgeFrames;
    return best;
}

void Brain::Steer(engine::NavMesh& mesh, Player& p, Vec3 target, bool direct, BotInput& in) {
    Vec3 pos = p.transform().position();
    Vec3 aim = target;
    if (!direct) {
        if (s_.replanIn <= 0 || Horizontal(target, s_.pathTarget) > 0.3f) {
            engine::NavPath path = mesh.FindPath(pos, target);
            s_.corners = path.corners;
            s_.corner = 1;
            s_.pathTarget = target;
            s_.replanIn = kReplanFrames;
        }
        --s_.replanIn;
        while (s_.corner < s_.corners.size() && s_.corner + 1 < s_.corners.size() &&
               Horizontal(pos, s_.corners[s_.corner]) < 0.35f)
            ++s_.corner;
        if (s_.corner < s_.corners.size()) aim = s_.corners[s_.corner];
    }
    Vec3 d = Flat(aim - pos);
    float len = d.Length();
    if (len < 0.12f && Horizontal(pos, target) < 0.2f) return;
    Vec3 dir = len > 1e-4f ? d * (1.0f / len) : Vec3{};
    Vec3 planned = dir;
    if (!direct) dir = Dodge(mesh, p, dir, target);
    s_.traceTarget = target;
    s_.traceAim = aim;
    s_.traceDodged = !(planned == dir);

    // Walking into something for a second: step aside, then carry on.
    double now = Now();
    if (Horizontal(pos, s_.lastPos) > 0.3f) {
        s_.lastPos = pos;
        s_.lastProgressAt = now;
    } else if (now - s_.lastProgressAt > 1.2 && !p.stopMove) {
        s_.unstickDir = Vec3{-dir.z, 0, dir.x} * ((s_.frame / 97) % 2 ? 1.0f : -1.0f);
        s_.unstickUntil = now + 0.45;
        s_.lastProgressAt = now;
        s_.replanIn = 0;
    }
    if (now < s_.unstickUntil) dir = s_.unstickDir;
    in.horizontal = dir.x;
    in.vertical = dir.z;
}

std::vector<Brain::Threat> Brain::Chasers(Vec3 around, float radius) const {
    std::vector<Threat> out;
    GameManager* gm = GameManager::Instance();
    if (!gm) return out;
    // Once the alarm is up (the exit's waiting spot shows, guards glare) every guard is coming.
    Lift* lift = s_.exit.Get();
    bool alarm = lift && lift->exitSpot && lift->exitSpot->activeSelf();
    for (auto& g : gm->_Guards) {
        Guard* guard = g.Get();
        if (!guard || guard->isChased || !(guard->isChasingPlayer || alarm)) continue;
        Vec3 gp = guard->transform().position();
        if (Horizontal(gp, around) > radius) continue;
        float sp = guard->_NavMeshAgent ? guard->_NavMeshAgent->speed : 3.5f;
        out.push_back({gp, sp, guard->hitDistance});
    }
    return out;
}

float Brain::EscapeGap(engine::NavMesh& mesh, Player& p, Vec3 from, Vec3 to) const {
    GameManager* gm = GameManager::Instance();
    engine::NavPath path = mesh.FindPath(from, to);
    if (!gm || path.corners.size() < 2) return 0;
    const float speed = std::max(p.runSpeed, 1.0f), dt = 0.1f;
    float gap = std::numeric_limits<float>::max();
    for (auto& g : gm->_Guards) {
        Guard* guard = g.Get();
        if (!guard) continue;
        float pace = guard->_NavMeshAgent ? guard->_NavMeshAgent->speed : 3.5f;
        Vec3 at = guard->transform().position(), me = from;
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
                float l = d.Length();
                if (l > 1e-4f) at = at + d * (std::min(pace * dt, l) / l);
            }
            gap = std::min(gap, Horizontal(me, at) - guard->hitDistance);
        }
    }
    return gap;
}

float Brain::ItemCost(engine::NavMesh& mesh, Player& p, const ItemInfo& it) const {
    Vec3 pos = p.transform().position();
    float speed = std::max(p.runSpeed, p.speed);
    Vec3 spot = NearestSpot(it, pos);
    float len = PathLen(mesh, pos, spot);
    float cost = len;
    float tp = len / std::max(speed, 0.1f) + (it.car ? float(kDwellCar) : 0.2f);
    for (auto& c : Chasers(pos, 1e9f)) {
        float tg = std::max(0.0f, Horizontal(c.at, spot) - c.reach) / std::max(c.speed, 0.1f);
        float margin = tg - tp;
        // A guard would be there first: not worth it.
        if (margin < 0) return kTooRisky;
        if (margin < 1.5f) cost += 25.0f * (1.5f - margin);
    }
    return cost;
}

int Brain::ChooseItem(engine::NavMesh& mesh, Player& p, float* costOut) {
    Vec3 pos = p.transform().position();
    if (s_.mode == BotMode::Win && !s_.firstDone && s_.haveApproach) {
        // The first act raises the alarm: where the guards are now, the item from which the run
        // to the exit stays clearest of them (and not far).
        int best = -1;
        float bestCost = std::numeric_limits<float>::max();
        for (size_t i = 0; i < s_.items.size(); ++i) {
            if (s_.items[i].done) continue;
            Vec3 spot = NearestSpot(s_.items[i], pos);
            float cost = PathLen(mesh, pos, spot) + 30.0f * std::max(0.0f, 2.0f - EscapeGap(mesh, p, spot, s_.exitApproach));
            if (cost < bestCost) {
                bestCost = cost;
                best = static_cast<int>(i);
            }
        }
        if (costOut) *costOut = bestCost;
        return best;
    }
    if (Chasers(pos, 1e9f).empty()) {
        for (int idx : s_.order)
            if (!s_.items[static_cast<size_t>(idx)].done) {
                if (costOut) *costOut = ItemCost(mesh, p, s_.items[static_cast<size_t>(idx)]);
                return idx;
            }
        return -1;
    }
    // Chased: the item the guards are least likely to be waiting at.
    int best = -1;
    float bestCost = std::numeric_limits<float>::max();
    for (size_t i = 0; i < s_.items.size(); ++i) {
        if (s_.items[i].done) continue;
        float cost = ItemCost(mesh, p, s_.items[i]);
        if (cost < bestCost) {
            bestCost = cost;
            best = static_cast<int>(i);
        }
    }
    if (costOut) *costOut = bestCost;
    return bestCost >= kTooRisky ? -1 : best;
}

void Brain::Play(engine::NavMesh& mesh, Player& p, BotInput& in) {
    Vec3 pos = p.transform().position();
    Lift* lift = s_.exit.Get();
    if (lift && lift->isPlayerEnter) {
        s_.phase = "escaped";
        return;
    }
    // The arrow goes the moment the player touches a zone: that is the contact.
    for (size_t i = 0; i < s_.items.size(); ++i) {
        ItemInfo& it = s_.items[i];
        if (it.done || it.contact >= 0 || !ArrowHidden(it)) continue;
        it.contact = Now();
        s_.lastContact = Now();
        s_.firstDone = true;
        // A throw needs no waiting; a car is sprayed for as long as the player stays.
        if (!it.car || static_cast<int>(i) != s_.current) {
            it.done = true;
            if (static_cast<int>(i) == s_.current) s_.current = -1;
        }
    }
    if (s_.mode == BotMode::Lose && s_.firstDone) {
        // Stand where the guards can reach, and wait.
        s_.phase = "wait";
        if (!OnMesh(mesh, pos, 0.25f))
            if (auto q = mesh.FindNearestPoint(pos, {3, 2, 3})) Steer(mesh, p, *q, true, in);
        return;
    }
    if (s_.current >= 0) {
        ItemInfo& it = s_.items[static_cast<size_t>(s_.current)];
        engine::BoxCollider* zone = it.zone.Get();
        if (!zone) {
            it.done = true;
            s_.current = -1;
        } else if (it.contact >= 0) {
            // At a car: keep spraying, unless a guard is about to grab the player.
            s_.phase = "dwell";
            bool danger = false;
            for (auto& c : Chasers(pos, 1e9f))
                if (Horizontal(c.at, pos) < c.reach + 2.2f) danger = true;
            if (Now() - it.contact >= kDwellCar || (danger && !p.stopMove)) {
                it.done = true;
                s_.current = -1;
            } else {
                return;
            }
        } else if (Now() < s_.unstickUntil) {
            in.horizontal = s_.unstickDir.x;
            in.vertical = s_.unstickDir.z;
            return;
        } else if (InsideBox(*zone, pos, 0.05f)) {
            if (s_.insideSince < 0) s_.insideSince = Now();
            if (Now() - s_.insideSince > 0.6) {
                // Inside without a contact (another zone held the player when it came in): step
                // out and come back.
                s_.insideSince = -1;
                if (++it.tries > 3) {
                    it.done = true;
                    s_.current = -1;
                    return;
                }
                Vec3 away = Flat(pos - zone->transform().TransformPoint(zone->center));
                float l = away.Length();
                s_.unstickDir = l > 1e-3f ? away * (1.0f / l) : Vec3{0, 0, -1};
                s_.unstickUntil = Now() + 0.8;
                return;
            }
        } else {
            s_.insideSince = -1;
        }
    }
    // Kept away from the last items for half a minute: leave them and get out.
    if (s_.firstDone && Now() - s_.lastContact > kGiveUpSeconds)
        for (auto& it : s_.items)
            if (!it.done) {
                it.done = true;
                s_.current = -1;
                engine::log::Info("Autoplay: giving up on " + it.item->gameObject().Path() + ", the guards keep it");
            }
    // Pick (or, while chased, reconsider now and then) the next item.
    if (s_.current < 0 || (Now() >= s_.rethinkAt && (!Chasers(pos, 1e9f).empty() || !s_.firstDone))) {
        float keep = s_.current >= 0 ? ItemCost(mesh, p, s_.items[static_cast<size_t>(s_.current)]) : 0;
        float cost = 0;
        int pick = ChooseItem(mesh, p, &cost);
        // Changing one's mind costs time: only for a clearly better item.
        // An item a guard would reach first is left at once (for another, or for the exit).
        if (s_.current < 0 || keep >= kTooRisky || (pick >= 0 && cost < keep * 0.6f - 2.0f)) {
            if (pick != s_.current) s_.insideSince = -1;
            s_.current = pick;
        }
        s_.rethinkAt = Now() + 1.0;
    }
    if (s_.current >= 0 && s_.mode == BotMode::Win && !s_.firstDone && s_.haveApproach) {
        // At the edge of the first item's zone: wait (a while) for the guards to be out of the
        // way of the run to the exit.
        ItemInfo& it = s_.items[static_cast<size_t>(s_.current)];
        engine::BoxCollider* zone = it.zone.Get();
        if (zone && !InsideBox(*zone, pos, 0.0f) && InsideBox(*zone, pos, -1.5f)) {
            if (s_.holdSince < 0) s_.holdSince = Now();
            if (Now() - s_.holdSince < kHoldFirst && EscapeGap(mesh, p, NearestSpot(it, pos), s_.exitApproach) < 1.0f) {
                s_.phase = "hold";
                return;
            }
        }
    }
    if (s_.current >= 0) {
        s_.phase = "item";
        Steer(mesh, p, NearestSpot(s_.items[static_cast<size_t>(s_.current)], pos), false, in);
    } else if (!lift || !s_.haveApproach) {
        s_.phase = "stuck";
    } else {
        // Everything vandalised: out.
        bool open = lift->exitSpot ? lift->exitSpot->activeSelf() : true;
        if (open && Horizontal(pos, s_.exitApproach) < 1.2f) {
            s_.phase = "exit";
            Steer(mesh, p, ExitCentre(*lift), true, in);
        } else {
            s_.phase = open ? "exit" : "wait";
            if (open || Horizontal(pos, s_.exitApproach) >= 0.3f) Steer(mesh, p, s_.exitApproach, false, in);
        }
    }
    // Right after a throw, another zone would swallow the throw: hold at its edge until the
    // paint or the stone has gone.
    if (s_.lastContact >= 0 && Now() - s_.lastContact < kThrowWindow && (in.horizontal != 0 || in.vertical != 0)) {
        Vec3 next = pos + Vec3{in.horizontal, 0, in.vertical} * (std::max(p.speed, 1.0f) * 0.12f);
        for (auto& it : s_.items) {
            engine::BoxCollider* z = it.zone.Get();
            if (!it.done && it.contact < 0 && z && InsideBox(*z, next, -kPlayerRadius - 0.1f)) {
                in.horizontal = in.vertical = 0;
                break;
            }
        }
    }
}

BotInput Brain::Decide() {
    BotInput in;
    ++s_.frame;
    if (s_.hands.Step(w_, Now(), s_.frame, in, s_.phase)) return in;
    GameManager* gm = GameManager::Instance();
    Player* p = Player::Instance();
    engine::NavMesh* mesh = engine::NavigationSystem::Of(w_).mesh();
    if (!p || !mesh) return in;
    if (gm->isPlayerCatch) {
        s_.phase = "caught";
        return in;
    }
    if (!s_.planned) Plan(*mesh, *p);
    Play(*mesh, *p, in);
    if (in.horizontal == 0 && in.vertical == 0) {
        // Standing still on purpose is not being stuck.
        s_.lastPos = p->transform().position();
        s_.lastProgressAt = Now();
    }
    if (TraceEvery() > 0 && s_.frame % TraceEvery() == 0) {
        Vec3 pos = p->transform().position();
        std::string line = "bot t=" + std::to_string(Now()) + " " + s_.phase + " item=" + std::to_string(s_.current) +
                           " pos=(" + std::to_string(pos.x) + "," + std::to_string(pos.z) + ") in=(" +
                           std::to_string(in.horizontal) + "," + std::to_string(in.vertical) + ")" +
                           (p->stopMove ? " stop" : "") + " speed=" + std::to_string(p->speed) +
                           (gm->isTutorial ? " tut" : "") + " target=(" + std::to_string(s_.traceTarget.x) + "," +
                           std::to_string(s_.traceTarget.z) + ") aim=(" + std::to_string(s_.traceAim.x) + "," +
                           std::to_string(s_.traceAim.z) + ")" + (s_.traceDodged ? " dodged" : "");
        for (auto& g : gm->_Guards)
            if (Guard* guard = g.Get()) {
                Vec3 gp = guard->transform().position();
                line += " g(" + std::to_string(gp.x) + "," + std::to_string(gp.z) + (guard->isChasingPlayer ? ",C)" : ")");
            }
        engine::log::Info(line);
    }
    return in;
}

}  // namespace

BotInput AutoplayBot::Decide(engine::World& w) {
    if (human_) return human_->Decide(w);
    if (w.SceneLoadCount() != s_->sceneLoads) s_->Reset(w);
    Brain b(*s_, w);
    return b.Decide();
}
