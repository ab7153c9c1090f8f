/*
 * Flies coins in timed runs: each run checks its set-up, makes coins one at a time and hands each
 * to a tween that calls back into this component on landing. OnAwake settles the template and the
 * scatter area first, so the runs read Width and Height without measuring again. AnimateCoins
 * picks one of three routines, which share PrepareRun, MakeCoin and Fly but differ in where a coin
 * starts and when it leaves. Landings arrive in ShakeDestination, which destroys the coin. A run
 * waits between coins, so the template and the destination are looked up again through their
 * references as it goes.
 */
#include "kit/CoinAnimator.h"

#include "kit/Helper.h"
#include "platform/base/log.h"
#include "platform/core/tween.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"

namespace QUORIX {

std::string CoinAnimator::Where() const { return "CoinAnimator (" + gameObject().Path() + ")"; }

// The template has to exist before FindCanvasArea, which measures it when _useDefaultSize is on. A
// missing stored template or custom area disables the component and returns before the area is
// measured, leaving Width and Height as they were.
void CoinAnimator::OnAwake() {
    if (!_usePrefab) {
        CreateImagePrefab();
    } else if (!_coinImagePrefab) {
        engine::log::Error("Coin Image Prefab is null.");
        SetEnabled(false);
        return;
    }
    if (_useCustomArea && !_customArea) {
        engine::log::Error("You want to use custom area but the area field is empty.");
        SetEnabled(false);
        return;
    }
    FindCanvasArea();
}

void CoinAnimator::CreateImagePrefab() {
    // An empty sprite is logged but does not stop the set-up: the template is still built, sized
    // from _size.
    if (!_coinSprite) engine::log::Error("Coin Sprite is empty.");
    engine::GameObject* go = world().CreateObject("CoinImage", _canvas.Get());
    _coinImage = go;
    auto* rt = go->AddComponent<engine::RectTransform>();
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = _coinSprite;
    image->preserveAspect = true;
    // Without a picture there is no size of its own to take: the editor's _size stands in.
    rt->SetSize(_useDefaultSize && _coinSprite ? _coinSprite->size() : _size);
    rt->SetAnchoredPosition({0, 0});
    // The template itself stays hidden; MakeCoin activates the copies.
    go->SetActive(false);
}

void CoinAnimator::FindCanvasArea() {
    if (!_canvas) {
        engine::GameObject* found = nullptr;
        // A scaler on this very object wins over one found elsewhere in the scene.
        if (gameObject().GetComponent<engine::CanvasScaler>()) {
            found = &gameObject();
        } else if (auto* scaler = world().FindObjectOfType<engine::CanvasScaler>()) {
            found = &scaler->gameObject();
        }
        if (!found) {
            engine::log::Error("Please drag the main canvas of the scene to _canvas.");
            return;
        }
        _canvas = &found->transform();
    }
    if (_useCustomArea) {
        // OnAwake has already turned away an empty _customArea, so it is used here without a
        // check.
        engine::UiRect r = _customArea->rect();
        Width = r.width;
        Height = r.height;
    } else if (auto* scaler = _canvas->gameObject().GetComponent<engine::CanvasScaler>()) {
        Width = scaler->referenceResolution.x;
        Height = scaler->referenceResolution.y;
    } else {
        engine::log::WarningOnce("CoinAnimator:scaler:" + gameObject().Path(),
                                 Where() + ": _canvas (" + _canvas->gameObject().Path() +
                                     ") has no UI scaler to take the area from; coins are not scattered.");
    }
    if (_shouldBeInsideTheArea) {
        engine::Vec2 coin = _size;
        if (_useDefaultSize) {
            // The made template's measured size; with a stored template, its own rectangle.
            engine::GameObject* measured = _coinImage ? _coinImage.Get() : _coinImagePrefab.Get();
            if (engine::RectTransform* rt = measured ? engine::RectOf(*measured) : nullptr) coin = rt->size();
        }
        Width -= coin.x / 2;
        Height -= coin.y / 2;
    }
}

// Offsets lie evenly around zero: a Width of 1080 gives -540 to 540, and a Width of 0 gives 0, so
// coins then stay at the centre of their anchor.
float CoinAnimator::RandomX() const { return Helper::RandomFloat(-Width / 2, Width / 2); }
float CoinAnimator::RandomY() const { return Helper::RandomFloat(-Height / 2, Height / 2); }

// Returns at once; the chosen routine carries on by itself, so a second call during a run starts
// another one beside it.
void CoinAnimator::AnimateCoins() {
    switch (_coinSimulationType) {
        case CoinSimulationType::Linear: StartCoroutine(QueueSimulation()); break;
        case CoinSimulationType::Crowd: StartCoroutine(CrowdSimulation()); break;
        case CoinSimulationType::Both: StartCoroutine(MixSimulation()); break;
        default: break;
    }
}

// Each routine calls this first and ends without making a coin when it returns false. With an
// _amount of 0 or less the template and destination go unchecked, because no coin would use them.
bool CoinAnimator::PrepareRun(engine::GameObject*& coinTemplate, engine::Transform*& parent) {
    coinTemplate = _usePrefab ? _coinImagePrefab.Get() : _coinImage.Get();
    parent = _useCustomArea && _customArea ? &_customArea->transform() : _canvas.Get();
    if (_amount <= 0) return true;  // nothing to make: the run only waits
    if (!coinTemplate) {
        // The key contains the object's path, so one animator's warning does not silence the same
        // warning from an animator at another path.
        engine::log::WarningOnce("CoinAnimator:template:" + gameObject().Path(),
                                 Where() + ": the coin template is empty (" +
                                     (_usePrefab ? "_coinImagePrefab" : "the made CoinImage") +
                                     "); no coins are made.");
        return false;
    }
    if (!_destination) {
        engine::log::WarningOnce("CoinAnimator:destination:" + gameObject().Path(),
                                 Where() + ": _destination is empty; the coins have nowhere to fly.");
        return false;
    }
    return true;
}

engine::GameObject* CoinAnimator::MakeCoin(engine::GameObject& coinTemplate, engine::Transform* parent) {
    engine::GameObject* coin = nullptr;
    if (coinTemplate.source()) {
        coin = world().Instantiate(coinTemplate, parent);
    } else {
        // The made template has no content to clone from: copy its rectangle and picture.
        coin = world().CreateObject(coinTemplate.name + "(Clone)", parent);
        auto* rt = coin->AddComponent<engine::RectTransform>();
        if (engine::RectTransform* src = engine::RectOf(coinTemplate)) {
            // Anchors and pivot go first because the anchored position set below is measured
            // relative to them.
            rt->anchorMin = src->anchorMin;
            rt->anchorMax = src->anchorMax;
            rt->pivot = src->pivot;
            rt->sizeDelta = src->sizeDelta;
            rt->SetAnchoredPosition(src->anchoredPosition());
        }
        if (auto* srcImage = coinTemplate.GetComponent<engine::Image>()) {
            auto* image = coin->AddComponent<engine::Image>();
            image->sprite = srcImage->sprite;
            image->preserveAspect = srcImage->preserveAspect;
            image->color = srcImage->color;
            image->type = srcImage->type;
            image->raycastTarget = srcImage->raycastTarget;
        }
    }
    // Null can come only from the Instantiate branch; the hand-built branch has already used its
    // pointer by now.
    if (!coin) {
        engine::log::WarningOnce("CoinAnimator:clone:" + gameObject().Path(),
                                 Where() + ": the coin template " + coinTemplate.Path() + " could not be cloned.");
        return nullptr;
    }
    // Makes the coin show whatever the template's own active state is, above all for the hidden
    // CoinImage.
    coin->SetActive(true);
    return coin;
}

// Starts one coin's flight after `delay` seconds. The target position is read here once, so a
// destination that moves later does not redirect coins already sent.
void CoinAnimator::Fly(engine::GameObject& coin, float delay) {
    engine::Transform* dest = _destination.Get();
    if (!dest) {
        // The destination went away during the run: the coin has nowhere to go.
        world().Destroy(&coin);
        return;
    }
    // The completion is given by name and aimed at this component's object, with the coin as its
    // argument. Renaming ShakeDestination without changing this string would leave landed coins
    // undestroyed.
    engine::tween::MoveTo(coin, {.position = dest->position(),
                                 .time = _timeToReachDestination,
                                 .delay = delay,
                                 .easetype = "linear",
                                 .ignoretimescale = _ignoreTimeScale,
                                 .oncomplete = "ShakeDestination",
                                 .oncompletetarget = engine::Ref<engine::GameObject>(&gameObject()),
                                 .oncompleteparams = engine::Value::ObjectRef(&coin)});
}

// A coin without a rectangle is left where it was made.
void CoinAnimator::Scatter(engine::GameObject& coin) const {
    if (engine::RectTransform* rt = engine::RectOf(coin)) rt->SetAnchoredPosition({RandomX(), RandomY()});
}

// Makes all coins first and launches them together. With the defaults, ten waits of 0.2 seconds
// and the one-second pause put the launch at about 3 seconds and the landing at 3.2, which is what
// Delay() returns.
engine::Routine CoinAnimator::CrowdSimulation() {
    engine::GameObject* coinTemplate = nullptr;
    engine::Transform* parent = nullptr;
    if (!PrepareRun(coinTemplate, parent)) co_return;
    // The clamp matters: a negative _amount cast to size_t would ask for an enormous vector. Slots
    // whose coin could not be made stay empty.
    std::vector<engine::Ref<engine::GameObject>> coins(static_cast<size_t>(std::max(_amount, 0)));
    for (int i = 0; i < _amount; ++i) {
        // The template may go while the run waits.
        coinTemplate = _usePrefab ? _coinImagePrefab.Get() : _coinImage.Get();
        if (coinTemplate)
            if (engine::GameObject* coin = MakeCoin(*coinTemplate, parent)) {
                Scatter(*coin);
                coins[static_cast<size_t>(i)] = coin;
            }
        co_await engine::WaitSeconds{_delay};
    }
    co_await engine::WaitSeconds{1};
    // References are used because a coin may be destroyed during the waits; such a coin, like an
    // empty slot, is skipped.
    for (auto& c : coins)
        if (engine::GameObject* coin = c.Get()) Fly(*coin, 0);
}

engine::Routine CoinAnimator::QueueSimulation() {
    engine::GameObject* coinTemplate = nullptr;
    engine::Transform* parent = nullptr;
    if (!PrepareRun(coinTemplate, parent)) co_return;
    if (_amount > 0 && !_origin)
        engine::log::WarningOnce("CoinAnimator:origin:" + gameObject().Path(),
                                 Where() + ": _origin is empty; queued coins start where they are made.");
    for (int i = 0; i < _amount; ++i) {
        coinTemplate = _usePrefab ? _coinImagePrefab.Get() : _coinImage.Get();
        if (coinTemplate)
            if (engine::GameObject* coin = MakeCoin(*coinTemplate, parent)) {
                // The origin is read for each coin, so later coins follow an origin that moves
                // during the run. Without one the coin keeps the place MakeCoin gave it.
                if (engine::Transform* o = _origin.Get()) coin->transform().SetPosition(o->position());
                Fly(*coin, 0);
            }
        co_await engine::WaitSeconds{_delay};
    }
}

// Hands the waiting before take-off to the tween's delay instead of the routine. With the
// defaults, the last of ten coins appears at about 1.8 seconds, leaves at 2.0 and lands at 2.2.
engine::Routine CoinAnimator::MixSimulation() {
    engine::GameObject* coinTemplate = nullptr;
    engine::Transform* parent = nullptr;
    if (!PrepareRun(coinTemplate, parent)) co_return;
    for (int i = 0; i < _amount; ++i) {
        coinTemplate = _usePrefab ? _coinImagePrefab.Get() : _coinImage.Get();
        if (coinTemplate)
            if (engine::GameObject* coin = MakeCoin(*coinTemplate, parent)) {
                Scatter(*coin);
                Fly(*coin, _delay);
            }
        co_await engine::WaitSeconds{_delay};
    }
}

void CoinAnimator::ShakeDestination(engine::Object* obj) {
    // The coin goes before the destination is checked, so it is removed even when there is nothing
    // left to shake. The cast gives null for an object of another type.
    if (auto* coin = dynamic_cast<engine::GameObject*>(obj)) world().Destroy(coin);
    engine::Transform* dest = _destination.Get();
    // _amount is public and may have changed since the run began; this check keeps the division
    // below from dividing by zero.
    if (!dest || _amount <= 0) return;
    engine::tween::ShakeScale(dest->gameObject(),
                              {.amount = _shakeAmount, .time = _delay / static_cast<float>(_amount)});
}

}  // namespace QUORIX
