// WorldSystem: an engine piece plugged into the World's frame (physics, navigation, audio,
// drawing, UI layout). The world calls these steps in its frame order (see world.h).
#pragma once

namespace engine {

class World;

class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnFixedStep(World&, float /*dt*/) {}
    // After every system's OnFixedStep of one physics step: the poses that step settled on.
    virtual void OnFixedStepDone(World&) {}
    virtual void OnFrame(World&, float /*dt*/) {}
    virtual void OnLateFrame(World&, float /*dt*/) {}
    // Before a scene's objects are destroyed for a scene load, and after the new one is loaded.
    virtual void OnSceneUnloading(World&) {}
    virtual void OnSceneLoaded(World&) {}
    virtual void OnQuit(World&) {}
};

}  // namespace engine
