// NavCrowd over DetourCrowd.
//
// DetourCrowd steers, avoids and keeps agents on the mesh. Its own path requests are sliced over
// many frames and restart from scratch whenever the target moves, which makes a guard that
// re-targets the player every frame wander on a 20-node guess. So the crowd plans here instead:
//   - a new destination gets one full A* search, at most CrowdSettings::maxSearchesPerFrame per
//     frame (the rest queue in order), and the result is handed to the agent's corridor;
//   - a destination that moves a little (a chase) slides the end of the existing corridor along
//     the mesh, and a fresh search is queued only after a few metres of such drift;
//   - the last straight stretch is driven here as a velocity with braking (v = sqrt(2 a d)), so an
//     agent stops on its destination in finite time instead of creeping up to it.
// Two crowd habits are also handled here:
//   - agents sharing a destination: those held back by the ones already there settle after half a
//     second and count as arrived, so "remaining distance below 0.2" checks do not wait forever;
//   - head-on deadlocks (two agents in a doorway each choosing to stand still): an agent held
//     below a fifth of its speed for 0.6 s steers without avoidance and separation for 1.5 s and
//     shoulders past.
// Velocities and positions reported are the actual motion of the last update.
#include "platform/navigation/nav_crowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/navigation/nav_detour.h"

namespace engine {

using navdetail::Distance2D;
using navdetail::DtVec;
using navdetail::FromDt;

namespace {

// DetourCrowd's corridors hold 256 polygons and insist on fewer; a 60 x 60 m level needs far
// fewer, and a longer way is continued from the end of the first stretch.
constexpr int kMaxPathPolys = 255;
constexpr int kMaxStraightPath = 256;
constexpr float kArriveEpsilon = 0.01f;   // metres from the destination that count as there
constexpr float kMaxStep = 1.0f / 20.0f;  // seconds; longer frames are split
constexpr float kMaxFrame = 0.25f;        // seconds; a longer hitch is not caught up
constexpr float kSlideLimit = 1.5f;       // metres a destination may move and still slide the path
constexpr float kSlideTolerance = 0.05f;  // metres the slid end may miss the new destination by
constexpr float kDriftSearch = 3.0f;      // metres of sliding before a fresh search
constexpr float kPartialRetry = 0.5f;     // seconds between searches toward an unreachable point
constexpr float kPushedAway = 1.0f;       // metres beyond the approach zone that need a new path
constexpr float kFacingMinSpeed = 0.1f;   // metres per second below which the facing holds
constexpr float kStallTime = 0.5f;        // seconds of being held back before settling
constexpr float kStallSpeedShare =
    0.25f;  // held back: moving toward the aim at under this share of the speed it should have
constexpr float kBlockedShare = 0.2f;         // below this share of its speed an agent on its way is blocked
constexpr float kBlockedTime = 0.6f;          // seconds blocked before it pushes through
constexpr float kPushThroughTime = 1.5f;      // seconds it then steers without avoidance
constexpr float kPackZone = 3.0f;             // metres beyond the approach zone where stalling also counts
constexpr float kSettledSlack = 0.5f;         // metres a settled agent's destination may move before it pushes in again
constexpr float kCollisionRangeScale = 6.0f;  // neighbours and walls considered, in radii
// Separation pushes neighbours apart; kept below the slowest walking speed, since two agents
// meeting head-on otherwise stop where the push back equals their own speed.
constexpr float kSeparationWeight = 1.0f;
constexpr Vec3 kNearDestinationExtents{0.5f, 1.5f, 0.5f};

enum class Goal { None, Moving, Approaching, Arrived, Failed };

struct AgentRec {
    std::uint32_t generation = 1;
    bool alive = false;
    AgentDef def;
    Vec3 position, velocity;
    float rotationY = 0.0f;
    int dtIndex = -1;  // slot in dtCrowd, -1 while out of the crowd
    bool enabled = true;
    bool stopped = false;

    Goal goal = Goal::None;
    Vec3 requested;  // destination asked for, on the mesh
    dtPolyRef requestedRef = 0;
    Vec3 aim;  // where the current path leads (requested, or closest reachable)
    PathStatus status = PathStatus::Failed;
    bool pending = false;       // a search for `requested` is owed and the motion does not lead there yet
    bool searchWanted = false;  // a search is owed (pending, or drift refresh)
    bool queued = false;
    bool truncated = false;  // the search ran out of room; continue from its end
    float drift = 0.0f;
    float retryIn = 0.0f;
    float stalled = 0.0f;      // seconds it has been held back near its destination
    bool settled = false;      // arrived by stalling next to others, not on the point itself
    float blocked = 0.0f;      // seconds spent blocked on the way
    float pushThrough = 0.0f;  // seconds left steering without avoidance

    // Straight path of the whole corridor with the length left from each corner, so the
    // remaining distance costs a few additions per call instead of a funnel over the corridor.
    mutable std::vector<float> straight;
    mutable std::vector<float> tail;
    mutable bool straightValid = false;
    bool cornersFresh = false;  // dtCrowd's corners belong to the current corridor
};

std::string Describe(Vec3 p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return buf;
}

std::string AgentKey(const char* what, AgentId id) {
    return std::string("navigation.") + what + "." + std::to_string(id.index) + "." + std::to_string(id.generation);
}

float Repeat360(float deg) {
    float r = std::fmod(deg, 360.0f);
    return r < 0 ? r + 360.0f : r;
}

bool SamePoint(const float* a, const float* b) {
    return std::fabs(a[0] - b[0]) < 1e-4f && std::fabs(a[2] - b[2]) < 1e-4f && std::fabs(a[1] - b[1]) < 1e-2f;
}

}  // namespace

struct NavCrowd::Impl {
    NavMesh& mesh;
    CrowdSettings settings;
    dtCrowd* crowd = nullptr;
    dtNavMeshQuery* planner = nullptr;
    dtQueryFilter filter;
    std::uint64_t meshVersion = std::numeric_limits<std::uint64_t>::max();
    std::vector<AgentRec> agents;
    std::vector<std::uint32_t> freeSlots;
    std::deque<std::uint32_t> searchQueue;
    int searchesLeft = 0;
    int aliveCount = 0;
    std::vector<dtPolyRef> pathBuf = std::vector<dtPolyRef>(kMaxPathPolys);
    // Many agents chasing one target ask for the same point in the same frame.
    Vec3 lastRaw;
    Vec3 lastProjected;
    dtPolyRef lastRef = 0;
    bool lastValid = false;

    Impl(NavMesh& m, CrowdSettings s) : mesh(m), settings(s) {
        settings.maxAgents = std::clamp(settings.maxAgents, 1, 4096);
        if (!(settings.maxAgentRadius > 0.0f) || !std::isfinite(settings.maxAgentRadius))
            settings.maxAgentRadius = 1.0f;
        settings.maxSearchesPerFrame = std::max(settings.maxSearchesPerFrame, 1);
        searchesLeft = settings.maxSearchesPerFrame;
        filter.setIncludeFlags(navdetail::kWalkFlag);
        filter.setExcludeFlags(0);
    }
    ~Impl() { FreeDetour(); }

    void FreeDetour() {
        dtFreeCrowd(crowd);
        crowd = nullptr;
        dtFreeNavMeshQuery(planner);
        planner = nullptr;
    }

    // ---- handles ------------------------------------------------------------------------------

    AgentRec* Get(AgentId id) {
        if (id.generation != 0 && id.index < agents.size()) {
            AgentRec& r = agents[id.index];
            if (r.alive && r.generation == id.generation) return &r;
        }
        if (!id.IsNone()) {
            log::WarningOnce(
                "navigation.stale-agent",
                "navigation: a call with a removed agent's handle was ignored (further ones are not logged)");
        }
        return nullptr;
    }
    const AgentRec* Get(AgentId id) const { return const_cast<Impl*>(this)->Get(id); }
    AgentId IdOf(const AgentRec& r) const { return {static_cast<std::uint32_t>(&r - agents.data()), r.generation}; }

    // ---- the Detour side ----------------------------------------------------------------------

    // Follows a rebuilt mesh: a new dtCrowd, every enabled agent put back, unfinished
    // destinations searched again. False while there is no mesh.
    bool Sync() {
        if (meshVersion == mesh.Version()) return crowd != nullptr;
        meshVersion = mesh.Version();
        FreeDetour();
        lastValid = false;
        searchQueue.clear();
        for (AgentRec& r : agents) {
            r.dtIndex = -1;
            r.queued = false;
            r.straightValid = false;
        }
        if (!mesh.IsBuilt()) return false;

        crowd = dtAllocCrowd();
        planner = dtAllocNavMeshQuery();
        if (!crowd || !planner || !crowd->init(settings.maxAgents, settings.maxAgentRadius, mesh.impl_->mesh) ||
            dtStatusFailed(planner->init(mesh.impl_->mesh, navdetail::kSearchNodes))) {
            FreeDetour();
            log::Error("navigation: out of memory setting up the crowd");
            return false;
        }
        ConfigureAvoidance();
        *crowd->getEditableFilter(0) = filter;

        for (AgentRec& r : agents) {
            if (!r.alive) continue;
            // Destinations were found on the old mesh: find them again on this one.
            if (r.goal != Goal::None && r.goal != Goal::Arrived) {
                if (!navdetail::FindNearest(*planner, filter, r.requested, settings.destinationSearchExtents,
                                            r.requestedRef, r.requested)) {
                    SetGoal(r, Goal::Failed);
                    r.status = PathStatus::Failed;
                    r.pending = false;
                    r.searchWanted = false;
                    log::WarningOnce(AgentKey("destination-lost", IdOf(r)),
                                     "navigation: the destination of agent " + std::to_string(IdOf(r).index) +
                                         " is not on the rebuilt navigation mesh");
                }
            }
            if (!r.enabled || !Insert(r)) continue;
            ResumeGoal(r);
        }
        return true;
    }

    // One avoidance setup per quality level, indexed by AvoidanceQuality (None uses no avoidance,
    // its slot is filled only to keep the table whole). Each sample tests every neighbour and wall
    // segment, so the sample count is where the time goes: Medium (11 samples) runs 30 chasing
    // guards and 30 visitors in about 0.1 ms.
    void ConfigureAvoidance() {
        dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
        p.velBias = 0.5f;
        p.horizTime = 2.0f;
        struct Pattern {
            unsigned char divs, rings, depth;
        };
        const Pattern patterns[5] = {{5, 1, 1}, {5, 1, 1}, {5, 2, 1}, {7, 2, 2}, {7, 3, 3}};
        for (int i = 0; i < 5; ++i) {
            p.adaptiveDivs = patterns[i].divs;
            p.adaptiveRings = patterns[i].rings;
            p.adaptiveDepth = patterns[i].depth;
            crowd->setObstacleAvoidanceParams(i, &p);
        }
    }

    dtCrowdAgentParams MakeParams(const AgentRec& r) const {
        dtCrowdAgentParams p{};
        p.radius = r.def.radius;
        p.height = r.def.height;
        p.maxAcceleration = r.def.acceleration;
        p.maxSpeed = r.stopped ? 0.0f : r.def.speed;
        p.collisionQueryRange = r.def.radius * kCollisionRangeScale;
        p.pathOptimizationRange = r.def.radius * 30.0f;
        p.separationWeight = kSeparationWeight;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS;
        if (r.pushThrough <= 0.0f) p.updateFlags |= DT_CROWD_SEPARATION;
        // Not on the last straight stretch: avoidance treats the mesh edge as a wall and would
        // hold the agent off a destination next to one.
        // Nor while breaking a deadlock: two agents meeting head-on in a doorway can both find
        // standing still the safest choice; without avoidance they shoulder past each other.
        if (r.def.avoidance != AvoidanceQuality::None && r.goal != Goal::Approaching && r.pushThrough <= 0.0f) {
            p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        }
        p.obstacleAvoidanceType = static_cast<unsigned char>(r.def.avoidance);
        p.queryFilterType = 0;
        p.userData = nullptr;
        return p;
    }

    void PushParams(const AgentRec& r) {
        if (Live(r)) {
            dtCrowdAgentParams p = MakeParams(r);
            crowd->updateAgentParameters(r.dtIndex, &p);
        }
    }

    // Puts the agent into the dtCrowd at the mesh point nearest its position.
    bool Insert(AgentRec& r) {
        dtPolyRef ref = 0;
        Vec3 p;
        if (!navdetail::FindNearest(*planner, filter, r.position, settings.spawnSearchExtents, ref, p)) {
            log::WarningOnce(AgentKey("off-mesh", IdOf(r)),
                             "navigation: agent " + std::to_string(IdOf(r).index) + " at " + Describe(r.position) +
                                 " is not on the navigation mesh; it stays where it is until warped");
            return false;
        }
        dtCrowdAgentParams params = MakeParams(r);
        int idx = crowd->addAgent(DtVec(p), &params);
        if (idx < 0) {
            log::WarningOnce("navigation.crowd-full", "navigation: the crowd is full (" +
                                                          std::to_string(settings.maxAgents) +
                                                          " moving agents); raise CrowdSettings::maxAgents");
            return false;
        }
        r.dtIndex = idx;
        r.position = p;
        r.velocity = {};
        r.straightValid = false;
        r.cornersFresh = false;
        return true;
    }

    void Extract(AgentRec& r) {
        if (crowd && r.dtIndex >= 0) {
            r.position = FromDt(crowd->getAgent(r.dtIndex)->npos);
            crowd->removeAgent(r.dtIndex);
        }
        r.dtIndex = -1;
        r.velocity = {};
    }

    // After the agent came back into the crowd: pick up where its destination left off.
    void ResumeGoal(AgentRec& r) {
        if (r.goal == Goal::Moving || r.goal == Goal::Approaching || r.goal == Goal::Failed) {
            SetGoal(r, Goal::Moving);
            r.pending = true;
            WantSearch(r);
        }
    }

    float ApproachZone(const AgentRec& r) const {
        float brake = r.def.acceleration > 0 ? r.def.speed * r.def.speed / (2.0f * r.def.acceleration) : 0.0f;
        return r.def.stoppingDistance + std::max(2.0f * r.def.radius, brake);
    }

    // True when the straight line from the agent to `p` stays on the mesh.
    bool Visible(const AgentRec& r, Vec3 p) {
        const dtCrowdAgent* ag = crowd->getAgent(r.dtIndex);
        dtPolyRef start = ag->corridor.getFirstPoly();
        if (!start) return false;
        float t = 0, normal[3];
        dtPolyRef visited[16];
        int n = 0;
        dtStatus s = planner->raycast(start, ag->npos, DtVec(p), &filter, &t, normal, visited, &n, 16);
        return dtStatusSucceed(s) && t == FLT_MAX;
    }

    // ---- searching ----------------------------------------------------------------------------

    void WantSearch(AgentRec& r) {
        r.searchWanted = true;
        if (r.dtIndex < 0) return;  // searched when it is back in the crowd
        if (searchQueue.empty() && searchesLeft > 0 && r.retryIn <= 0.0f) {
            Search(r);
            return;
        }
        if (!r.queued) {
            r.queued = true;
            searchQueue.push_back(static_cast<std::uint32_t>(&r - agents.data()));
        }
    }

    void RunQueuedSearches() {
        size_t scanned = 0, n = searchQueue.size();
        while (searchesLeft > 0 && scanned < n && !searchQueue.empty()) {
            std::uint32_t slot = searchQueue.front();
            searchQueue.pop_front();
            ++scanned;
            AgentRec& r = agents[slot];
            r.queued = false;
            if (!r.alive || !r.searchWanted || r.dtIndex < 0) continue;
            if (r.retryIn > 0.0f) {  // not yet; keep its place at the back
                r.queued = true;
                searchQueue.push_back(slot);
                continue;
            }
            Search(r);
        }
    }

    void Search(AgentRec& r) {
        --searchesLeft;
        r.searchWanted = false;
        r.pending = false;
        r.drift = 0.0f;
        r.truncated = false;
        r.straightValid = false;
        r.cornersFresh = false;
        AgentId id = IdOf(r);
        dtCrowdAgent* ag = crowd->getEditableAgent(r.dtIndex);
        dtPolyRef start = ag->corridor.getFirstPoly();
        int n = 0;
        dtStatus s = start ? planner->findPath(start, r.requestedRef, ag->npos, DtVec(r.requested), &filter,
                                               pathBuf.data(), &n, kMaxPathPolys)
                           : DT_FAILURE;
        if (dtStatusFailed(s) || n == 0) {
            SetGoal(r, Goal::Failed);
            r.status = PathStatus::Failed;
            r.retryIn = kPartialRetry;
            crowd->resetMoveTarget(r.dtIndex);
            log::WarningOnce(AgentKey("no-path", id), "navigation: no path for agent " + std::to_string(id.index) +
                                                          " to " + Describe(r.requested));
            return;
        }
        bool reached = pathBuf[static_cast<size_t>(n - 1)] == r.requestedRef;
        Vec3 aim = r.requested;
        dtPolyRef aimRef = r.requestedRef;
        if (!reached) {
            aimRef = pathBuf[static_cast<size_t>(n - 1)];
            float closest[3];
            if (dtStatusSucceed(planner->closestPointOnPoly(aimRef, DtVec(r.requested), closest, nullptr))) {
                aim = FromDt(closest);
            } else {
                aim = FromDt(ag->npos);
            }
            r.truncated = dtStatusDetail(s, DT_BUFFER_TOO_SMALL) || dtStatusDetail(s, DT_OUT_OF_NODES);
            r.retryIn = kPartialRetry;
            if (!r.truncated) {
                log::WarningOnce(AgentKey("unreachable", id), "navigation: agent " + std::to_string(id.index) +
                                                                  " cannot reach " + Describe(r.requested) +
                                                                  "; it goes to the closest reachable point " +
                                                                  Describe(aim));
            }
        }
        r.aim = aim;
        r.status = reached ? PathStatus::Complete : PathStatus::Partial;
        crowd->requestMoveTarget(r.dtIndex, aimRef, DtVec(aim));
        ag->corridor.setCorridor(DtVec(aim), pathBuf.data(), n);
        ag->boundary.reset();
        ag->partial = !reached;
        ag->targetState = DT_CROWDAGENT_TARGET_VALID;
        ag->targetReplanTime = 0.0f;
        SetGoal(r, Goal::Moving);
        if (Distance2D(FromDt(ag->npos), aim) <= r.def.stoppingDistance + kArriveEpsilon) Arrive(r);
    }

    void Arrive(AgentRec& r) {
        SetGoal(r, Goal::Arrived);
        r.settled = false;
        if (crowd && r.dtIndex >= 0) crowd->resetMoveTarget(r.dtIndex);
        if (r.truncated) {  // only the first stretch was found: go on from here
            SetGoal(r, Goal::Moving);
            r.pending = true;
            WantSearch(r);
        }
    }

    // Goal changes go through here: entering or leaving the final approach changes the steering.
    void SetGoal(AgentRec& r, Goal g) {
        bool was = r.goal == Goal::Approaching, now = g == Goal::Approaching;
        r.goal = g;
        if (was != now) PushParams(r);
    }
    void StartApproach(AgentRec& r) { SetGoal(r, Goal::Approaching); }

    // Others standing on or around the destination hold the agent back; after a while it
    // settles where it is (arrived) instead of shoving forever. Measured by its own velocity
    // toward the aim, so following a target that moves away never counts as held back.
    void TrackStall(AgentRec& r, float h, float d) {
        if (r.stopped || r.def.speed <= 0.0f || d <= 1e-4f) {
            r.stalled = 0.0f;
            return;
        }
        float left = std::max(d - r.def.stoppingDistance, 0.0f);
        float expected = std::min(r.def.speed, std::sqrt(2.0f * r.def.acceleration * left));
        float toward = (r.velocity.x * (r.aim.x - r.position.x) + r.velocity.z * (r.aim.z - r.position.z)) / d;
        if (toward >= kStallSpeedShare * expected) {
            r.stalled = 0.0f;
            return;
        }
        r.stalled += h;
        if (r.stalled >= kStallTime) {
            Arrive(r);
            r.settled = r.goal == Goal::Arrived;
            r.stalled = 0.0f;
        }
    }

    void TrackBlocked(AgentRec& r, float h, float speed) {
        if (r.stopped || r.pushThrough > 0.0f || speed >= kBlockedShare * r.def.speed) {
            r.blocked = 0.0f;
            return;
        }
        if ((r.blocked += h) >= kBlockedTime) {
            r.blocked = 0.0f;
            r.pushThrough = kPushThroughTime;
            PushParams(r);
        }
    }

    // ---- stepping -----------------------------------------------------------------------------

    // Drives agents on their last straight stretch: full speed, then braking onto the point.
    void PreStep(float h) {
        for (AgentRec& r : agents) {
            if (!r.alive || r.dtIndex < 0) continue;
            if (r.retryIn > 0.0f) r.retryIn -= h;
            if (r.pushThrough > 0.0f && (r.pushThrough -= h) <= 0.0f) PushParams(r);
            if (r.goal != Goal::Approaching) continue;
            const dtCrowdAgent* ag = crowd->getAgent(r.dtIndex);
            Vec3 pos = FromDt(ag->npos);
            float d = Distance2D(pos, r.aim);
            float left = d - r.def.stoppingDistance;
            if (left <= kArriveEpsilon) {
                Arrive(r);
                continue;
            }
            if (d > ApproachZone(r) + kPushedAway) {  // shoved well off the line: plan again
                SetGoal(r, Goal::Moving);
                r.pending = true;
                crowd->resetMoveTarget(r.dtIndex);
                WantSearch(r);
                continue;
            }
            float top = r.stopped ? 0.0f : r.def.speed;
            float v = std::min({top, std::sqrt(2.0f * std::max(r.def.acceleration, 0.01f) * left), left / h});
            float vel[3] = {(r.aim.x - pos.x) / d * v, 0.0f, (r.aim.z - pos.z) / d * v};
            crowd->requestMoveVelocity(r.dtIndex, vel);
        }
    }

    void PostStep(float h) {
        for (AgentRec& r : agents) {
            if (!r.alive || r.dtIndex < 0) continue;
            const dtCrowdAgent* ag = crowd->getAgent(r.dtIndex);
            // The actual motion: dtCrowd's own velocity is what it steered for, before neighbours
            // pushed back, so an agent shoving a crowd would read as walking.
            Vec3 now = FromDt(ag->npos);
            r.velocity = (now - r.position) / h;
            r.position = now;
            r.cornersFresh = true;
            float flat = std::sqrt(r.velocity.x * r.velocity.x + r.velocity.z * r.velocity.z);
            if (flat > kFacingMinSpeed && r.def.angularSpeed > 0.0f) {
                float want = std::atan2(r.velocity.x, r.velocity.z) * kRad2Deg;
                float delta = DeltaAngle(r.rotationY, want);
                float step = r.def.angularSpeed * h;
                r.rotationY = Repeat360(r.rotationY + std::clamp(delta, -step, step));
            }
            if (r.goal == Goal::Approaching && !r.pending) {
                TrackStall(r, h, Distance2D(r.position, r.aim));
                continue;
            }
            if (r.goal != Goal::Moving || r.pending) continue;
            if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
                r.pending = true;
                WantSearch(r);
                continue;
            }
            if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) continue;
            // Only the end left ahead, in a straight line: take over for the braking approach.
            bool endAhead = ag->ncorners == 0 || (ag->ncorners == 1 && (ag->cornerFlags[0] & DT_STRAIGHTPATH_END));
            float d = Distance2D(r.position, r.aim);
            if (endAhead && d <= ApproachZone(r) + kPackZone) {
                TrackStall(r, h, d);
            } else {
                r.stalled = 0.0f;
                TrackBlocked(r, h, flat);
            }
            if (r.goal == Goal::Moving && endAhead && d <= ApproachZone(r)) StartApproach(r);
        }
    }

    // ---- remaining distance -------------------------------------------------------------------

    float CorridorDistance(const AgentRec& r) const {
        const dtCrowdAgent* ag = crowd->getAgent(r.dtIndex);
        const float* pos = ag->npos;
        // Right after a new search the crowd's corners still describe the old corridor.
        const int nc = r.cornersFresh ? ag->ncorners : 0;
        if (nc > 0 && (ag->cornerFlags[nc - 1] & DT_STRAIGHTPATH_END)) {
            // The end may have slid since the corners were found: measure to where it is now.
            float sum = 0.0f;
            const float* prev = pos;
            for (int i = 0; i + 1 < nc; ++i) {
                sum += dtVdist(prev, &ag->cornerVerts[i * 3]);
                prev = &ag->cornerVerts[i * 3];
            }
            return sum + dtVdist(prev, ag->corridor.getTarget());
        }
        float sum = 0.0f;
        const float* prev = pos;
        for (int i = 0; i < nc; ++i) {
            sum += dtVdist(prev, &ag->cornerVerts[i * 3]);
            prev = &ag->cornerVerts[i * 3];
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!r.straightValid) RebuildStraight(r);
            if (nc == 0) return r.tail.empty() ? 0.0f : r.tail[0];
            size_t count = r.straight.size() / 3;
            for (size_t k = 0; k < count; ++k) {
                if (SamePoint(&r.straight[k * 3], &ag->cornerVerts[(nc - 1) * 3])) return sum + r.tail[k];
            }
            r.straightValid = false;  // the corners moved on to another funnel: refresh once
        }
        return sum + dtVdist(prev, ag->corridor.getTarget());
    }

    void RebuildStraight(const AgentRec& r) const {
        const dtCrowdAgent* ag = crowd->getAgent(r.dtIndex);
        r.straight.resize(kMaxStraightPath * 3);
        int n = 0;
        dtStatus s = planner->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                               ag->corridor.getPathCount(), r.straight.data(), nullptr, nullptr, &n,
                                               kMaxStraightPath);
        if (dtStatusFailed(s)) n = 0;
        r.straight.resize(static_cast<size_t>(n) * 3);
        r.tail.assign(static_cast<size_t>(n), 0.0f);
        for (int k = n - 2; k >= 0; --k) {
            r.tail[static_cast<size_t>(k)] =
                r.tail[static_cast<size_t>(k + 1)] +
                dtVdist(&r.straight[static_cast<size_t>(k) * 3], &r.straight[static_cast<size_t>(k + 1) * 3]);
        }
        r.straightValid = true;
    }

    bool Live(const AgentRec& r) const { return crowd && r.dtIndex >= 0 && meshVersion == mesh.Version(); }
};

// ---- public API ---------------------------------------------------------------------------------

NavCrowd::NavCrowd(NavMesh& mesh, CrowdSettings settings) : impl_(std::make_unique<Impl>(mesh, settings)) {}
NavCrowd::~NavCrowd() = default;

AgentId NavCrowd::AddAgent(const AgentDef& def) {
    Impl& m = *impl_;
    if (!m.Sync()) {
        log::WarningOnce("navigation.add-no-mesh", "navigation: cannot add an agent, there is no navigation mesh");
        return {};
    }
    AgentDef d = def;
    if (!navdetail::IsFinite(d.position)) {
        log::Warning("navigation: agent not added, its position is not a finite point");
        return {};
    }
    auto positive = [](float v, float fallback) { return std::isfinite(v) && v > 0.0f ? v : fallback; };
    auto nonNegative = [](float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; };
    d.radius = positive(d.radius, 0.5f);
    if (d.radius > m.settings.maxAgentRadius) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "navigation: agent radius %.2f m clamped to CrowdSettings::maxAgentRadius %.2f m",
                      static_cast<double>(d.radius), static_cast<double>(m.settings.maxAgentRadius));
        log::WarningOnce("navigation.radius-clamped", buf);
        d.radius = m.settings.maxAgentRadius;
    }
    d.height = positive(d.height, 2.0f);
    d.speed = nonNegative(d.speed);
    d.acceleration = positive(d.acceleration, 8.0f);
    d.angularSpeed = nonNegative(d.angularSpeed);
    d.stoppingDistance = nonNegative(d.stoppingDistance);
    d.rotationY = std::isfinite(d.rotationY) ? Repeat360(d.rotationY) : 0.0f;
    if (static_cast<int>(d.avoidance) < 0 || static_cast<int>(d.avoidance) > 4) d.avoidance = AvoidanceQuality::Medium;

    std::uint32_t slot;
    if (!m.freeSlots.empty()) {
        slot = m.freeSlots.back();
        m.freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(m.agents.size());
        m.agents.emplace_back();
    }
    AgentRec& r = m.agents[slot];
    std::uint32_t generation = r.generation;
    r = AgentRec{};
    r.generation = generation;
    r.alive = true;
    r.def = d;
    r.position = d.position;
    r.rotationY = d.rotationY;
    if (!m.Insert(r)) {
        r.alive = false;
        r.generation = r.generation + 1 == 0 ? 1 : r.generation + 1;
        m.freeSlots.push_back(slot);
        return {};
    }
    ++m.aliveCount;
    return {slot, r.generation};
}

void NavCrowd::RemoveAgent(AgentId agent) {
    Impl& m = *impl_;
    AgentRec* r = m.Get(agent);
    if (!r) return;
    if (m.meshVersion == m.mesh.Version()) m.Extract(*r);
    r->dtIndex = -1;
    r->alive = false;
    r->searchWanted = false;
    r->generation = r->generation + 1 == 0 ? 1 : r->generation + 1;
    m.freeSlots.push_back(agent.index);
    --m.aliveCount;
}

bool NavCrowd::IsValid(AgentId agent) const {
    return agent.generation != 0 && agent.index < impl_->agents.size() && impl_->agents[agent.index].alive &&
           impl_->agents[agent.index].generation == agent.generation;
}

int NavCrowd::AgentCount() const { return impl_->aliveCount; }

bool NavCrowd::SetDestination(AgentId agent, Vec3 destination) {
    Impl& m = *impl_;
    AgentRec* rp = m.Get(agent);
    if (!rp) return false;
    AgentRec& r = *rp;
    if (!m.Sync()) {
        log::WarningOnce("navigation.destination-no-mesh",
                         "navigation: SetDestination ignored, there is no navigation mesh");
        return false;
    }
    Vec3 p;
    dtPolyRef ref = 0;
    if (m.lastValid && destination == m.lastRaw) {
        p = m.lastProjected;
        ref = m.lastRef;
    } else {
        bool found =
            navdetail::FindNearest(*m.planner, m.filter, destination, kNearDestinationExtents, ref, p) ||
            navdetail::FindNearest(*m.planner, m.filter, destination, m.settings.destinationSearchExtents, ref, p);
        if (!found) {
            log::WarningOnce(AgentKey("destination-off-mesh", agent),
                             "navigation: destination " + Describe(destination) + " of agent " +
                                 std::to_string(agent.index) +
                                 " is not near the navigation mesh; SetDestination ignored");
            return false;
        }
        m.lastRaw = destination;
        m.lastProjected = p;
        m.lastRef = ref;
        m.lastValid = true;
    }

    // Asked again for where it is already going (or has arrived): nothing changes.
    bool same = r.goal != Goal::None && r.goal != Goal::Failed && Distance(p, r.requested) < 1e-3f;
    // The pause between searches toward an unreachable point is for that point only.
    if (r.retryIn > 0.0f && Distance(p, r.requested) > kSlideLimit) r.retryIn = 0.0f;
    r.requested = p;
    r.requestedRef = ref;
    if (same) return true;
    if (r.goal == Goal::Arrived && r.settled && Distance(p, r.aim) < kSettledSlack) return true;
    if (r.dtIndex < 0) {  // disabled or off the mesh: searched once it is back
        m.SetGoal(r, Goal::Moving);
        r.pending = true;
        r.searchWanted = true;
        return true;
    }

    dtCrowdAgent* ag = m.crowd->getEditableAgent(r.dtIndex);
    if (r.goal == Goal::Moving && !r.pending && r.status == PathStatus::Complete && !r.truncated &&
        ag->targetState == DT_CROWDAGENT_TARGET_VALID && Distance(p, r.aim) <= kSlideLimit) {
        // A chase step: slide the end of the corridor along the mesh instead of searching.
        if (ag->corridor.moveTargetPosition(DtVec(p), m.planner, &m.filter)) {
            const float* t = ag->corridor.getTarget();
            if (Distance2D(FromDt(t), p) <= kSlideTolerance && std::fabs(t[1] - p.y) < 0.5f) {
                r.drift += Distance(p, r.aim);
                r.aim = FromDt(t);
                ag->targetRef = ag->corridor.getLastPoly();
                dtVcopy(ag->targetPos, t);
                r.straightValid = false;
                if (r.drift > kDriftSearch && !r.searchWanted) m.WantSearch(r);
                return true;
            }
        }
    }
    if ((r.goal == Goal::Approaching || r.goal == Goal::Arrived) && Distance2D(r.position, p) <= m.ApproachZone(r) &&
        m.Visible(r, p)) {
        r.aim = p;
        r.status = PathStatus::Complete;
        r.pending = false;
        m.StartApproach(r);
        return true;
    }
    if (r.goal == Goal::Approaching || r.goal == Goal::Arrived) m.crowd->resetMoveTarget(r.dtIndex);
    m.SetGoal(r, Goal::Moving);
    r.pending = true;
    m.WantSearch(r);
    return true;
}

void NavCrowd::ResetPath(AgentId agent) {
    Impl& m = *impl_;
    AgentRec* r = m.Get(agent);
    if (!r) return;
    m.Sync();
    m.SetGoal(*r, Goal::None);
    r->pending = false;
    r->searchWanted = false;
    r->status = PathStatus::Failed;
    if (m.Live(*r)) m.crowd->resetMoveTarget(r->dtIndex);
}

Vec3 NavCrowd::GetDestination(AgentId agent) const {
    const AgentRec* r = impl_->Get(agent);
    if (!r || r->goal == Goal::None) return r ? r->position : Vec3{};
    return r->pending ? r->requested : r->aim;
}

PathStatus NavCrowd::GetPathStatus(AgentId agent) const {
    const AgentRec* r = impl_->Get(agent);
    if (!r || r->goal == Goal::None || r->goal == Goal::Failed) return PathStatus::Failed;
    return r->status;
}

bool NavCrowd::HasPath(AgentId agent) const {
    const AgentRec* r = impl_->Get(agent);
    return r && !r->pending && (r->goal == Goal::Moving || r->goal == Goal::Approaching);
}

bool NavCrowd::IsPathPending(AgentId agent) const {
    const AgentRec* r = impl_->Get(agent);
    return r && r->pending && r->goal != Goal::None;
}

float NavCrowd::RemainingDistance(AgentId agent) const {
    const Impl& m = *impl_;
    const AgentRec* r = m.Get(agent);
    if (!r) return 0.0f;
    switch (r->goal) {
        case Goal::None:
        case Goal::Arrived: return 0.0f;
        case Goal::Failed: return Distance(r->position, r->requested);
        case Goal::Approaching:
            if (r->pending) return Distance(r->position, r->requested);
            return Distance(r->position, r->aim);
        case Goal::Moving: break;
    }
    if (r->pending) return Distance(r->position, r->requested);
    if (!m.Live(*r) || m.crowd->getAgent(r->dtIndex)->targetState != DT_CROWDAGENT_TARGET_VALID) {
        return Distance(r->position, r->aim);
    }
    return m.CorridorDistance(*r);
}

void NavCrowd::SetSpeed(AgentId agent, float metresPerSecond) {
    AgentRec* r = impl_->Get(agent);
    if (!r) return;
    impl_->Sync();
    r->def.speed = std::isfinite(metresPerSecond) ? std::max(metresPerSecond, 0.0f) : 0.0f;
    if (impl_->Live(*r)) impl_->PushParams(*r);
}

float NavCrowd::GetSpeed(AgentId agent) const {
    const AgentRec* r = impl_->Get(agent);
    return r ? r->def.speed : 0.0f;
}

void NavCrowd::SetStoppingDistance(AgentId agent, float metres) {
    AgentRec* r = impl_->Get(agent);
    if (r) r->def.stoppingDistance = std::isfinite(metres) ? std::max(metres, 0.0f) : 0.0f;
}

void NavCrowd::SetStopped(AgentId agent, bool stopped) {
    AgentRec* r = impl_->Get(agent);
    if (!r || r->stopped == stopped) return;
    impl_->Sync();
    r->stopped = stopped;
    if (impl_->Live(*r)) impl_->PushParams(*r);
}

bool NavCrowd::IsStopped(AgentId agent) const {
    const AgentRec* r = impl_->Get(agent);
    return r && r->stopped;
}

Vec3 NavCrowd::GetPosition(AgentId agent) const {
    const AgentRec* r = impl_->Get(agent);
    return r ? r->position : Vec3{};
}

Vec3 NavCrowd::GetVelocity(AgentId agent) const {
    const AgentRec* r = impl_->Get(agent);
    return r ? r->velocity : Vec3{};
}

float NavCrowd::GetRotationY(AgentId agent) const {
    const AgentRec* r = impl_->Get(agent);
    return r ? r->rotationY : 0.0f;
}

bool NavCrowd::Warp(AgentId agent, Vec3 position) {
    Impl& m = *impl_;
    AgentRec* r = m.Get(agent);
    if (!r) return false;
    if (!m.Sync()) {
        log::WarningOnce("navigation.warp-no-mesh", "navigation: Warp ignored, there is no navigation mesh");
        return false;
    }
    dtPolyRef ref = 0;
    Vec3 p;
    if (!navdetail::FindNearest(*m.planner, m.filter, position, m.settings.spawnSearchExtents, ref, p)) {
        log::WarningOnce(AgentKey("warp-off-mesh", agent), "navigation: Warp of agent " + std::to_string(agent.index) +
                                                               " to " + Describe(position) +
                                                               " ignored, it is not on the navigation mesh");
        return false;
    }
    if (!r->enabled) {
        r->position = p;
        r->velocity = {};
        return true;
    }
    m.Extract(*r);
    r->position = p;
    if (!m.Insert(*r)) return false;
    m.ResumeGoal(*r);
    return true;
}

void NavCrowd::SetEnabled(AgentId agent, bool enabled) {
    Impl& m = *impl_;
    AgentRec* r = m.Get(agent);
    if (!r || r->enabled == enabled) return;
    r->enabled = enabled;
    bool live = m.Sync();
    if (!enabled) {
        if (live) m.Extract(*r);
        r->dtIndex = -1;
        r->velocity = {};
        return;
    }
    if (live && m.Insert(*r)) m.ResumeGoal(*r);
}

bool NavCrowd::IsEnabled(AgentId agent) const {
    const AgentRec* r = impl_->Get(agent);
    return r && r->enabled;
}

void NavCrowd::Update(float dt) {
    Impl& m = *impl_;
    if (!std::isfinite(dt) || dt <= 0.0f) {
        if (dt != 0.0f)
            log::WarningOnce("navigation.bad-dt", "navigation: crowd Update with a negative or non-finite dt ignored");
        return;
    }
    if (!m.Sync()) return;
    // Agents whose search waited for a mesh or for their turn.
    for (AgentRec& r : m.agents) {
        if (r.alive && r.searchWanted && !r.queued && r.dtIndex >= 0) {
            r.queued = true;
            m.searchQueue.push_back(static_cast<std::uint32_t>(&r - m.agents.data()));
        }
    }
    m.searchesLeft = m.settings.maxSearchesPerFrame;
    m.RunQueuedSearches();
    float frame = std::min(dt, kMaxFrame);
    int steps = std::max(1, static_cast<int>(std::ceil(frame / kMaxStep - 1e-4f)));
    float h = frame / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        m.PreStep(h);
        m.crowd->update(h, nullptr);
        m.PostStep(h);
    }
}

}  // namespace engine
