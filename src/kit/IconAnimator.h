// IconAnimator: flies a small picture across the UI. AnimateIcon shows an "Icon" at `origin`,
// moves it to `targetPosition` (world positions; on a UI root these are screen pixels) and hides
// it on arrival. Icons are pooled per scene under the object named "MainCanvas": a landed icon
// is reused, and a new one is made only while the least recently used icon is still flying.
// Loading a scene takes the pool with it (the marker object "IconAnimator_Global" goes with the
// scene, which tells the next call to start afresh).
#pragma once

#include <deque>
#include <memory>

#include "platform/base/math.h"
#include "platform/core/ref.h"

namespace engine {
class GameObject;
class Sprite;
}  // namespace engine

namespace QUORIX {

class IconAnimator {
public:
    IconAnimator() = delete;

    static void AnimateIcon(std::shared_ptr<engine::Sprite> icon, engine::Vec3 origin, engine::Vec3 targetPosition,
                            float time = 1, float delay = 0);

    // The pool of this scene, least recently used first (tests and tools).
    static const std::deque<engine::Ref<engine::GameObject>>& Pool() { return iconQueue; }

private:
    static void InitIfNeeded();

    static inline std::deque<engine::Ref<engine::GameObject>> iconQueue;
    static inline engine::Ref<engine::GameObject> initObject;
    static inline engine::Ref<engine::GameObject> parent;
};

}  // namespace QUORIX
