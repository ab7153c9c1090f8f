/*
 * Turns a random index into a template, checking for an empty list before drawing.
 */
#include "kit/ObjectBrush.h"

#include "kit/Helper.h"

namespace QUORIX {

engine::GameObject* ObjectBrush::GetRandomPrefab() const {
    if (_prefabs.empty()) return nullptr;
    return _prefabs[static_cast<size_t>(Helper::RandomInt(0, static_cast<int>(_prefabs.size())))].Get();
}

}  // namespace QUORIX
