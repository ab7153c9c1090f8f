// CoinAnimator: makes coin images on the UI and flies them to a destination (a money counter),
// shaking the destination as each one lands. Three release patterns (CoinSimulationType):
//   Linear  a queue: each coin starts at _origin and leaves at once, _delay seconds apart;
//   Crowd   coins pop up at random places over the area one by one, wait a second, then all fly;
//   Both    each coin pops up at a random place and leaves _delay seconds later.
// The coin is a clone of _coinImagePrefab (a stored template) with _usePrefab, otherwise of a
// hidden "CoinImage" the component builds from _coinSprite. The scatter area is _customArea's
// rectangle with _useCustomArea, otherwise the reference resolution of the UI root's scaler.
// Started by AnimateCoins (a button or another component); runs overlap, each with its own coins.
#pragma once

#include <memory>

#include "kit/Singleton.h"
#include "platform/base/math.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace engine {
class RectTransform;
class Sprite;
}  // namespace engine

namespace QUORIX {

enum class CoinSimulationType { Linear = 0, Crowd = 1, Both = 2 };

class CoinAnimator : public Singleton<CoinAnimator> {
public:
    engine::Ref<engine::GameObject> _coinImagePrefab;
    engine::Ref<engine::Transform> _canvas;
    engine::Ref<engine::Transform> _destination;
    engine::Ref<engine::Transform> _origin;
    engine::Ref<engine::RectTransform> _customArea;
    std::shared_ptr<engine::Sprite> _coinSprite;
    CoinSimulationType _coinSimulationType = CoinSimulationType::Crowd;
    bool _useCustomArea = false;
    bool _usePrefab = false;
    bool _useDefaultSize = false;
    bool _shouldBeInsideTheArea = false;
    engine::Vec2 _size{0, 0};
    engine::Vec3 _shakeAmount{0.125f, 0.125f, 0};
    int _amount = 10;
    float _delay = 0.2f;
    float _timeToReachDestination = 0.2f;
    bool _ignoreTimeScale = false;
    float Width = 0;
    float Height = 0;
    engine::Ref<engine::GameObject> _coinImage;

    // Starts the chosen simulation as a routine of this component (an unknown type starts none).
    void AnimateCoins();
    // How long a crowd run lasts: flight + (_delay * _amount + 1).
    float Delay() const { return _timeToReachDestination + (_delay * static_cast<float>(_amount) + 1); }
    // How long the coins take to appear.
    float SpawnTimeDelay() const { return _delay * static_cast<float>(_amount); }
    float GetWidth() const { return Width; }
    float GetHeight() const { return Height; }

    // Completion of each flight: `obj` is the coin that landed.
    void ShakeDestination(engine::Object* obj);

protected:
    void OnAwake() override;

private:
    float RandomX() const;
    float RandomY() const;
    void CreateImagePrefab();
    void FindCanvasArea();
    engine::Routine CrowdSimulation();
    engine::Routine QueueSimulation();
    engine::Routine MixSimulation();

    // A run's set-up: the template and the parent, or false (logged) when a run cannot start.
    bool PrepareRun(engine::GameObject*& coinTemplate, engine::Transform*& parent);
    // A new active coin under `parent`, or null (logged once).
    engine::GameObject* MakeCoin(engine::GameObject& coinTemplate, engine::Transform* parent);
    void Fly(engine::GameObject& coin, float delay);
    void Scatter(engine::GameObject& coin) const;
    std::string Where() const;
};

}  // namespace QUORIX
