/*
 * Routes pointer, key and text input to UI elements through the one active event system of a
 * world. A pointer event is laid out and hit-tested, and each pointer's state remembers the
 * handlers found at the press, so that drag, hold and release go to those same objects. Update
 * fires holds and repairs the selection when the selected control disappears. Keyboard movement
 * works on the controls a pointer could reach, and shares one selection with presses and text
 * entry. The bool results tell the caller whether the UI used the input.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <cmath>
#include <cctype>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_kind.h"
#include "platform/ui/ui_layout.h"

namespace engine {
namespace {

// Compares whole names without regard to letter case: return matches Return, but Ret does not.
bool KeyIs(std::string_view key, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) {
        if (n.size() != key.size()) continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(n[i])) == std::tolower(static_cast<unsigned char>(key[i]));
        if (same) return true;
    }
    return false;
}

bool IsSubmitKey(std::string_view k) { return KeyIs(k, {"Return", "Enter", "Keypad Enter", "Space"}); }
// Leaves out Space, which must not end an edit while text is being typed.
bool IsEnterKey(std::string_view k) { return KeyIs(k, {"Return", "Enter", "Keypad Enter"}); }

// Calls `fn` on every handler component with interface I on `go` (the list is taken first: a
// handler may change the object).
template <class I, class Fn>
void Send(GameObject* go, Fn fn) {
    // Each reference is resolved just before its own call, so a component that an earlier handler
    // removed is skipped when its turn comes.
    for (auto& r : UiHandlersOn<I>(go))
        if (Component* c = r.Get())
            if (auto* h = dynamic_cast<I*>(c)) fn(*h);
}

bool RaycasterAllows(Canvas* canvas) {
    if (!canvas) return true;
    auto* rc = canvas->gameObject().GetComponent<GraphicRaycaster>();
    return !rc || rc->enabled();
}

}  // namespace

EventSystem* EventSystem::Current(World& world) {
    // The first one in scene order; if it goes, the next one takes over.
    for (EventSystem* es : world.FindObjectsOfType<EventSystem>())
        if (es->enabled()) return es;
    return nullptr;
}

void EventSystem::Awake() {
    EventSystem* first = Current(world());
    if (first && first != this)
        log::WarningOnce("ui-eventsystem:" + gameObject().Path(), "A second EventSystem (" + gameObject().Path() +
                                                                      ") is ignored; " + first->gameObject().Path() +
                                                                      " handles the UI");
}

bool EventSystem::IsActiveSystem() const { return isActiveAndEnabled() && Current(world()) == this; }

// Unscaled, so a hold takes the same real time in a slowed or paused game.
double EventSystem::Now() const { return world().time().unscaledTime; }

namespace {

// Topmost first: later elements draw on top, and on one object the later graphic.
void HitIn(const std::vector<UiElement>& elements, Vec2 screen, float screenH, std::vector<GameObject*>* all,
           GameObject** top) {
    // Expects the elements in draw order. With top set it stops at the first hit; otherwise it
    // needs all and collects every hit. The raycaster answer is kept while consecutive elements
    // share a canvas, and the starting pair, null and true, matches what RaycasterAllows gives for
    // no canvas.
    Canvas* lastCanvas = nullptr;
    bool allowed = true;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        if (it->canvas != lastCanvas) {
            lastCanvas = it->canvas;
            allowed = RaycasterAllows(it->canvas);
        }
        if (!allowed || !it->rect) continue;
        bool hasTarget = false;
        for (auto& c : it->object->components()) {
            // The kind flag stands in for a dynamic_cast, so the static_cast below is valid only
            // behind this test.
            if (!(UiKindOf(c.get()) & kUiGraphic)) continue;
            auto* g = static_cast<Graphic*>(c.get());
            if (!g->IsDestroyPending() && g->enabled() && g->raycastTarget) {
                hasTarget = true;
                break;
            }
        }
        if (!hasTarget || !UiElementContains(*it, screen, screenH)) continue;
        if (top) {
            *top = it->object;
            return;
        }
        all->push_back(it->object);
    }
}

}  // namespace

// Collects the elements without asking for a layout pass, unlike LayoutAndHit, which input events
// use.
std::vector<GameObject*> EventSystem::RaycastAll(Vec2 screen) const {
    std::vector<GameObject*> out;
    HitIn(CollectUiElements(world(), false), screen, UiScreenSize(world()).y, &out, nullptr);
    return out;
}

GameObject* EventSystem::RaycastTop(Vec2 screen) const {
    GameObject* top = nullptr;
    HitIn(CollectUiElements(world(), false), screen, UiScreenSize(world()).y, nullptr, &top);
    return top;
}

GameObject* EventSystem::LayoutAndHit(Vec2 screen) {
    GameObject* top = nullptr;
    HitIn(LayoutAndCollectUi(world()), screen, UiScreenSize(world()).y, nullptr, &top);
    return top;
}

PointerEventData EventSystem::MakeData(std::int64_t id, const PointerState& s, GameObject* hit) const {
    PointerEventData d;
    d.pointerId = id;
    d.position = s.position;
    d.pressPosition = s.pressPosition;
    d.pressTime = s.pressTime;
    // Zero unless pressed, so Release must build its data before it clears the flag.
    d.heldSeconds = s.pressed ? float(Now() - s.pressTime) : 0.f;
    d.hit = hit;
    d.pressHit = s.pressHit.Get();
    d.dragging = s.dragging;
    return d;
}

void EventSystem::UpdateHover(std::int64_t id, PointerState& s, GameObject* hit) {
    GameObject* now = hit ? FindUiHandler<PointerHoverHandler>(hit) : nullptr;
    GameObject* before = s.hoverTarget.Get();
    // The resolved handlers are compared and not the raw hits, so a move between two hits with the
    // same hover handler sends nothing.
    if (now == before) return;
    PointerEventData data = MakeData(id, s, hit);
    s.hoverTarget = Ref<GameObject>(now);
    if (before) Send<PointerHoverHandler>(before, [&](PointerHoverHandler& h) { h.OnPointerExit(data); });
    if (now) Send<PointerHoverHandler>(now, [&](PointerHoverHandler& h) { h.OnPointerEnter(data); });
}

void EventSystem::Release(std::int64_t id, PointerState& s, GameObject* hit, bool allowClick) {
    // What the callbacks need is copied out and the state is cleared before the first Send,
    // because a handler may start another event or clear the pointers. The order is pointer up,
    // click, end of drag.
    PointerEventData data = MakeData(id, s, hit);
    s.pressed = false;
    s.uiOwned = false;
    GameObject* press = s.pressTarget.Get();
    GameObject* click = s.clickTarget.Get();
    GameObject* drag = s.dragTarget.Get();
    bool dragging = s.dragging, held = s.holdFired;
    s.dragging = false;
    s.pressTarget.Reset();
    s.clickTarget.Reset();
    s.holdTarget.Reset();
    s.dragTarget.Reset();
    if (press) Send<PointerPressHandler>(press, [&](PointerPressHandler& h) { h.OnPointerUp(data); });
    // A click needs the release to resolve to the same click handler as the press, whatever the
    // raw hits were. A hold that fired uses up the click; a drag alone does not.
    if (allowClick && !held && click && hit && FindUiHandler<PointerClickHandler>(hit) == click)
        Send<PointerClickHandler>(click, [&](PointerClickHandler& h) { h.OnPointerClick(data); });
    if (dragging && drag) Send<PointerDragHandler>(drag, [&](PointerDragHandler& h) { h.OnEndDrag(data); });
}

bool EventSystem::HandleEvent(const InputEvent& e) {
    switch (e.kind) {
        case InputEventKind::Pointer: return HandlePointer(e.pointer);
        case InputEventKind::Key: return HandleKey(e.key, e.down);
        case InputEventKind::FocusLost: {
            // The window lost the focus: presses end without clicks.
            for (auto& [id, s] : pointers_)
                if (s.pressed) Release(id, s, nullptr, false);
            return false;
        }
        default: return false;
    }
}

bool EventSystem::HandlePointer(const PointerEvent& e) {
    if (!IsActiveSystem()) return false;
    GameObject* hit = LayoutAndHit(e.position);
    PointerState& s = pointers_[e.id];
    Vec2 previous = s.position;
    s.position = e.position;
    s.overUi = hit != nullptr;
    switch (e.phase) {
        case PointerPhase::Down: {
            focusVisible_ = false;                        // pointing again: the key focus is not shown
            if (s.pressed) Release(e.id, s, hit, false);  // a second press without a release
            UpdateHover(e.id, s, hit);
            if (!hit) {
                // Pressing outside the UI ends any edit and clears the selection.
                SetSelected(nullptr);
                return false;
            }
            s.pressed = true;
            s.uiOwned = true;
            s.holdFired = false;
            s.dragging = false;
            s.pressPosition = e.position;
            s.pressTime = Now();
            s.pressHit = Ref<GameObject>(hit);
            // Each role is resolved on its own, so press, click, hold and drag may go to different
            // objects.
            GameObject* press = FindUiHandler<PointerPressHandler>(hit);
            s.pressTarget = Ref<GameObject>(press);
            s.clickTarget = Ref<GameObject>(FindUiHandler<PointerClickHandler>(hit));
            s.holdTarget = Ref<GameObject>(FindUiHandler<PointerHoldHandler>(hit));
            s.dragTarget = Ref<GameObject>(FindUiHandler<PointerDragHandler>(hit));
            // The selection follows the press: the nearest interactable selectable, or none.
            GameObject* selectObj = FindUiHandler<Selectable>(hit);
            Selectable* selectable = selectObj ? selectObj->GetComponent<Selectable>() : nullptr;
            // Done before OnPointerDown, so a handler already sees the new selection. A selectable
            // that is not interactable clears the selection.
            SetSelected(selectable && selectable->IsInteractable() ? selectObj : nullptr);
            PointerEventData data = MakeData(e.id, s, hit);
            if (press) Send<PointerPressHandler>(press, [&](PointerPressHandler& h) { h.OnPointerDown(data); });
            return true;
        }
        case PointerPhase::Move: {
            UpdateHover(e.id, s, hit);
            // Hovering alone is not consumed; a press that began on the UI owns its moves, even
            // off it.
            if (!s.pressed || !s.uiOwned) return false;
            GameObject* drag = s.dragTarget.Get();
            if (drag) {
                PointerEventData data = MakeData(e.id, s, hit);
                data.delta = e.position - previous;
                // The drag starts once the distance from the press reaches the threshold: with a
                // threshold of 10, a move of (6, 8) starts it. That same event sends OnBeginDrag
                // and then OnDrag, with the delta since the previous event and not since the
                // press.
                if (!s.dragging && (e.position - s.pressPosition).Length() >= dragThreshold) {
                    s.dragging = true;
                    data.dragging = true;
                    Send<PointerDragHandler>(drag, [&](PointerDragHandler& h) { h.OnBeginDrag(data); });
                }
                if (s.dragging) Send<PointerDragHandler>(drag, [&](PointerDragHandler& h) { h.OnDrag(data); });
            }
            return true;
        }
        case PointerPhase::Up:
        case PointerPhase::Cancel: {
            // Read before Release clears it, so the result still says that the UI owned the press.
            bool owned = s.uiOwned;
            if (s.pressed) Release(e.id, s, hit, e.phase == PointerPhase::Up);
            // The mouse entry stays after a release, so its hover goes on. For other pointers the
            // entry is looked up again, because Release has run handlers that may have cleared the
            // map.
            if (e.id != kMousePointerId) {
                // A finger that lifts is gone: it leaves what it was over.
                UpdateHover(e.id, pointers_[e.id], nullptr);
                pointers_.erase(e.id);
            }
            return owned;
        }
    }
    return false;
}

void EventSystem::Update() {
    if (!IsActiveSystem()) return;
    FollowVanishedSelection();
    // Ids are collected first and looked up again one by one, since a hold handler may cause
    // pointers to be added or removed. The small tolerance lets a hold fire when rounding leaves
    // the elapsed time just under holdSeconds.
    std::vector<std::int64_t> ids;
    for (auto& [id, s] : pointers_)
        if (s.pressed && !s.holdFired && s.holdTarget && Now() - s.pressTime + 1e-9 >= holdSeconds) ids.push_back(id);
    if (ids.empty()) return;
    for (std::int64_t id : ids) {
        auto it = pointers_.find(id);
        if (it == pointers_.end()) continue;
        PointerState& s = it->second;
        GameObject* target = s.holdTarget.Get();
        if (!target || !s.pressed || s.holdFired) continue;
        GameObject* hit = LayoutAndHit(s.position);
        // The hold is not marked as fired here, so a pointer that comes back can still get it at a
        // later update.
        if (!hit || FindUiHandler<PointerHoldHandler>(hit) != target) continue;  // moved off it
        // Set before the call, so Release gives no click even if the handler ends the press at
        // once.
        s.holdFired = true;
        PointerEventData data = MakeData(id, s, hit);
        Send<PointerHoldHandler>(target, [&](PointerHoldHandler& h) { h.OnPointerHold(data); });
    }
}

bool EventSystem::IsPointerOverUI(std::int64_t pointerId) const {
    auto it = pointers_.find(pointerId);
    // A press that began on the UI counts until its release, even when dragged off.
    return it != pointers_.end() && (it->second.overUi || it->second.uiOwned);
}

bool EventSystem::IsPointerOverUI() const {
    for (auto& [id, s] : pointers_)
        if (s.overUi || s.uiOwned) return true;
    return false;
}

void EventSystem::SetSelected(GameObject* go) {
    GameObject* current = selected_.Get();
    if (current == go) return;
    // Changed before the callbacks, so a nested call sees the new state. OnDeselect may itself
    // select something else; the check below then skips OnSelect for an object that is no longer
    // selected.
    selected_ = Ref<GameObject>(go);
    // Remembered for FollowVanishedSelection, which needs the place after the control has gone.
    if (go && go->activeInHierarchy()) selectedRect_ = GetScreenRect(*go);
    if (current)
        for (Selectable* s : current->GetComponents<Selectable>()) s->OnDeselect();
    if (go && selected_.Get() == go)
        for (Selectable* s : go->GetComponents<Selectable>()) s->OnSelect();
}

InputField* EventSystem::focusedField() const {
    GameObject* sel = selected_.Get();
    if (!sel) return nullptr;
    InputField* f = sel->GetComponent<InputField>();
    return f && f->isFocused() && f->isActiveAndEnabled() ? f : nullptr;
}

void EventSystem::SelectNext() {
    // Takes one entry for each object, even one with several usable selectables, so a step does
    // not land on the same object twice.
    std::vector<Selectable*> order;
    for (const UiElement& e : CollectUiElements(world(), false))
        for (Selectable* s : e.object->GetComponents<Selectable>())
            if (s->IsInteractable() && s->navigation != Navigation::None) {
                order.push_back(s);
                break;
            }
    if (order.empty()) return;
    GameObject* current = selected_.Get();
    // Stays 0 when the current selection is not in the list; otherwise the step wraps: with 3
    // entries, index 2 leads to 0.
    size_t next = 0;
    for (size_t i = 0; i < order.size(); ++i)
        if (&order[i]->gameObject() == current) next = (i + 1) % order.size();
    SetSelected(&order[next]->gameObject());
}

bool EventSystem::HandleKey(std::string_view key, bool down) {
    if (!IsActiveSystem()) return false;
    // Keys without an action here are consumed as well; the typed characters arrive through
    // HandleText.
    if (InputField* f = focusedField()) {
        // Typing: every key belongs to the field, so movement keys do not move the player.
        if (!down) return true;
        if (KeyIs(key, {"Backspace"})) f->Backspace();
        else if (IsEnterKey(key)) f->DeactivateInputField();
        else if (KeyIs(key, {"Escape"})) f->CancelEdit();
        else if (KeyIs(key, {"Tab"})) {
            f->DeactivateInputField();
            // SelectNext collects without a layout pass, so the layout is brought up to date
            // first.
            LayoutUi(world());
            SelectNext();
        }
        return true;
    }
    if (!down) return false;
    if (KeyIs(key, {"Tab"})) {
        LayoutUi(world());
        SelectNext();
        focusVisible_ = selected_.Get() != nullptr;
        return focusVisible_;
    }
    if (IsSubmitKey(key)) {
        GameObject* sel = selected_.Get();
        if (!sel || !sel->activeInHierarchy()) return false;
        if (Selectable* s = sel->GetComponent<Selectable>(); s && !s->IsInteractable()) return false;
        auto handlers = UiHandlersOn<SubmitHandler>(sel);
        if (handlers.empty()) return false;
        Send<SubmitHandler>(sel, [](SubmitHandler& h) { h.OnSubmit(); });
        return true;
    }
    return false;
}

// A control is listed when the topmost hit at its centre is the control itself or something below
// it in the hierarchy. A label on a button therefore leaves the button reachable, while a separate
// panel that takes the hit at its centre does not.
std::vector<EventSystem::FocusTarget> EventSystem::ReachableTargets() {
    std::vector<UiElement> elements = LayoutAndCollectUi(world(), true);
    Vec2 screen = UiScreenSize(world());
    std::vector<FocusTarget> out;
    for (const UiElement& e : elements) {
        if (!e.rect) continue;
        bool usable = false;
        for (Selectable* s : e.object->GetComponents<Selectable>())
            if (s->IsInteractable() && s->navigation != Navigation::None) usable = true;
        if (!usable) continue;
        Vec2 c = ScreenRectCenter(e.screenRect);
        if (!(c.x >= 0 && c.y >= 0 && c.x < screen.x && c.y < screen.y)) continue;  // off screen (or NaN)
        GameObject* top = nullptr;
        HitIn(elements, c, screen.y, nullptr, &top);
        bool reached = false;
        for (Transform* t = top ? &top->transform() : nullptr; t && !reached; t = t->parent())
            reached = &t->gameObject() == e.object;
        if (reached) out.push_back({e.object, e.screenRect});
    }
    // Reading order: rows top to bottom (centres within a third of the smaller height share a
    // row), then left to right.
    std::stable_sort(out.begin(), out.end(), [](const FocusTarget& a, const FocusTarget& b) {
        Vec2 ca = ScreenRectCenter(a.rect), cb = ScreenRectCenter(b.rect);
        // Heights 60 and 90 give a tolerance of 20, so centres at y 100 and 115 share a row and x
        // decides.
        float rowTolerance = std::min(a.rect.height, b.rect.height) / 3;
        if (std::fabs(ca.y - cb.y) > rowTolerance) return ca.y < cb.y;
        return ca.x < cb.x;
    });
    return out;
}

std::vector<GameObject*> EventSystem::FocusTargets() {
    std::vector<GameObject*> out;
    if (!IsActiveSystem()) return out;
    for (const FocusTarget& t : ReachableTargets()) out.push_back(t.object);
    return out;
}

bool EventSystem::FocusVisible() const {
    GameObject* sel = selected_.Get();
    return focusVisible_ && sel && sel->activeInHierarchy();
}

bool EventSystem::Navigate(MoveDirection direction) {
    if (!IsActiveSystem()) return false;
    if (focusedField()) return false;
    std::vector<FocusTarget> targets = ReachableTargets();
    if (targets.empty()) return false;
    GameObject* current = selected_.Get();
    const FocusTarget* from = nullptr;
    for (const FocusTarget& t : targets)
        if (t.object == current) from = &t;
    if (!from) {
        // Nothing usable selected: the first key shows where the focus starts.
        SetSelected(targets.front().object);
        focusVisible_ = true;
        return true;
    }
    // Screen rectangles have y growing downward, as in the sort of ReachableTargets, so Up is -1.
    Vec2 dir = direction == MoveDirection::Left    ? Vec2{-1, 0}
               : direction == MoveDirection::Right ? Vec2{1, 0}
               : direction == MoveDirection::Up    ? Vec2{0, -1}
                                                   : Vec2{0, 1};
    Vec2 c = ScreenRectCenter(from->rect);
    const FocusTarget* best = nullptr;
    float bestScore = 0;
    for (const FocusTarget& t : targets) {
        if (&t == from) continue;
        Vec2 d = ScreenRectCenter(t.rect) - c;
        float along = d.x * dir.x + d.y * dir.y;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // In front of it, within about 63 degrees of the direction; nearer and straighter wins.
        if (along <= 0.5f || across > along * 2) continue;
        // Sideways distance counts double: a target 100 along and 20 across scores 140 and loses
        // to one 120 straight ahead.
        float score = along + across * 2;
        if (!best || score < bestScore) {
            best = &t;
            bestScore = score;
        }
    }
    focusVisible_ = true;
    if (best) SetSelected(best->object);
    // Handled even when nothing lies that way; the selection then stays and is only made visible.
    return true;
}

bool EventSystem::FocusFirst() {
    if (!IsActiveSystem() || focusedField()) return false;
    std::vector<FocusTarget> targets = ReachableTargets();
    if (targets.empty()) return false;
    SetSelected(targets.front().object);
    focusVisible_ = true;
    return true;
}

bool EventSystem::Submit() {
    if (!IsActiveSystem()) return false;
    // While a field is being edited this ends the edit instead of sending OnSubmit.
    if (focusedField()) return HandleKey("Return", true);
    std::vector<FocusTarget> targets = ReachableTargets();
    GameObject* target = nullptr;
    for (const FocusTarget& t : targets)
        if (t.object == selected_.Get()) target = t.object;
    // A selection that is covered, off screen or unusable does not count; the first target in
    // reading order is used instead.
    if (!target && !targets.empty()) target = targets.front().object;
    if (!target) return false;
    SetSelected(target);
    focusVisible_ = true;
    if (UiHandlersOn<SubmitHandler>(target).empty()) return true;
    Send<SubmitHandler>(target, [](SubmitHandler& h) { h.OnSubmit(); });
    return true;
}

void EventSystem::FollowVanishedSelection() {
    GameObject* sel = selected_.Get();
    if (sel && sel->activeInHierarchy()) return;
    if (!sel) {
        // Destroyed with its scene: nothing took its place.
        if (selected_.RawControl()) selected_.Reset();
        focusVisible_ = false;
        return;
    }
    // The selected control went away: a control that came up where it was takes the focus.
    Vec2 c = ScreenRectCenter(selectedRect_);
    GameObject* next = nullptr;
    for (const FocusTarget& t : ReachableTargets())
        if (t.rect.Contains(c)) {
            next = t.object;
            break;
        }
    // Saved across SetSelected, whose callbacks can run other code. The focus stays shown only if
    // it was shown before and a replacement was found.
    bool visible = focusVisible_;
    SetSelected(next);
    focusVisible_ = visible && next;
}

bool EventSystem::HandleText(std::string_view utf8) {
    if (!IsActiveSystem()) return false;
    InputField* f = focusedField();
    if (!f) return false;
    f->AppendText(utf8);
    return true;
}

void EventSystem::OnDisable() {
    // During teardown the references are just dropped, with no callbacks into objects that may be
    // going away.
    if (world().InDestroy()) {
        pointers_.clear();
        selected_.Reset();
        return;
    }
    // Otherwise handlers get their matching ends: a pointer up without a click, the end of a drag
    // and the hover exit. The selection is cleared last, with OnDeselect.
    for (auto& [id, s] : pointers_) {
        if (s.pressed) Release(id, s, nullptr, false);
        UpdateHover(id, s, nullptr);
    }
    pointers_.clear();
    SetSelected(nullptr);
}

void EventSystem::OnDestroy() {
    pointers_.clear();
    selected_.Reset();
}

bool DispatchUiEvent(World& world, const InputEvent& event) {
    EventSystem* es = EventSystem::Current(world);
    // With no enabled event system the input is reported as unused.
    return es && es->HandleEvent(event);
}

bool DispatchUiText(World& world, std::string_view utf8) {
    EventSystem* es = EventSystem::Current(world);
    return es && es->HandleText(utf8);
}

}  // namespace engine
