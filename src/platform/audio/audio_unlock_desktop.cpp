/*
 * The desktop build needs no gesture, so this unlock does nothing.
 */
#include "platform/audio/audio_backend.h"

namespace engine {

void UnlockSoundOnFirstGesture() {}

}  // namespace engine
