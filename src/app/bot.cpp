// The autoplay bot: the losing player's walk to the nearest item and its wait for the guards,
// and the hand-over of the other modes to the human bot.
#include "app/bot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/bot_common.h"
#include "app/human_bot.h"
#include "flow/GameManager.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/scene/navigation_system.h"
#include "platform/scene/physics_components.h"
#include "player/Player.h"
#include "props/DamageItems.h"

using engine::GameObject;
using engine::Ref;
using engine::Vec3;
using namespace botkit;

namespace {

// Each frame AutoplayBot::Decide either passes the world to the human bot or builds a short-lived
// LoseBrain over the State that outlives it. The brain serves the menus first, then plans once per
// attempt and steers along navigation paths until an item's arrow goes out, after which it only
// waits. Everything it remembers sits in State, which is wiped when the world's scene load count
// changes. Times are game seconds since that load, and the result is only stick axes and pointer
// events.
constexpr int kReplanFrames = 6;

struct ItemInfo {
    Ref<DamageItems> item;
    Ref<engine::BoxCollider> zone;
    std::vector<Vec3> spots;  // walkable points with the whole player inside the zone
    Vec3 anchor{};            // the one nearest the zone's middle
    // Set when the zone's collider is gone or the fourth try fails; Play then moves to the next
    // item in the list.
    bool done = false;
    int tries = 0;
};

}  // namespace

struct AutoplayBot::State {
    // Starts at -1 so that the first Decide sees a different load count and runs Reset.
    int sceneLoads = -1;
    double loadTime = 0;
    int64_t frame = 0;
    std::string phase = "start";
    botkit::MenuHands hands;

    bool planned = false;
    std::vector<ItemInfo> items;  // nearest first
    bool struck = false;          // the first act is done: it waits for the guards
    // Game time at which the player entered the zone, or -1 while it is outside.
    double insideSince = -1;

    std::vector<Vec3> corners;
    size_t corner = 0;
    int replanIn = 0;
    // Placed far away so that the first real target counts as moved and a path is planned.
    Vec3 pathTarget{1e9f, 0, 1e9f};
    Vec3 lastPos{};
    double lastProgressAt = 0;
    double unstickUntil = -1;
    Vec3 unstickDir{};

    // Assigning a fresh State also drops a tap still held in hands, which must go together with
    // the frame counter because its release is timed in frames.
    void Reset(engine::World& w) {
        *this = State{};
        sceneLoads = w.SceneLoadCount();
        loadTime = w.time().time;
    }
};

// Lose leaves human_ null, and that null is what the accessors and Decide test to choose between
// the two players.
AutoplayBot::AutoplayBot(BotMode mode, uint64_t seed) : s_(std::make_unique<State>()) {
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
Vec3 AutoplayBot::intended() const { return human_ ? human_->intended() : Vec3{}; }
int AutoplayBot::itemCount() const { return human_ ? human_->itemCount() : static_cast<int>(s_->items.size()); }

namespace {

// The player who means to be caught: the nearest item, then standing still.
class LoseBrain {
public:
    LoseBrain(AutoplayBot::State& s, engine::World& w) : s_(s), w_(w) {}
    BotInput Decide();

private:
    double Now() const { return w_.time().time - s_.loadTime; }
    void Plan(engine::NavMesh& mesh, Player& p);
    void Play(engine::NavMesh& mesh, Player& p, BotInput& in);
    void Steer(engine::NavMesh& mesh, Player& p, Vec3 target, BotInput& in);

    AutoplayBot::State& s_;
    engine::World& w_;
};

// Runs once per attempt: planned is set before the early return, so a missing level leaves the
// list empty and Play reports "stuck". Items without a zone or a reachable spot are left out.
void LoseBrain::Plan(engine::NavMesh& mesh, Player& p) {
    s_.planned = true;
    GameObject* level = ShownLevel();
    if (!level) return;
    Vec3 start = p.transform().position();
    for (DamageItems* d : level->GetComponentsInChildren<DamageItems>()) {
        engine::BoxCollider* zone = ZoneOf(*d);
        if (!zone) continue;
        ZoneSpots found = SpotsInZone(mesh, *zone, start);
        if (found.spots.empty()) {
            engine::log::WarningOnce("bot-zone:" + zone->gameObject().Path(),
                                     "Autoplay: no walkable spot inside the zone " + zone->gameObject().Path());
            continue;
        }
        ItemInfo info;
        info.item = Ref<DamageItems>(d);
        info.zone = Ref<engine::BoxCollider>(zone);
        info.spots = std::move(found.spots);
        info.anchor = found.anchor;
        s_.items.push_back(std::move(info));
    }
    std::vector<float> dist;
    for (auto& it : s_.items) dist.push_back(PathLen(mesh, start, it.anchor));
    // Indices are sorted instead of items so that dist stays aligned during the sort; equal
    // distances keep the order of the component search.
    std::vector<size_t> order(s_.items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return dist[a] < dist[b]; });
    std::vector<ItemInfo> sorted;
    for (size_t i : order) sorted.push_back(std::move(s_.items[i]));
    s_.items = std::move(sorted);
}

// Follows the path to target and writes a unit direction into the axes, or leaves them at zero on
// arrival.
void LoseBrain::Steer(engine::NavMesh& mesh, Player& p, Vec3 target, BotInput& in) {
    Vec3 pos = p.transform().position();
    // The countdown is set to 6 and lowered in the same call, so with a steady target every sixth
    // call plans a new path. A target shifted by more than 0.3 does so at once.
    if (s_.replanIn <= 0 || Horizontal(target, s_.pathTarget) > 0.3f) {
        s_.corners = mesh.FindPath(pos, target).corners;
        // Corner 0 is skipped as the start of the path; with no further corner the aim falls back
        // to the target itself.
        s_.corner = 1;
        s_.pathTarget = target;
        s_.replanIn = kReplanFrames;
    }
    --s_.replanIn;
    while (s_.corner + 1 < s_.corners.size() && Horizontal(pos, s_.corners[s_.corner]) < 0.35f) ++s_.corner;
    Vec3 aim = s_.corner < s_.corners.size() ? s_.corners[s_.corner] : target;
    Vec3 d = Flat(aim - pos);
    float len = d.Length();
    // Both distances must be small: being close to a corner in the middle of the path is no
    // arrival.
    if (len < 0.12f && Horizontal(pos, target) < 0.2f) return;
    Vec3 dir = len > 1e-4f ? d * (1.0f / len) : Vec3{};
    // Walking into something for a second: step aside, then carry on.
    double now = Now();
    if (Horizontal(pos, s_.lastPos) > 0.3f) {
        s_.lastPos = pos;
        s_.lastProgressAt = now;
    } else if (now - s_.lastProgressAt > 1.2 && !p.stopMove) {
        // A quarter turn from the heading, with the side swapping every 97 frames: heading (1, 0)
        // gives (0, -1) at frame 50 and (0, 1) at frame 100, so a blocked side is not tried
        // forever.
        s_.unstickDir = Vec3{-dir.z, 0, dir.x} * ((s_.frame / 97) % 2 ? 1.0f : -1.0f);
        s_.unstickUntil = now + 0.45;
        s_.lastProgressAt = now;
        s_.replanIn = 0;
    }
    // Matters on the frame that starts the sidestep; on later frames Play repeats the direction
    // itself and does not reach Steer.
    if (now < s_.unstickUntil) dir = s_.unstickDir;
    in.horizontal = dir.x;
    in.vertical = dir.z;
}

void LoseBrain::Play(engine::NavMesh& mesh, Player& p, BotInput& in) {
    Vec3 pos = p.transform().position();
    // The arrow goes the moment the player touches a zone: the first act is done.
    for (ItemInfo& it : s_.items)
        if (DamageItems* d = it.item.Get(); d && d->arrow && !d->arrow->activeSelf()) s_.struck = true;
    if (s_.struck) {
        // Stand where the guards can reach, and wait.
        s_.phase = "wait";
        // Moves only when the player is over 0.25 off the mesh, and then straight towards the
        // nearest point found.
        if (!OnMesh(mesh, pos, 0.25f))
            if (auto q = mesh.FindNearestPoint(pos, {3, 2, 3})) {
                Vec3 d = Flat(*q - pos);
                if (float l = d.Length(); l > 0.05f) {
                    in.horizontal = d.x / l;
                    in.vertical = d.z / l;
                }
            }
        return;
    }
    // The list is sorted by path length, so the first open item is the nearest one as measured at
    // planning time.
    auto next = std::find_if(s_.items.begin(), s_.items.end(), [](const ItemInfo& it) { return !it.done; });
    if (next == s_.items.end()) {
        s_.phase = "stuck";
        return;
    }
    s_.phase = "item";
    engine::BoxCollider* zone = next->zone.Get();
    if (!zone) {
        next->done = true;
        return;
    }
    // Comes before the zone check so that walking out of a zone is not counted as time spent
    // inside it.
    if (Now() < s_.unstickUntil) {
        in.horizontal = s_.unstickDir.x;
        in.vertical = s_.unstickDir.z;
        return;
    }
    if (InsideBox(*zone, pos, 0.05f)) {
        if (s_.insideSince < 0) s_.insideSince = Now();
        if (Now() - s_.insideSince > 0.6) {
            // Inside without a contact (another zone held the player when it came in): step out
            // and come back; after a few tries, the next item.
            s_.insideSince = -1;
            // Three tries step out for 0.8 s and return; the fourth gives the item up.
            if (++next->tries > 3) {
                next->done = true;
                return;
            }
            Vec3 away = Flat(pos - zone->transform().TransformPoint(zone->center));
            float l = away.Length();
            // At the very centre there is no outward direction, so a fixed one is used.
            s_.unstickDir = l > 1e-3f ? away * (1.0f / l) : Vec3{0, 0, -1};
            s_.unstickUntil = Now() + 0.8;
            return;
        }
    } else {
        s_.insideSince = -1;
    }
    Steer(mesh, p, NearestOf(next->spots, pos, next->anchor), in);
}

BotInput LoseBrain::Decide() {
    BotInput in;
    // Counted before the early returns because MenuHands times the release of a tap by this
    // number.
    ++s_.frame;
    // A false result also means that GameManager exists, which the use of gm below relies on. The
    // input may already hold a release, so the later returns must pass on this same object.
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
        engine::log::Info("bot t=" + std::to_string(Now()) + " " + s_.phase + " pos=(" + std::to_string(pos.x) + "," +
                          std::to_string(pos.z) + ") in=(" + std::to_string(in.horizontal) + "," +
                          std::to_string(in.vertical) + ")" + (p->stopMove ? " stop" : ""));
    }
    return in;
}

}  // namespace

BotInput AutoplayBot::Decide(engine::World& w) {
    if (human_) return human_->Decide(w);
    // The human bot returns above, so this State is reset and used in Lose mode only.
    if (w.SceneLoadCount() != s_->sceneLoads) s_->Reset(w);
    LoseBrain b(*s_, w);
    return b.Decide();
}
