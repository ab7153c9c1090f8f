// The world-side steps of the singleton templates.
#include "kit/Singleton.h"

#include "platform/core/world.h"

namespace QUORIX::singleton_detail {

void DestroyDuplicate(engine::Component& duplicate) { duplicate.world().Destroy(&duplicate.gameObject()); }

void KeepAcrossLoads(engine::Component& instance) { instance.world().DontDestroyOnLoad(&instance.gameObject()); }

// With no current world this gives null; SingletonScriptableT then skips the asset search and
// caches an instance with default values, which stays in use even once a world exists.
engine::ResourceStore* CurrentResources() {
    engine::World* w = engine::World::Current();
    return w ? &w->resources() : nullptr;
}

}  // namespace QUORIX::singleton_detail
