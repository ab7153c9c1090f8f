// The world's navigation: the mesh of the active level and the crowd of agents walking it.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/navigation/navigation.h"
#include "platform/scene/navigation_components.h"

namespace engine {

class NavigationSystem : public WorldSystem {
public:
    explicit NavigationSystem(World& w);
    ~NavigationSystem() override;
    static NavigationSystem& Of(World& w) { return w.Service<NavigationSystem>(); }

    // Builds the mesh from a surface's level; agents are placed on the new mesh.
    bool Build(NavMeshSurface& surface);
    void Clear(NavMeshSurface& surface);
    void RequestBuild(NavMeshSurface& surface);
    NavMesh* mesh() { return mesh_ && mesh_->IsBuilt() ? mesh_.get() : nullptr; }
    NavCrowd* crowd() { return crowd_.get(); }
    void Attach(NavMeshAgent& a);
    void Detach(NavMeshAgent& a, bool remove);
    AgentId IdOf(const NavMeshAgent& a) const { return {a.agentIndex, a.agentGeneration}; }
    void OnFrame(World&, float dt) override;
    const NavBuildInput& lastInput() const { return lastInput_; }

private:
    struct Entry {
        Ref<NavMeshAgent> agent;
        Vec3 lastPos{};
    };
    World& world_;
    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<NavCrowd> crowd_;
    Ref<NavMeshSurface> surface_;
    Ref<NavMeshSurface> pending_;
    std::vector<Entry> agents_;
    NavBuildInput lastInput_;
};

}  // namespace engine
