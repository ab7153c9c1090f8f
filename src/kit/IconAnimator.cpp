/*
 * Flies icons out of a pool held in static state. AnimateIcon lets InitIfNeeded start a new pool
 * when the marker object is gone, then reuses the front icon or builds another, and puts the one
 * used at the back. StartFlight begins the move and books the hide at its end; being inactive is
 * what marks an icon as free.
 */
#include "kit/IconAnimator.h"

#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/core/tween.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"

namespace QUORIX {

namespace {

void StartFlight(engine::GameObject& go, engine::Vec3 targetPosition, float time, float delay) {
    engine::tween::MoveTo(go, {.position = targetPosition, .time = time, .delay = delay, .easetype = "linear"});
    engine::Ref<engine::GameObject> icon(&go);
    go.world().CallLater(
        time + delay, [icon] { Extentions::Hide(icon.Get()); }, &go);
}

}  // namespace

void IconAnimator::InitIfNeeded() {
    if (initObject) return;
    engine::World* w = engine::World::Current();
    if (!w) return;
    initObject = w->CreateObject("IconAnimator_Global");
    iconQueue.clear();
    parent = w->Find("MainCanvas");
    if (!parent)
        engine::log::Warning(
            "IconAnimator: this scene has no object named \"MainCanvas\"; icons are made at the scene root.");
}

void IconAnimator::AnimateIcon(std::shared_ptr<engine::Sprite> icon, engine::Vec3 origin, engine::Vec3 targetPosition,
                               float time, float delay) {
    InitIfNeeded();
    engine::World* w = engine::World::Current();
    if (!w || !initObject) return;
    // Icons destroyed by someone else leave the pool.
    while (!iconQueue.empty() && !iconQueue.front()) iconQueue.pop_front();

    engine::GameObject* go = nullptr;
    // Checks the front icon alone, so with mixed flight times a new icon may be made although one
    // further back has landed.
    if (iconQueue.empty() || iconQueue.front()->activeInHierarchy()) {
        go = w->CreateObject("Icon");
        auto* rt = go->AddComponent<engine::RectTransform>();
        go->AddComponent<engine::CanvasRenderer>();
        auto* image = go->AddComponent<engine::Image>();
        go->transform().SetParent(parent ? &parent->transform() : nullptr, false);
        go->transform().SetPosition(origin);
        rt->SetSize({100, 100});
        image->sprite = std::move(icon);
        image->preserveAspect = true;
        StartFlight(*go, targetPosition, time, delay);
        iconQueue.emplace_back(go);
    } else {
        go = iconQueue.front().Get();
        iconQueue.pop_front();
        go->SetActive(true);
        go->transform().SetPosition(origin);
        if (auto* image = go->GetComponent<engine::Image>()) {
            image->sprite = std::move(icon);
            image->preserveAspect = true;
        }
        // An icon also counts as inactive when its parent is hidden, so its earlier move may still
        // be running and is stopped first.
        engine::tween::Stop(*go);
        // A hide still pending from the icon's last flight must not cut this one short.
        w->CancelCalls(go);
        iconQueue.emplace_back(go);
        StartFlight(*go, targetPosition, time, delay);
    }
}

}  // namespace QUORIX
