// The game's component types, one registration function per subsystem folder, each called by name.
#include "game_library.h"

#include "platform/core/registry.h"
#include "platform/scene/animation_components.h"
#include "platform/scene/audio_components.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/feedback_components.h"
#include "platform/scene/navigation_components.h"
#include "platform/scene/physics_components.h"
#include "platform/scene/render_components.h"
#include "platform/ui/ui.h"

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
    engine::RegisterFeedbackComponents();
    engine::RegisterNavigationComponents();
    engine::RegisterAnimationComponents();
    engine::RegisterAudioComponents();
    engine::RegisterUiTypes();
}

void RegisterGameTypes() {
    RegisterEngineTypes();
    // Kit first: game types derive from its bases.
    RegisterKitTypes();
    RegisterFlowTypes();
    RegisterPlayerTypes();
    RegisterPropsTypes();
    RegisterCharactersTypes();
    RegisterExitTypes();
    RegisterUiManagerTypes();
    RegisterUiGameTypes();
    RegisterAudioTypes();
}
