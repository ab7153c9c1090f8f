// World: the running game. It owns the scene objects, calls the components' lifecycle hooks in
// the engine's order, keeps the clock, the scheduler (sequence routines and timed calls, see
// scheduler.h) and the tweens, and loads scenes by build index. One frame:
//
//   first-frame hooks of new components
//   physics steps (0.02 s each, as many as game time allows): FixedUpdate, then the systems'
//       fixed step (physics simulation and its contacts), then their end-of-step hook
//   first-frame hooks again (objects made during physics)
//   Update, systems' frame step, routines whose waits ended, timed calls, tweens
//   LateUpdate, systems' late step (camera, drawing)
//   end of frame: destroyed objects go, a requested scene load happens
//
// Engine pieces (physics, navigation, audio, drawing) plug in as WorldSystems.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"
#include "platform/core/scheduler.h"
#include "platform/core/time.h"
#include "platform/core/tween.h"
#include "platform/core/value.h"
#include "platform/core/world_system.h"

namespace engine {

struct WorldConfig {
    std::string contentDir = "content";
    std::string dataDir;
    // Scene files by build index, relative to the content dir.
    std::vector<std::string> scenes = {"scenes/game.json"};
    uint64_t seed = 1;
};

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that static accessors (singletons, scene lookups) use: the last one created
    // and still alive.
    static World* Current();

    const WorldConfig& config() const { return config_; }
    // The scene files by build index (content-relative or absolute).
    void SetScenes(std::vector<std::string> scenes) { config_.scenes = std::move(scenes); }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return SharedRandom(); }
    Registry& registry() { return Registry::Get(); }
    ResourceStore& resources() { return resources_; }
    TweenSystem& tweens() { return tweens_; }

    // --- Objects -------------------------------------------------------------------------
    // A new active root object (its components' creation hooks run as they are added).
    GameObject* CreateObject(std::string name = "GameObject", Transform* parent = nullptr);
    // Marks the object (with its children) or the component for destruction at the end of the frame.
    void Destroy(GameObject* go);
    void Destroy(Component* c);
    // Destroys at once (scene unloads, tests).
    void DestroyImmediate(GameObject* go);
    // Hides the object after a delay (a timed call bound to it).
    void DestroyAfter(GameObject* go, float seconds);
    // Keeps the object's root across scene loads.
    void DontDestroyOnLoad(GameObject* go);
    // A copy of an object made from content (or of a template's prototype), active, placed
    // under `parent`; null (with an error logged) for objects built in code.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
    // A copy of the stored template of that name (content/templates/<name>.json).
    GameObject* InstantiateTemplate(const std::string& name, Transform* parent = nullptr);

    const std::vector<GameObject*>& Roots() const { return roots_; }
    // Finds an active object by name or path from the roots ("/Level1/Guard" or "Guard").
    GameObject* Find(std::string_view nameOrPath) const;
    // Scene lookup: the first component of type T whose object is active in the hierarchy.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* go : objects_)
            if (go && !go->prototype_ && (includeInactive || go->activeInHierarchy()))
                if (T* t = go->GetComponent<T>()) return t;
        return nullptr;
    }
    // Every component of type T on objects active in the hierarchy (or all), in creation order.
    // The answer is kept until the scene changes (an object or component comes or goes, or an
    // activation flips), so systems may ask every frame.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        auto& entry = lookupCache_[{std::type_index(typeid(T)), includeInactive}];
        if (entry.version != structureVersion_ || !entry.valid) {
            entry.items.clear();
            for (GameObject* go : objects_)
                if (go && !go->prototype_ && (includeInactive || go->activeInHierarchy()))
                    for (T* t : go->GetComponents<T>()) entry.items.push_back(t);
            entry.version = structureVersion_;
            entry.valid = true;
        }
        std::vector<T*> out;
        out.reserve(entry.items.size());
        for (void* p : entry.items) out.push_back(static_cast<T*>(p));
        return out;
    }
    // Bumped whenever objects or components come or go or an activation changes.
    uint64_t structureVersion() const { return structureVersion_; }
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    size_t ObjectCount() const;

    // --- Messages ------------------------------------------------------------------------
    // Calls the named operation on every component of the object that has it. An operation no
    // component has is logged once per name.
    int SendMessage(GameObject& go, std::string_view op, const Value& arg = {});

    // --- Timed calls ---------------------------------------------------------------------
    // Calls `fn` once after `seconds` of game time (real time with `realtime`). With an owner the
    // call is dropped if the owner is destroyed first; calls die with the scene unless the
    // owner survives the load.
    TimedCallId CallLater(float seconds, std::function<void()> fn, Object* owner = nullptr, bool realtime = false) {
        return scheduler_.CallLater(seconds, std::move(fn), owner, realtime);
    }
    // Calls the named operation of a component after `seconds` (Invoke).
    TimedCallId Invoke(Component& c, std::string op, float seconds, Value arg = {});
    void CancelCall(TimedCallId id) { scheduler_.CancelCall(id); }
    void CancelCalls(Object* owner) { scheduler_.CancelCalls(owner); }
    int PendingCalls() const { return scheduler_.PendingCalls(); }

    // --- Routines ------------------------------------------------------------------------
    RoutineId StartRoutine(Component& host, Routine routine) {
        return scheduler_.StartRoutine(host, std::move(routine));
    }
    void StopRoutine(RoutineId id) { scheduler_.StopRoutine(id); }
    void StopRoutines(Component& host) { scheduler_.StopRoutines(host); }
    int RunningRoutines() const { return scheduler_.RunningRoutines(); }
    int RoutinesOf(const Component& host) const { return scheduler_.RoutinesOf(host); }

    // --- Frames and scenes ---------------------------------------------------------------
    // Runs one frame of `frameSeconds` (game time = frameSeconds * timeScale, capped); the real
    // time that passed is `realSeconds` (defaults to the same).
    void Step(float frameSeconds, float realSeconds = -1);
    // Loads the scene of that build index at the end of the frame.
    void LoadScene(int buildIndex);
    // Loads at once; false with the errors logged if the file is missing or malformed.
    bool LoadSceneNow(int buildIndex);
    // Loads a scene file (relative to the content dir, or absolute) in place of the current one.
    bool LoadSceneFile(const std::string& path);
    int ActiveSceneIndex() const { return activeScene_; }
    int SceneLoadCount() const { return sceneLoads_; }
    const std::vector<std::string>& LastLoadErrors() const { return lastErrors_; }
    // Application quit: every component that was created hears OnApplicationQuit (whether its
    // first frame has run or not, enabled or not), then the systems OnQuit.
    void Quit();
    bool IsQuitting() const { return quitting_; }
    std::function<void()> onQuitRequested;  // the runner closes the window
    void RequestQuit() {
        quitRequested_ = true;
        if (onQuitRequested) onQuitRequested();
    }
    bool QuitRequested() const { return quitRequested_; }

    void AddSystem(WorldSystem* s) { systems_.push_back(s); }
    // Per-world engine services (the physics system, the navigation system, ...), made on first
    // use and destroyed with the world, in reverse order of creation.
    template <class T>
    T& Service() {
        for (auto& [type, ptr] : services_)
            if (type == std::type_index(typeid(T))) return *static_cast<T*>(ptr.get());
        auto made = std::make_shared<T>(*this);
        T& ref = *made;
        services_.emplace_back(std::type_index(typeid(T)), std::move(made));
        return ref;
    }
    template <class T>
    T* FindService() const {
        for (auto& [type, ptr] : services_)
            if (type == std::type_index(typeid(T))) return static_cast<T*>(ptr.get());
        return nullptr;
    }
    void RemoveSystem(WorldSystem* s);

    // The stored template of that name, built once as a prototype (never active); null with
    // the reason in `error`.
    GameObject* TemplatePrototype(const std::string& name, std::string& error);
    // True while the world is being torn down (systems skip work for objects going away).
    bool InDestroy() const { return inTeardown_; }

private:
    // --- Used by GameObject, Transform and Component ------------------------------------
    friend class Component;
    friend class GameObject;
    friend class Transform;
    void OnObjectCreated(GameObject* go);
    void OnComponentAdded(Component* c);
    void RefreshActive(GameObject* go);
    void ComponentEnabledChanged(Component* c);
    void AddRoot(GameObject* go);
    void RemoveRoot(GameObject* go);

    // --- Used by the scene loader (SceneBuild, in scene_loader.cpp) ---------------------
    friend class SceneBuild;
    // An object whose hooks wait until FinishBuild + ActivateTree.
    GameObject* CreateForBuild(std::string name, Transform* parent, bool prototype);
    // Computes the active flags of a built tree (no hooks run).
    void FinishBuild(GameObject* root);
    // While one lives, activation changes only set flags (FinishBuild computes them at the end).
    struct BuildScope {
        World& w;
        explicit BuildScope(World& world) : w(world) { ++w.buildDepth_; }
        ~BuildScope() { --w.buildDepth_; }
    };
    // Runs creation and enable hooks for a freshly built, active tree (after loading).
    void ActivateTree(GameObject* go);

    void SetActiveInHierarchy(GameObject* go, bool parentActive);
    void RunStarts();
    void FlushDestroyed();
    void DestroyNow(GameObject* go);
    void TeardownComponent(Component* c);
    void DestroyScene();
    GameObject* Instantiate(const GameObject& original, const Vec3* position, const Quat* rotation, Transform* parent);
    static void MarkPending(GameObject* go);

    WorldConfig config_;
    Time time_;
    ResourceStore resources_;
    TweenSystem tweens_;
    Scheduler scheduler_;
    std::vector<GameObject*> objects_;  // creation order; null once destroyed (compacted each frame)
    std::vector<GameObject*> roots_;
    std::vector<GameObject*> prototypes_;
    std::map<std::string, GameObject*> templates_;
    std::vector<std::string> loadingTemplates_;
    std::unordered_map<GameObject*, std::unique_ptr<GameObject>> owned_;  // every object, by address
    std::vector<Component*> starts_;
    std::vector<Component*> components_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> destroyComponents_;
    std::vector<WorldSystem*> systems_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> services_;
    struct Lookup {
        uint64_t version = 0;
        bool valid = false;
        std::vector<void*> items;
    };
    struct LookupKey {
        std::type_index type;
        bool inactive;
        bool operator<(const LookupKey& o) const { return type < o.type || (type == o.type && inactive < o.inactive); }
    };
    mutable std::map<LookupKey, Lookup> lookupCache_;
    uint64_t structureVersion_ = 1;
    std::vector<Component*> ticking_;
    size_t deadObjects_ = 0, deadComponents_ = 0, deadTicking_ = 0;
    std::vector<std::string> lastErrors_;
    double fixedAccumulator_ = 0;
    int buildDepth_ = 0;
    int pendingScene_ = -1;
    int activeScene_ = -1;
    int sceneLoads_ = 0;
    bool quitting_ = false;
    bool quitRequested_ = false;
    bool inTeardown_ = false;
    World* previous_ = nullptr;
};

// The world a component belongs to, for free functions in game code.
inline World& CurrentWorld() { return *World::Current(); }

}  // namespace engine
