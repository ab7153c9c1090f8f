// The game's component types, one registration function per subsystem folder. A subsystem whose
// folder has not been built yet is simply skipped (weak references), so the game grows folder by
// folder without this file changing.
#include "game_library.h"

#include "platform/core/registry.h"
#include "platform/scene/animation_components.h"
#include "platform/scene/audio_components.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/navigation_components.h"
#include "platform/scene/physics_components.h"
#include "platform/scene/render_components.h"

void RegisterFlowTypes() __attribute__((weak));
void RegisterPlayerTypes() __attribute__((weak));
void RegisterPropsTypes() __attribute__((weak));
void RegisterCharactersTypes() __attribute__((weak));
void RegisterExitTypes() __attribute__((weak));
void RegisterUiGameTypes() __attribute__((weak));
void RegisterUiManagerTypes() __attribute__((weak));
void RegisterAudioTypes() __attribute__((weak));
void RegisterKitTypes() __attribute__((weak));

namespace engine {
void RegisterUiTypes();
}  // namespace engine

void RegisterEngineTypes() {
    // Every object has a transform, so UI buttons and timed calls can show or hide any object
    // by naming these operations on it.
    engine::Registry::Get()
        .Type<engine::Transform>("Transform", false)
        .Op("SetActive", std::function<void(engine::Transform&, const engine::Value&)>(
                             [](engine::Transform& t, const engine::Value& v) { t.gameObject().SetActive(v.b); }))
        .Op("Show", std::function<void(engine::Transform&, const engine::Value&)>(
                        [](engine::Transform& t, const engine::Value&) { t.gameObject().SetActive(true); }))
        .Op("Hide", std::function<void(engine::Transform&, const engine::Value&)>(
                        [](engine::Transform& t, const engine::Value&) { t.gameObject().SetActive(false); }));
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    engine::RegisterEffectsComponents();
    engine::RegisterNavigationComponents();
    engine::RegisterAnimationComponents();
    engine::RegisterAudioComponents();
    engine::RegisterUiTypes();
}

void RegisterGameTypes() {
    RegisterEngineTypes();
    // Kit first: game types derive from its bases.
    for (void (*fn)() : {RegisterKitTypes, RegisterFlowTypes, RegisterPlayerTypes, RegisterPropsTypes,
                         RegisterCharactersTypes, RegisterExitTypes, RegisterUiManagerTypes, RegisterUiGameTypes, RegisterAudioTypes})
        if (fn) fn();
}
