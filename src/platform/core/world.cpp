/*
 * Owns the objects of a running scene and drives their life cycle: creation, activation hooks,
 * per-frame updates, destruction and scene changes. Content is built in two phases, first the tree
 * with flags only, then the hooks delivered over the finished tree. Destruction is normally
 * deferred: objects are marked at once, and the frame's final flush runs their hooks and frees
 * them. Lists walked during a frame get null entries instead of shrinking, so index loops survive
 * hooks that create or destroy things. The activation paths share per-component flags, so that
 * Awake and Start run once and OnEnable and OnDisable alternate.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <unordered_map>

#include "platform/base/log.h"
#include "platform/core/scene_loader.h"

namespace engine {

namespace {
// Worlds nest: a new one takes this place and remembers the one before it, which its destructor
// puts back.
World* g_current = nullptr;
}

// The parameter is moved into config_, so the body must read the member. The two random generators
// get different seeds, because XOR with a nonzero constant always changes the value; draws for
// effects therefore do not shift the shared sequence, and one configured seed fixes both.
World::World(WorldConfig config) : config_(std::move(config)), scheduler_(time_) {
    previous_ = g_current;
    g_current = this;
    resources_.SetContentDir(config_.contentDir);
    SharedRandom().Seed(config_.seed);
    EffectsRandom().Seed(config_.seed ^ 0x9E3779B97F4A7C15ULL);
}

// Timed calls and tweens go first, so none is left to act on objects while the trees are taken
// down. Systems and services are dropped only after the objects, whose OnDisable and OnDestroy
// hooks may still use them.
World::~World() {
    inTeardown_ = true;
    scheduler_.Clear();
    tweens_.StopAll();
    // Destroy every object: roots first, then prototypes.
    std::vector<GameObject*> roots = roots_;
    // Walks a copy, because DestroyNow removes each root from roots_.
    for (GameObject* go : roots) DestroyNow(go);
    std::vector<GameObject*> protos = prototypes_;
    for (GameObject* go : protos) DestroyNow(go);
    systems_.clear();
    while (!services_.empty()) services_.pop_back();
    // A world that is no longer the current one leaves the newer world in place.
    if (g_current == this) g_current = previous_;
}

World* World::Current() { return g_current; }

// --- Objects -------------------------------------------------------------------------------

GameObject* World::CreateObject(std::string name, Transform* parent) {
    // The raw pointer is taken before ownership moves into owned_, which is keyed by that pointer
    // and also answers later whether an object still exists.
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* go = owned.get();
    owned_[go] = std::move(owned);
    OnObjectCreated(go);
    if (parent) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
        // Anything created below a prototype becomes part of it, and so stays inactive.
        go->prototype_ = parent->gameObject().prototype_;
    } else {
        AddRoot(go);
    }
    // The flag is written directly, without a hook pass: OnComponentAdded skips the transform, and
    // it delivers hooks to components registered once the object is active.
    go->activeInHierarchy_ = go->activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_) && !go->prototype_;
    return go;
}

// Creation for content builds. The object stays inactive, so OnComponentAdded registers its
// components but returns before any hook; FinishBuild then computes the flags and ActivateTree
// delivers the hooks. A parentless prototype is kept out of roots_, so unloading a scene does not
// destroy it.
GameObject* World::CreateForBuild(std::string name, Transform* parent, bool prototype) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* go = owned.get();
    owned_[go] = std::move(owned);
    go->prototype_ = prototype || (parent && parent->gameObject().prototype_);
    go->activeInHierarchy_ = false;  // no hooks while building
    OnObjectCreated(go);
    if (parent) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
    } else if (!go->prototype_) {
        AddRoot(go);
    }
    return go;
}

// Computes the active flags of a finished tree with an explicit stack and runs no hooks. Each
// entry carries its parent's result: under an inactive parent a child gets false even if its own
// activeSelf_ is true.
void World::FinishBuild(GameObject* root) {
    Transform* p = root->transform_->parent_;
    bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
    std::vector<std::pair<GameObject*, bool>> stack{{root, parentActive}};
    while (!stack.empty()) {
        auto [go, pa] = stack.back();
        stack.pop_back();
        go->activeInHierarchy_ = pa && go->activeSelf_ && !go->prototype_;
        for (Transform* ch : go->transform_->children_) stack.push_back({&ch->gameObject(), go->activeInHierarchy_});
    }
}

void World::OnObjectCreated(GameObject* go) {
    // The slot is the object's index in objects_, which lets destruction clear the entry without a
    // search. Compaction must rewrite it.
    go->slot_ = objects_.size();
    objects_.push_back(go);
    OnComponentAdded(go->transform_);
}

// Registers a component and, if its object is already active, brings it to life at once: Awake,
// OnEnable, OnActiveChanged, then a queued Start. On an inactive object only the registration
// happens, and a later activation walk delivers the hooks.
void World::OnComponentAdded(Component* c) {
    ++structureVersion_;
    c->slot_ = components_.size();
    components_.push_back(c);
    if (c->ticks_) {
        c->tickSlot_ = ticking_.size();
        ticking_.push_back(c);
    }
    GameObject& go = *c->gameObject_;
    if (go.prototype_ || !go.activeInHierarchy_ || c == go.transform_) return;
    if (!c->awakeCalled_) {
        // Set before the call, so that a hook which toggles activity from inside Awake cannot
        // cause a second Awake. The enable flag works the same way.
        c->awakeCalled_ = true;
        c->Awake();
    }
    // Checked again, because Awake may have disabled the component, deactivated its object or
    // destroyed it.
    if (c->enabled_ && !c->enableCalled_ && go.activeInHierarchy_ && c->IsAlive()) {
        c->enableCalled_ = true;
        c->OnEnable();
    }
    c->OnActiveChanged(go.activeInHierarchy_);
    // A disabled component is queued too; RunStarts leaves it waiting in the list until it is
    // enabled.
    if (!c->startQueued_ && !c->startCalled_) {
        c->startQueued_ = true;
        starts_.push_back(c);
    }
}

void World::AddRoot(GameObject* go) {
    if (std::find(roots_.begin(), roots_.end(), go) == roots_.end()) roots_.push_back(go);
}
void World::RemoveRoot(GameObject* go) { roots_.erase(std::remove(roots_.begin(), roots_.end(), go), roots_.end()); }

void World::RefreshActive(GameObject* go) {
    if (buildDepth_ > 0) return;  // flags are computed once the build is complete
    Transform* p = go->transform_->parent_;
    // A root counts as having an active parent, so only its own flag decides.
    bool parentActive = p ? p->gameObject().activeInHierarchy_ : true;
    SetActiveInHierarchy(go, parentActive);
}

// Applies a change of activity to an object and then its children, running the hooks. It stops
// where the result does not change: if a parent turns active but a child's own flag is off, the
// child stays false and nothing below it is visited.
void World::SetActiveInHierarchy(GameObject* go, bool parentActive) {
    bool now = parentActive && go->activeSelf_ && !go->prototype_;
    if (now == go->activeInHierarchy_) return;
    ++structureVersion_;
    // Written before the hooks, so they see the new state and a nested call can detect that it
    // changes something.
    go->activeInHierarchy_ = now;
    // Components can be added by the hooks, so walk by index.
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        // A component waiting for destruction gets no hooks here; if it was enabled,
        // TeardownComponent still delivers its OnDisable.
        if (c->IsDestroyPending()) continue;
        if (now) {
            if (c != go->transform_ && !c->awakeCalled_) {
                c->awakeCalled_ = true;
                c->Awake();
            }
            if (c != go->transform_ && c->enabled_ && !c->enableCalled_ && go->activeInHierarchy_) {
                c->enableCalled_ = true;
                c->OnEnable();
            }
            c->OnActiveChanged(true);
            if (!c->startQueued_ && !c->startCalled_ && c != go->transform_) {
                c->startQueued_ = true;
                starts_.push_back(c);
            }
        } else {
            if (c->enableCalled_) {
                c->enableCalled_ = false;
                c->OnDisable();
            }
            // Deactivation ends the component's routines, and the activation branch above does not
            // restart them.
            StopRoutines(*c);
            c->OnActiveChanged(false);
        }
        if (go->activeInHierarchy_ != now) return;  // a hook flipped it again; that call finished the job
    }
    auto children = go->transform_->children_;
    // Walks a copy, since a child's hooks may change the parent's list, and passes the current
    // flag on as the children's parent state.
    for (Transform* ch : children) SetActiveInHierarchy(&ch->gameObject(), go->activeInHierarchy_);
}

// Needed besides SetActiveInHierarchy, which would return at once here because the flags already
// hold their final values.
void World::ActivateTree(GameObject* go) {
    // Objects are built with their flags only; deliver the hooks now, parents first.
    if (!go->activeInHierarchy_) return;
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c == go->transform_ || c->IsDestroyPending()) continue;
        if (!c->awakeCalled_) {
            c->awakeCalled_ = true;
            c->Awake();
        }
        // Awake may have deactivated the object. The remaining components then keep their flags
        // clear and get their hooks when it is next activated.
        if (!go->activeInHierarchy_) return;
        if (c->enabled_ && !c->enableCalled_) {
            c->enableCalled_ = true;
            c->OnEnable();
        }
        c->OnActiveChanged(true);
        if (!c->startQueued_ && !c->startCalled_) {
            c->startQueued_ = true;
            starts_.push_back(c);
        }
    }
    auto children = go->transform_->children_;
    for (Transform* ch : children)
        if (ch->gameObject().activeInHierarchy_) ActivateTree(&ch->gameObject());
}

// Reacts to a change of enabled_. On an inactive object or before Awake it does nothing, since the
// activation walks read enabled_ themselves. Comparing with enableCalled_ keeps the hooks paired:
// setting the same value twice runs nothing the second time.
void World::ComponentEnabledChanged(Component* c) {
    GameObject& go = *c->gameObject_;
    if (!go.activeInHierarchy_ || !c->awakeCalled_ || c->IsDestroyPending()) return;
    if (c->enabled_ && !c->enableCalled_) {
        c->enableCalled_ = true;
        c->OnEnable();
        if (!c->startQueued_ && !c->startCalled_) {
            c->startQueued_ = true;
            starts_.push_back(c);
        }
    } else if (!c->enabled_ && c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
    }
}

// Marks the whole tree, components included, so that update loops skip it at once although its
// memory stays until the flush.
void World::MarkPending(GameObject* go) {
    go->destroyPending_ = true;
    for (auto& c : go->components()) static_cast<Object*>(c.get())->destroyPending_ = true;
    for (Transform* ch : go->transform().children()) MarkPending(&ch->gameObject());
}

// Deferred destruction: the mark takes effect now, the hooks and the release come in
// FlushDestroyed. Only the top of a tree is queued; a later request for one of its children
// returns early, as the child is already marked.
void World::Destroy(GameObject* go) {
    if (!go || go->destroyPending_) return;
    MarkPending(go);
    destroyQueue_.push_back(go);
}

void World::Destroy(Component* c) {
    if (!c || c->destroyPending_) return;
    // Other code here reads transform_ without a check, so an object must keep its transform for
    // life.
    if (c == c->gameObject_->transform_) {
        log::Warning("Cannot destroy the transform of " + c->gameObject_->Path() + "; destroy the object instead");
        return;
    }
    c->destroyPending_ = true;
    destroyComponents_.push_back(c);
}

// Runs the hooks and frees the tree within this call, so pointers to the object or its components
// are invalid afterwards.
void World::DestroyImmediate(GameObject* go) {
    if (!go) return;
    DestroyNow(go);
}

void World::DestroyAfter(GameObject* go, float seconds) {
    if (!go) return;
    // The call holds a Ref and tests it when it fires, since the object may be gone by then.
    // Passing the object as owner also lets DestroyNow cancel the call.
    Ref<GameObject> ref(go);
    CallLater(
        seconds,
        [this, ref] {
            if (ref) Destroy(ref.Get());
        },
        go);
}

void World::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    Transform* root = go->transform_->root();
    // The mark goes on the root, because DestroyScene looks only at roots. The whole tree
    // therefore survives, including siblings of the object passed in.
    root->gameObject().dontDestroyOnLoad_ = true;
}

// Ends a component's life without freeing it. OnDisable comes before OnDestroy, and a component
// that was never awakened gets neither. Routines and timed calls are stopped after the hooks,
// which also catches those the hooks started.
void World::TeardownComponent(Component* c) {
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        c->OnDisable();
    }
    if (c->awakeCalled_) c->OnDestroy();
    StopRoutines(*c);
    CancelCalls(c);
    ++structureVersion_;
    // The entry is nulled rather than erased, so loops running over the list keep their indices.
    // The dead count tells FlushDestroyed when to compact.
    if (c->slot_ < components_.size() && components_[c->slot_] == c) {
        components_[c->slot_] = nullptr;
        ++deadComponents_;
    }
    if (c->tickSlot_ < ticking_.size() && ticking_[c->tickSlot_] == c) {
        ticking_[c->tickSlot_] = nullptr;
        ++deadTicking_;
    }
    auto it = std::find(starts_.begin(), starts_.end(), c);
    // RunStarts skips null entries, so a destroyed component is not started.
    if (it != starts_.end()) *it = nullptr;
}

// Destroys a tree at once, children before parents. The lookup by pointer in owned_ makes a
// repeated call harmless, for instance when a queued child has already gone with its parent.
void World::DestroyNow(GameObject* go) {
    auto oit = owned_.find(go);
    if (oit == owned_.end()) return;  // already gone
    MarkPending(go);
    // Children first, so a parent's OnDestroy still sees a consistent tree above it.
    auto children = go->transform_->children_;
    for (Transform* ch : children) DestroyNow(&ch->gameObject());
    for (size_t i = go->components_.size(); i-- > 0;) TeardownComponent(go->components_[i].get());
    tweens_.Stop(*go);
    CancelCalls(go);
    if (Transform* p = go->transform_->parent_) {
        auto& ch = p->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), go->transform_), ch.end());
    } else {
        RemoveRoot(go);
    }
    prototypes_.erase(std::remove(prototypes_.begin(), prototypes_.end(), go), prototypes_.end());
    // Forgets any template built as this object, so that TemplatePrototype builds it afresh
    // instead of returning a freed pointer.
    for (auto it = templates_.begin(); it != templates_.end();)
        it = it->second == go ? templates_.erase(it) : std::next(it);
    ++structureVersion_;
    if (go->slot_ < objects_.size() && objects_[go->slot_] == go) {
        objects_[go->slot_] = nullptr;
        ++deadObjects_;
    }
    // Looked up again, because the hooks above may have added or removed entries in owned_ and
    // made the first iterator invalid.
    oit = owned_.find(go);
    if (oit != owned_.end()) owned_.erase(oit);  // destroys the object and its components
}

void World::FlushDestroyed() {
    // Repeats until both queues are empty, since OnDestroy hooks can request more destruction.
    // Each list is moved out first, so such requests go into a fresh list and not the one being
    // walked.
    while (!destroyComponents_.empty() || !destroyQueue_.empty()) {
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (Component* c : comps) {
            // The object may already be gone with its whole tree.
            if (!owned_.count(c->gameObject_)) continue;
            TeardownComponent(c);
            auto& list = c->gameObject_->components_;
            list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
        }
        auto gos = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (GameObject* go : gos) DestroyNow(go);
    }
    // Compact the object and component lists once half of them are gone.
    auto compact = [](auto& vec, size_t& dead) {
        // The constant 64 shifts the threshold: a list of 1000 is compacted from 468 dead entries
        // (936 + 64 = 1000), one of 100 from 18, and one of 64 or fewer at every flush.
        if (dead * 2 + 64 < vec.size()) return false;
        vec.erase(std::remove(vec.begin(), vec.end(), nullptr), vec.end());
        dead = 0;
        return true;
    };
    // Compaction moves entries, so each stored slot must be rewritten; otherwise TeardownComponent
    // and DestroyNow would no longer find their entries. No nulls remain at this point, so the
    // loops need no check.
    if (compact(objects_, deadObjects_))
        for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
    if (compact(components_, deadComponents_))
        for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
    if (compact(ticking_, deadTicking_))
        for (size_t i = 0; i < ticking_.size(); ++i) ticking_[i]->tickSlot_ = i;
    tweens_.Prune();
}

size_t World::ObjectCount() const {
    size_t n = 0;
    // Adds one for each entry that is neither null nor part of a prototype; inactive objects count
    // too.
    for (GameObject* go : objects_) n += go != nullptr && !go->prototype_;
    return n;
}

// A name containing a slash is resolved as a path, anything else is compared with object names.
// Among equal names the earliest created active object wins, as objects_ is filled in creation
// order and compaction preserves it.
GameObject* World::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        GameObject* go = ResolveObjectPath(const_cast<World&>(*this), std::string(nameOrPath), nullptr, nullptr);
        return go && go->activeInHierarchy() ? go : nullptr;
    }
    for (GameObject* go : objects_)
        if (go && !go->prototype_ && go->activeInHierarchy() && go->name == nameOrPath) return go;
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (GameObject* go : objects_)
        if (go && !go->prototype_ && go->activeInHierarchy() && go->tag == tag) out.push_back(go);
    return out;
}

GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    return Instantiate(original, nullptr, nullptr, parent);
}

GameObject* World::Instantiate(const GameObject& original, Vec3 position, Quat rotation, Transform* parent) {
    return Instantiate(original, &position, &rotation, parent);
}

// Builds a new tree from the content node the original was made from, not from its live state, so
// changes made to the original since then are not carried over. A null position or rotation keeps
// the value from the content.
GameObject* World::Instantiate(const GameObject& original, const Vec3* position, const Quat* rotation,
                               Transform* parent) {
    if (!original.source()) {
        log::Error("Cannot copy " + original.Path() + ": it was not made from content");
        return nullptr;
    }
    std::vector<std::string> errors;
    GameObject* go = BuildObject(*this, *original.source(), parent, false, errors);
    // Errors are logged even when the build returns an object, which is then still used.
    for (auto& e : errors) log::Error(e);
    if (!go) return nullptr;
    // Placed before its creation hooks run, so they see where it stands.
    if (position) go->transform().SetPosition(*position);
    if (rotation) go->transform().SetRotation(*rotation);
    ActivateTree(go);
    return go;
}

GameObject* World::InstantiateTemplate(const std::string& name, Transform* parent) {
    std::string err;
    GameObject* proto = TemplatePrototype(name, err);
    if (!proto) {
        log::Error(err);
        return nullptr;
    }
    return Instantiate(*proto, parent);
}

// Returns the prototype of a template, building it from its file on first use and caching it by
// name. On failure it returns null with the reason in error, and nothing is cached, so the next
// call tries again.
GameObject* World::TemplatePrototype(const std::string& name, std::string& error) {
    if (auto it = templates_.find(name); it != templates_.end() && it->second->IsAlive()) return it->second;
    // Holds the names being built at this moment. If building A needs B and B needs A, the second
    // request for A finds the name here and ends the recursion.
    if (std::find(loadingTemplates_.begin(), loadingTemplates_.end(), name) != loadingTemplates_.end()) {
        error = "template \"" + name + "\" contains itself";
        return nullptr;
    }
    std::string rel = "templates/" + name + ".json";
    nlohmann::json doc;
    if (!resources_.ReadJson(rel, doc, error)) return nullptr;
    // The document is shared because the source node points into it, and later copies are built
    // from that node.
    auto shared = std::make_shared<const nlohmann::json>(std::move(doc));
    SourceNode src{shared, shared.get(), resources_.Resolve(rel), ""};
    std::vector<std::string> errors;
    loadingTemplates_.push_back(name);
    // The true argument makes this a prototype, which keeps it inactive and out of roots_, counts
    // and searches.
    GameObject* go = BuildObject(*this, src, nullptr, true, errors);
    loadingTemplates_.pop_back();
    if (!go) {
        error.clear();
        for (auto& e : errors) error += (error.empty() ? "" : "\n") + e;
        return nullptr;
    }
    prototypes_.push_back(go);
    templates_[name] = go;
    return go;
}

// --- Timed calls and routines ----------------------------------------------------------

TimedCallId World::Invoke(Component& comp, std::string op, float seconds, Value arg) {
    // Calls an operation by name after a delay. The component is both held by Ref and given as
    // owner, so the call is dropped when TeardownComponent cancels it and does nothing if the
    // component is gone.
    Ref<Component> ref(&comp);
    return CallLater(
        seconds,
        [ref, op, arg] {
            if (Component* c = ref.Get())
                if (!Registry::Get().Call(*c, op, arg))
                    log::WarningOnce("invoke:" + op,
                                     "Trying to Invoke method " + c->TypeName() + "." + op + " couldn't be called.");
        },
        &comp);
}

// --- Messages ------------------------------------------------------------------------------

int World::SendMessage(GameObject& go, std::string_view op, const Value& arg) {
    int n = Registry::Get().SendMessage(go, op, arg);
    if (n == 0)
        log::WarningOnce("sendmessage:" + std::string(op),
                         "SendMessage " + std::string(op) + " has no receiver on " + go.Path());
    // The number of receivers; zero also logs a warning keyed by the operation name alone, not by
    // object.
    return n;
}

// --- Frames --------------------------------------------------------------------------------

void World::RunStarts() {
    // Starts may create objects whose starts run in the same pass, so walk by index.
    for (size_t i = 0; i < starts_.size(); ++i) {
        Component* c = starts_[i];
        if (!c) continue;
        // Drops entries that no longer need a start, such as a component destroyed while it
        // waited.
        if (c->IsDestroyPending() || c->startCalled_) {
            starts_[i] = nullptr;
            c->startQueued_ = false;
            continue;
        }
        if (!c->enabled_ || !c->gameObject_->activeInHierarchy_) continue;  // waits until enabled
        // The entry and flags are settled before Start runs, because Start may add to starts_ or
        // destroy the component itself.
        starts_[i] = nullptr;
        c->startQueued_ = false;
        c->startCalled_ = true;
        c->Start();
    }
    starts_.erase(std::remove(starts_.begin(), starts_.end(), nullptr), starts_.end());
}

// Calls f on each component that has started and is enabled, active and not marked for
// destruction. The count is fixed on entry, so components added during the pass wait for the next
// one. Each entry is read again by index, as the vector may grow and move.
template <class F>
static void ForEachLive(std::vector<Component*>& comps, F&& f) {
    size_t n = comps.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = comps[i];
        if (!c || !c->startCalled() || !c->enabled() || c->IsDestroyPending()) continue;
        if (!c->gameObject().activeInHierarchy()) continue;
        f(c);
    }
}

// Advances one frame: starts, fixed steps, Update, routines and timed calls, tweens, LateUpdate,
// then destruction and any scene change. A negative realSeconds means that real time equals the
// frame time.
void World::Step(float frameSeconds, float realSeconds) {
    if (realSeconds < 0) realSeconds = frameSeconds;
    time_.frameCount++;
    // Clamped at both ends before scaling. With a maximum of 0.1 and a time scale of 2, a frame of
    // 0.5 s gives 0.1 unscaled and 0.2 scaled; a time scale of 0 gives 0, yet Update still runs.
    float unscaled = std::min(std::max(frameSeconds, 0.f), time_.maximumDeltaTime);
    float dt = unscaled * std::max(time_.timeScale, 0.f);
    time_.unscaledDeltaTime = unscaled;
    time_.deltaTime = dt;
    time_.time += dt;
    time_.unscaledTime += unscaled;
    time_.realtimeSinceStartup += realSeconds;

    RunStarts();
    fixedAccumulator_ += dt;
    const double fixed = time_.fixedDeltaTime;
    // Runs as many fixed steps as the saved time covers. With a step of 0.02 and 0.05 saved, two
    // steps run and 0.01 carries over to the next frame. The small tolerance keeps rounding from
    // delaying a step that is due.
    while (fixedAccumulator_ + 1e-7 >= fixed) {
        fixedAccumulator_ -= fixed;
        time_.inFixedStep = true;
        // FixedUpdate reads the fixed step through deltaTime; the frame's value is put back after
        // each step.
        time_.deltaTime = time_.fixedDeltaTime;
        time_.fixedTime += fixed;
        ForEachLive(ticking_, [](Component* c) { c->FixedUpdate(); });
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFixedStep(*this, time_.fixedDeltaTime);
        // A second loop, so that every system has finished its step before the first is told that
        // the step is done.
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFixedStepDone(*this);
        time_.inFixedStep = false;
        time_.deltaTime = dt;
        // Objects created during this step are started before the next one, which would otherwise
        // skip them.
        RunStarts();
    }
    RunStarts();
    ForEachLive(ticking_, [](Component* c) { c->Update(); });
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnFrame(*this, dt);
    scheduler_.ResumeRoutines();
    scheduler_.RunTimedCalls();
    tweens_.Update(dt, unscaled);
    ForEachLive(ticking_, [](Component* c) { c->LateUpdate(); });
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnLateFrame(*this, dt);
    // Comes after LateUpdate and the late system pass, so objects passed to Destroy during the
    // frame stay in memory until then.
    FlushDestroyed();
    if (pendingScene_ >= 0) {
        int idx = pendingScene_;
        // Cleared before loading, so a scene requested by a hook during the load is kept and
        // handled at the end of the next frame.
        pendingScene_ = -1;
        LoadSceneNow(idx);
    }
}

void World::RemoveSystem(WorldSystem* s) {
    // Only unregisters the system; the object it points to is not deleted here.
    systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

// --- Scenes --------------------------------------------------------------------------------

void World::LoadScene(int buildIndex) { pendingScene_ = buildIndex; }

// Systems are told first, while the scene's objects still exist. Roots marked to survive are kept
// with their whole trees.
void World::DestroyScene() {
    for (WorldSystem* s : systems_) s->OnSceneUnloading(*this);
    std::vector<GameObject*> roots = roots_;
    for (GameObject* go : roots)
        if (!go->dontDestroyOnLoad_) DestroyNow(go);
    // Timed calls without an owner belong to the scene that made them.
    scheduler_.DropSceneCalls();
    tweens_.Prune();
    FlushDestroyed();
}

bool World::LoadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(config_.scenes.size())) {
        lastErrors_ = {"Scene with build index " + std::to_string(buildIndex) + " is not in the build (" +
                       std::to_string(config_.scenes.size()) + " scenes)"};
        log::Error(lastErrors_[0]);
        return false;
    }
    bool ok = LoadSceneFile(config_.scenes[static_cast<size_t>(buildIndex)]);
    // Changes only after a successful load, so hooks that run during the load still see the
    // previous index.
    if (ok) activeScene_ = buildIndex;
    return ok;
}

// Replaces the scene with the one in the file. The file is read before the old scene is destroyed,
// so an unreadable one leaves the current scene running.
bool World::LoadSceneFile(const std::string& path) {
    lastErrors_.clear();
    std::string err;
    auto shared = resources_.ReadJsonCached(path, err);
    if (!shared) {
        lastErrors_.push_back(err);
        log::Error(err);
        return false;
    }
    DestroyScene();
    std::vector<GameObject*> roots = BuildScene(*this, shared, resources_.Resolve(path), lastErrors_);
    // A single build error fails the load. The old scene is already gone by then, and the new
    // objects receive no hooks.
    if (!lastErrors_.empty()) {
        for (auto& e : lastErrors_) log::Error(e);
        return false;
    }
    ++sceneLoads_;
    // Hooks of one root may mark a later root for destruction, which is then not activated.
    for (GameObject* go : roots)
        if (go->IsAlive()) ActivateTree(go);
    for (WorldSystem* s : systems_) s->OnSceneLoaded(*this);
    return true;
}

void World::Quit() {
    if (quitting_) return;
    // Due to every component that was created, whether or not its first frame has run (a scene
    // loaded in the last frame) and whether or not it is enabled; not to those never created (on
    // an inactive object) or already destroyed.
    size_t n = components_.size();
    // The count is taken beforehand, so components added by the quit hooks are not called.
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->awakeCalled() || c->IsDestroyPending() || !c->gameObject().activeInHierarchy()) continue;
        c->OnApplicationQuit();
    }
    for (WorldSystem* s : systems_) s->OnQuit(*this);
    quitting_ = true;
}

}  // namespace engine
