// What the autoplay bots share: the geometry of a level as a player's route sees it (an item's
// zone and the walkable spots inside it, the walkable point in front of the exit) and a
// person's taps on the menus (the tap-to-start prompt, the result and game-over panels).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/bot.h"
#include "platform/base/math.h"

namespace engine {
class World;
class GameObject;
class NavMesh;
class BoxCollider;
}  // namespace engine
class DamageItems;
class Lift;

namespace botkit {

constexpr float kPlayerRadius = 0.35f;

// HAVOC_BOT_TRACE=N makes the bots log what they are doing every N frames (45 when N is not a
// number); 0 when unset.
int TraceEvery();

float Horizontal(engine::Vec3 a, engine::Vec3 b);
engine::Vec3 Flat(engine::Vec3 v);
bool Visible(const engine::GameObject* go);

// The level root that is shown, or null.
engine::GameObject* ShownLevel();

// The zone of an item: a child tagged RuinTransform (paintings, exhibits), or the car's
// great-grandparent.
engine::BoxCollider* ZoneOf(DamageItems& item);
// Whether a world point lies inside a box collider, shrunk by `margin` on the ground plane.
bool InsideBox(const engine::BoxCollider& box, engine::Vec3 p, float margin);
std::optional<engine::Vec3> OnMesh(const engine::NavMesh& mesh, engine::Vec3 p, float tolerance);
// Length of the walk from a to b on the mesh (a long detour for a partial path, 1e5 for none).
float PathLen(const engine::NavMesh& mesh, engine::Vec3 a, engine::Vec3 b);

// Walkable points where the whole player stands inside a zone, and the one nearest its middle;
// empty when the zone cannot be reached from `start`.
struct ZoneSpots {
    std::vector<engine::Vec3> spots;
    engine::Vec3 anchor{};
};
ZoneSpots SpotsInZone(const engine::NavMesh& mesh, const engine::BoxCollider& zone, engine::Vec3 start);
// The point of `spots` nearest `from` (`fallback` when there are none).
engine::Vec3 NearestOf(const std::vector<engine::Vec3>& spots, engine::Vec3 from, engine::Vec3 fallback);

// The walkable point just in front of the exit's volume, on the side of its waiting spot, that
// can be reached from `start`.
std::optional<engine::Vec3> ExitApproach(const engine::NavMesh& mesh, Lift& lift, engine::Vec3 start);
// The middle of the exit's volume on the ground.
engine::Vec3 ExitCentre(Lift& lift);

// A person's hand on the menus: waits a moment after a prompt or panel appears, taps its
// button (a press, and the lift a few frames later), and taps again if nothing changed.
class MenuHands {
public:
    // The frame's menu step: the lift of a pending tap, then the prompt or panel that is up.
    // True when a menu is up (or the game is not there yet): the frame belongs to the menus, and
    // `phase` says which ("start", "result").
    bool Step(engine::World& w, double now, int64_t frame, BotInput& in, std::string& phase);

private:
    void Tap(engine::World& w, engine::GameObject* target, double now, int64_t frame, BotInput& in);
    bool TapWhenReady(engine::World& w, const std::string& what, engine::GameObject* button, double delay, double now,
                      int64_t frame, BotInput& in);

    struct PendingTap {
        int64_t upFrame = 0;
        engine::PointerEvent up;
    };
    std::optional<PendingTap> pending_;
    std::int64_t nextPointerId_ = 1;
    double seenAt_ = -1, tappedAt_ = -1;
    std::string seenWhat_;
};

}  // namespace botkit
