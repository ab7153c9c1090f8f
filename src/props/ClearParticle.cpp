/*
 * Removes the whole scene object, not just this component, through one timed call.
 */
#include "platform/core/world.h"
#include "props/ClearParticle.h"

void ClearParticle::Start() { world().DestroyAfter(&gameObject(), 1.0f); }
