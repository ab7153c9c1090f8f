/*
 * Ties a component to the world of its scene object: enabled changes are reported there, and
 * coroutine calls are passed on with this component as host.
 */
#include "platform/core/component.h"

#include "platform/core/game_object.h"
#include "platform/core/world.h"

namespace engine {

// The component must already be attached, since gameObject_ starts null and is dereferenced
// unchecked here.
Transform& Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }

void Component::SetEnabled(bool on) {
    // Setting the current value again returns early, so the world hears only of real changes.
    if (enabled_ == on) return;
    enabled_ = on;
    if (gameObject_) gameObject_->world().ComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

RoutineId Component::StartCoroutine(Routine routine) { return world().StartRoutine(*this, std::move(routine)); }
void Component::StopCoroutine(RoutineId id) { world().StopRoutine(id); }
void Component::StopAllCoroutines() { world().StopRoutines(*this); }

}  // namespace engine
