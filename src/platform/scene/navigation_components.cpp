/*
 * Links agents and surfaces in the scene to the mesh and crowd owned by NavigationSystem. Enabling
 * a surface queues a build, which a later OnFrame runs: box colliders become floor or obstacles, a
 * new crowd is made and the listed agents join it. Each frame then sends game-side changes to the
 * crowd, updates it and copies the positions back to the transforms. An agent refers to its crowd
 * slot by index and generation, so these must be zeroed whenever the crowd is replaced.
 */
#include "platform/scene/navigation_components.h"

#include <cmath>

#include "platform/base/log.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/scene/navigation_system.h"
#include "platform/scene/physics_components.h"

namespace engine {

namespace {

// Climbs to the root because the agent, the Player tag or the non-kinematic body may sit on a
// parent of the collider. Such objects move, and building them in would leave a fixed obstacle
// where they stood. A kinematic body alone does not exclude a collider.
bool IsCharacterOrDynamic(const Collider& c) {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        if (go.GetComponent<NavMeshAgent>() || go.CompareTag("Player")) return true;
        if (const Rigidbody* rb = go.GetComponent<Rigidbody>(); rb && !rb->isKinematic) return true;
    }
    return false;
}

// Keeps only the rotation about Y, so the box describes colliders that stand upright. The absolute
// value handles mirrored objects: size 2 at scale -3 gives a half extent of 3.
NavBox BoxOf(const BoxCollider& b) {
    const Transform& t = b.transform();
    Vec3 s = t.lossyScale();
    NavBox box;
    box.center = t.TransformPoint(b.center);
    box.halfExtents = {std::fabs(b.size.x * s.x) * 0.5f, std::fabs(b.size.y * s.y) * 0.5f,
                       std::fabs(b.size.z * s.z) * 0.5f};
    box.rotationY = t.eulerAngles().y;
    return box;
}

}  // namespace

// --- Surface -------------------------------------------------------------------------------

bool NavMeshSurface::Build() {
    built_ = NavigationSystem::Of(world()).Build(*this);
    return built_;
}
// The level's colliders become active after its root, so the build waits for the frame.
void NavMeshSurface::OnEnable() { NavigationSystem::Of(world()).RequestBuild(*this); }
void NavMeshSurface::OnDisable() {
    if (auto* ns = world().FindService<NavigationSystem>()) ns->Clear(*this);
    built_ = false;
}

// --- Agent ---------------------------------------------------------------------------------

static NavCrowd* CrowdOf(const NavMeshAgent& a) {
    // Null both without a navigation system and without a built mesh; callers treat the two alike.
    auto* ns = a.world().FindService<NavigationSystem>();
    return ns ? ns->crowd() : nullptr;
}
static AgentId IdOfAgent(const NavMeshAgent& a) { return {a.agentIndex, a.agentGeneration}; }

// Without a valid crowd slot the target is stored and true is returned, which means accepted, not
// reachable; Attach or OnFrame passes it on later. With a slot, the result is the crowd's answer.
// A refused target stays stored, so a later Attach tries it again.
bool NavMeshAgent::SetDestination(Vec3 target) {
    destination_ = target;
    hasDestination = true;
    NavCrowd* c = CrowdOf(*this);
    if (!c || !c->IsValid(IdOfAgent(*this))) {
        destinationDirty = true;
        return true;
    }
    // Cleared before the call, so OnFrame does not resend a refused target on every frame.
    destinationDirty = false;
    bool ok = c->SetDestination(IdOfAgent(*this), target);
    if (!ok)
        log::WarningOnce("navdest:" + gameObject().Path(),
                         "NavMeshAgent on " + gameObject().Path() + " cannot reach its destination");
    return ok;
}

float NavMeshAgent::remainingDistance() const {
    NavCrowd* c = CrowdOf(*this);
    // Infinity keeps an arrival test such as "remaining <= stopping distance" from passing while
    // the agent has no place in a crowd.
    if (!c || !c->IsValid(IdOfAgent(*this))) return std::numeric_limits<float>::infinity();
    return c->RemainingDistance(IdOfAgent(*this));
}
Vec3 NavMeshAgent::pathEndPosition() const {
    NavCrowd* c = CrowdOf(*this);
    if (!c || !c->IsValid(IdOfAgent(*this))) return transform().position();
    return c->GetDestination(IdOfAgent(*this));
}
bool NavMeshAgent::hasPath() const {
    NavCrowd* c = CrowdOf(*this);
    return c && c->HasPath(IdOfAgent(*this));
}
bool NavMeshAgent::pathPending() const {
    NavCrowd* c = CrowdOf(*this);
    // A target still waiting for a crowd counts as pending too, so the caller doesn't take the
    // missing path for a finished one.
    return destinationDirty || (c && c->IsPathPending(IdOfAgent(*this)));
}
Vec3 NavMeshAgent::velocity() const {
    NavCrowd* c = CrowdOf(*this);
    return c ? c->GetVelocity(IdOfAgent(*this)) : Vec3{};
}
void NavMeshAgent::ResetPath() {
    hasDestination = false;
    destinationDirty = false;
    if (NavCrowd* c = CrowdOf(*this)) c->ResetPath(IdOfAgent(*this));
}
// The transform moves in any case; false says that the crowd did not take the move, for instance
// because no mesh is built yet.
bool NavMeshAgent::Warp(Vec3 p) {
    transform().SetPosition(p);
    NavCrowd* c = CrowdOf(*this);
    return c && c->Warp(IdOfAgent(*this), p);
}
bool NavMeshAgent::isOnNavMesh() const {
    NavCrowd* c = CrowdOf(*this);
    return c && c->IsValid(IdOfAgent(*this));
}

void NavMeshAgent::OnEnable() { NavigationSystem::Of(world()).Attach(*this); }
// Disabling keeps the crowd slot and only switches it off, so enabling can resume it; destruction
// below gives the slot up.
void NavMeshAgent::OnDisable() {
    if (auto* ns = world().FindService<NavigationSystem>()) ns->Detach(*this, false);
}
void NavMeshAgent::OnDestroy() {
    if (auto* ns = world().FindService<NavigationSystem>()) ns->Detach(*this, true);
}

// --- System --------------------------------------------------------------------------------

NavigationSystem::NavigationSystem(World& w) : world_(w) { w.AddSystem(this); }
NavigationSystem::~NavigationSystem() {
    // The crowd was made from *mesh_, so it is destroyed before the mesh.
    crowd_.reset();
    mesh_.reset();
    world_.RemoveSystem(this);
}

// Replaces the whole mesh rather than updating it. The old crowd goes even when the new build
// fails; the agents then stay listed without a slot and join at the next build that succeeds.
bool NavigationSystem::Build(NavMeshSurface& surface) {
    NavBuildInput in;
    in.agentRadius = surface.agentRadius;
    in.agentHeight = surface.agentHeight;
    in.cellSize = surface.cellSize;
    for (Collider* c : surface.gameObject().GetComponentsInChildren<Collider>()) {
        if (c->isTrigger || !c->enabled() || IsCharacterOrDynamic(*c)) continue;
        auto* box = dynamic_cast<BoxCollider*>(c);
        if (!box) continue;
        NavBox b = BoxOf(*box);
        if (c->gameObject().CompareTag("Ground")) {
            // The top face of the floor box is walkable.
            float top = b.center.y + b.halfExtents.y;
            Quat r = Quat::Euler(0, b.rotationY, 0);
            Vec3 h = b.halfExtents;
            Vec3 corners[4] = {{-h.x, 0, -h.z}, {h.x, 0, -h.z}, {h.x, 0, h.z}, {-h.x, 0, h.z}};
            int base = static_cast<int>(in.floorVertices.size());
            for (Vec3 k : corners) {
                Vec3 p = r * k;
                in.floorVertices.push_back({b.center.x + p.x, top, b.center.z + p.z});
            }
            // Two triangles wound so that their cross products point up (+Y). The offset base
            // selects this box's own corners: for the second floor box it is 4, giving 4, 6, 5 and
            // 4, 7, 6.
            for (int i : {0, 2, 1, 0, 3, 2}) in.floorIndices.push_back(base + i);
        } else {
            in.obstacles.push_back(b);
        }
    }
    lastInput_ = in;
    auto mesh = std::make_unique<NavMesh>();
    NavBuildResult res = mesh->Build(in);
    crowd_.reset();
    // Ids from the old crowd mean nothing in the next one and could match another agent's slot
    // there.
    for (auto& e : agents_)
        if (NavMeshAgent* a = e.agent.Get()) a->agentIndex = a->agentGeneration = 0;
    if (!res.Ok()) {
        log::WarningOnce("navbuild:" + surface.gameObject().Path(),
                         "No navigation mesh for " + surface.gameObject().Path() + ": " + res.message);
        mesh_.reset();
        return false;
    }
    mesh_ = std::move(mesh);
    surface_ = Ref<NavMeshSurface>(&surface);
    CrowdSettings cs;
    crowd_ = std::make_unique<NavCrowd>(*mesh_, cs);
    // Agents that were waiting for a mesh join now.
    std::vector<Entry> waiting = std::move(agents_);
    // Attach appends to agents_, so the old list is moved out and walked separately; growing the
    // vector being iterated would invalidate the loop. Disabled agents are dropped here and listed
    // again by their OnEnable.
    agents_.clear();
    for (auto& e : waiting)
        if (NavMeshAgent* a = e.agent.Get(); a && a->enabled() && a->gameObject().activeInHierarchy()) Attach(*a);
    return true;
}

void NavigationSystem::Clear(NavMeshSurface& surface) {
    // Only the surface that produced the current mesh may remove it; disabling another one leaves
    // it alone. The agents stay listed for the next build.
    if (surface_.Get() != &surface) return;
    for (auto& e : agents_)
        if (NavMeshAgent* a = e.agent.Get()) a->agentIndex = a->agentGeneration = 0;
    crowd_.reset();
    mesh_.reset();
    surface_.Reset();
}

void NavigationSystem::Attach(NavMeshAgent& a) {
    bool known = false;
    for (auto& e : agents_)
        if (e.agent.Get() == &a) known = true;
    if (!known) agents_.push_back({Ref<NavMeshAgent>(&a), a.transform().position()});
    // Being listed is enough for now: Build attaches the agent once a crowd exists.
    if (!crowd_) return;
    AgentId id = IdOf(a);
    if (crowd_->IsValid(id)) {
        crowd_->SetEnabled(id, true);
        // The object may have been moved while it was disabled, so the kept slot is brought to
        // where it stands now.
        crowd_->Warp(id, a.transform().position());
    } else {
        AgentDef def;
        def.position = a.transform().position();
        def.radius = a.radius;
        def.height = a.height;
        def.speed = a.speed;
        def.acceleration = a.acceleration;
        def.angularSpeed = a.angularSpeed;
        def.stoppingDistance = a.stoppingDistance;
        def.rotationY = a.transform().eulerAngles().y;
        id = crowd_->AddAgent(def);
        if (id.IsNone()) {
            log::WarningOnce("navagent:" + a.gameObject().Path(),
                             "NavMeshAgent on " + a.gameObject().Path() + " is not on the navigation mesh");
            return;
        }
        a.agentIndex = id.index;
        a.agentGeneration = id.generation;
    }
    for (auto& e : agents_)
        if (e.agent.Get() == &a) e.lastPos = crowd_->GetPosition(id);
    // Sends the stored target again, which covers one set before the mesh existed and one lost
    // with an earlier crowd.
    if (a.hasDestination) a.SetDestination(a.destination());
}

void NavigationSystem::Detach(NavMeshAgent& a, bool remove) {
    if (crowd_ && crowd_->IsValid(IdOf(a))) {
        if (remove) {
            crowd_->RemoveAgent(IdOf(a));
            a.agentIndex = a.agentGeneration = 0;
        } else {
            crowd_->SetEnabled(IdOf(a), false);
        }
    }
    if (remove) std::erase_if(agents_, [&](const Entry& e) { return e.agent.RawPtr() == &a; });
}

// There is one pending place, so a later request in the same frame replaces an earlier one.
void NavigationSystem::RequestBuild(NavMeshSurface& s) { pending_ = Ref<NavMeshSurface>(&s); }

// The order matters: a queued build first, then the game's changes into the crowd, then the
// crowd's step, then the results back out. Writing back before checking for direct moves would
// overwrite a teleport made by the game.
void NavigationSystem::OnFrame(World&, float dt) {
    if (NavMeshSurface* s = pending_.Get()) {
        pending_.Reset();
        if (s->isActiveAndEnabled()) s->Build();
    }
    if (!crowd_) return;
    // Settings and direct moves from the game reach the crowd first.
    for (auto& e : agents_) {
        NavMeshAgent* a = e.agent.Get();
        if (!a || !a->enabled() || !a->gameObject().activeInHierarchy()) continue;
        AgentId id = IdOf(*a);
        if (!crowd_->IsValid(id)) continue;
        if (crowd_->GetSpeed(id) != a->speed) crowd_->SetSpeed(id, a->speed);
        if (crowd_->IsStopped(id) != a->isStopped) crowd_->SetStopped(id, a->isStopped);
        Vec3 p = a->transform().position();
        // A transform that is no longer where the last frame left it was moved by something else,
        // so the crowd follows. The 0.0001 tolerance ignores rounding.
        if (Distance(p, e.lastPos) > 1e-4f) crowd_->Warp(id, p);
        if (a->destinationDirty && a->hasDestination) a->SetDestination(a->destination());
    }
    crowd_->Update(dt);
    for (auto& e : agents_) {
        NavMeshAgent* a = e.agent.Get();
        if (!a || !a->enabled() || !a->gameObject().activeInHierarchy()) continue;
        AgentId id = IdOf(*a);
        if (!crowd_->IsValid(id)) continue;
        Vec3 p = crowd_->GetPosition(id);
        a->transform().SetPosition(p);
        // Read back instead of storing p, because a conversion through a parent can round the
        // value; the next comparison then sees exactly what was left here.
        e.lastPos = a->transform().position();
        // The squared limit means a speed above 0.01, so an agent that has all but stopped keeps
        // its facing.
        if (a->updateRotation && crowd_->GetVelocity(id).LengthSq() > 1e-4f)
            a->transform().SetRotation(Quat::Euler(0, crowd_->GetRotationY(id), 0));
    }
    // Entries of destroyed agents are removed after both loops, which skip them by their null Get.
    std::erase_if(agents_, [](const Entry& e) { return !e.agent; });
}

// Registers settings only; crowd ids and the current destination are run-time state and are left
// out.
void RegisterNavigationComponents() {
    auto& r = Registry::Get();
    r.Type<NavMeshSurface>("NavMeshSurface")
        .Field("agentRadius", &NavMeshSurface::agentRadius)
        .Field("agentHeight", &NavMeshSurface::agentHeight)
        .Field("cellSize", &NavMeshSurface::cellSize);
    r.Type<NavMeshAgent>("NavMeshAgent")
        .Field("speed", &NavMeshAgent::speed)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        .Field("autoBraking", &NavMeshAgent::autoBraking);
}

}  // namespace engine
