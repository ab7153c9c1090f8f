// What kind of UI component a component is, found once per concrete type and then looked up:
// the layout, hit tests and the draw list ask this for every component of every element every
// frame, and a dynamic_cast per question costs more than all the rest of the work.
#pragma once

#include <cstdint>

namespace engine {

class Component;

enum UiKind : uint32_t {
    kUiRectTransform = 1u << 0,
    kUiCanvas = 1u << 1,
    kUiGraphic = 1u << 2,
    kUiImage = 1u << 3,
    kUiText = 1u << 4,
    kUiSelectable = 1u << 5,
    kUiSlider = 1u << 6,
    kUiInputField = 1u << 7,
};

// Bit set of UiKind; 0 for components that are none of these.
uint32_t UiKindOf(const Component* c);

}  // namespace engine
