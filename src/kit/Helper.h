// Small shared operations of the kit: random numbers from the engine's shared generator, digit
// counts, nearest element; and the Extentions (spelled so) on scene objects, arrays, audio
// sources, particle effects and transforms.
#pragma once

#include <limits>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/scene/audio_components.h"
#include "platform/scene/effects_components.h"

namespace QUORIX {

// Marks a content field that the editor shows read-only; no run-time behaviour.
struct Readonly {};

struct Helper {
    // From min inclusive to max exclusive.
    static int RandomInt(int min, int max);
    // From min to max, both inclusive.
    static float RandomFloat(float min, float max);
    // Decimal digits without the sign; 0 gives 0.
    static int DigitCount(int val);
    // The transform of the element nearest to `source` (ties: the earlier element).
    template <class T>
    static engine::Transform* FindNearestSceneObject(engine::Transform& source, const std::vector<T*>& items) {
        float best = std::numeric_limits<float>::infinity();
        engine::Transform* bestT = nullptr;
        for (T* it : items) {
            if (!it) continue;
            float d = engine::Distance(source.position(), it->transform().position());
            if (d < best) {
                best = d;
                bestT = &it->transform();
            }
        }
        return bestT;
    }
    template <class T>
    static engine::Transform* FindNearestSceneObject(engine::Transform& source,
                                                     const std::vector<engine::Ref<T>>& items) {
        std::vector<T*> raw;
        for (auto& r : items) raw.push_back(r.Get());
        return FindNearestSceneObject(source, raw);
    }
};

struct Extentions {
    static void Show(engine::GameObject* go) {
        if (go) go->SetActive(true);
    }
    static void Hide(engine::GameObject* go) {
        if (go) go->SetActive(false);
    }
    static void Show(engine::Component* c) {
        if (c) c->gameObject().SetActive(true);
    }
    static void Hide(engine::Component* c) {
        if (c) c->gameObject().SetActive(false);
    }
    static void Show(const std::vector<engine::GameObject*>& gos) {
        for (auto* g : gos) Show(g);
    }
    static void Hide(const std::vector<engine::GameObject*>& gos) {
        for (auto* g : gos) Hide(g);
    }
    static void Show(const std::vector<engine::Ref<engine::GameObject>>& gos) {
        for (auto& g : gos) Show(g.Get());
    }
    static void Hide(const std::vector<engine::Ref<engine::GameObject>>& gos) {
        for (auto& g : gos) Hide(g.Get());
    }

    // A new array one longer: the old elements, then `item`. The given array is unchanged.
    template <class T>
    static std::vector<T> Add(const std::vector<T>& array, T item) {
        std::vector<T> out;
        out.reserve(array.size() + 1);
        out.insert(out.end(), array.begin(), array.end());
        out.push_back(std::move(item));
        return out;
    }
    template <class T>
    static bool Contains(const std::vector<T>& array, const T& item) {
        for (auto& a : array)
            if (a == item) return true;
        return false;
    }

    static void PlayIfNotPlaying(engine::AudioSource* source) {
        if (source && !source->isPlaying()) source->Play();
    }
    // Stops emitting and removes the live particles at once.
    static void StopAndClear(engine::ParticleSystem* ps, bool withChildren) {
        if (ps) ps->Stop(withChildren, true);
    }
    // Stops emitting; live particles live out their lifetime.
    static void StopEmmision(engine::ParticleSystem* ps, bool withChildren) {
        if (ps) ps->Stop(withChildren, false);
    }
    // Eases the rotation toward looking along `lookDir` by the factor dampTime (unscaled).
    static void RotateToDir(engine::Transform& t, engine::Vec3 lookDir, float dampTime);
    static engine::Vec3 DirectionTo(const engine::Transform& source, const engine::Transform& destination) {
        return DirectionTo(source, destination.position());
    }
    static engine::Vec3 DirectionTo(const engine::Transform& source, engine::Vec3 destination) {
        return (destination - source.position()).Normalized();
    }
    static float DistanceTo(const engine::Transform& source, const engine::Transform& destination) {
        return engine::Distance(source.position(), destination.position());
    }
    static float DistanceTo(const engine::Transform& source, engine::Vec3 destination) {
        return engine::Distance(source.position(), destination);
    }
};

}  // namespace QUORIX
