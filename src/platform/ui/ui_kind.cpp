/*
 * Sorts a component into UI kinds by asking the dynamic_cast questions once per concrete type and
 * keeping the answer in a per-thread table. Later calls for that type cost one hash lookup.
 */
#include "platform/ui/ui_kind.h"

#include <typeinfo>
#include <unordered_map>

#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace engine {

uint32_t UiKindOf(const Component* c) {
    if (!c) return 0;
    // The game runs the UI on the main thread; tests may run worlds on others, so one table each.
    thread_local std::unordered_map<const std::type_info*, uint32_t> known;
    const std::type_info* t = &typeid(*c);
    if (auto it = known.find(t); it != known.end()) return it->second;
    uint32_t kind = 0;
    // Independent tests, not an else chain: a type deriving from both Graphic and Image must carry
    // both bits, 4 | 8 = 12.
    if (dynamic_cast<const RectTransform*>(c)) kind |= kUiRectTransform;
    if (dynamic_cast<const Canvas*>(c)) kind |= kUiCanvas;
    if (dynamic_cast<const Graphic*>(c)) kind |= kUiGraphic;
    if (dynamic_cast<const Image*>(c)) kind |= kUiImage;
    if (dynamic_cast<const Text*>(c)) kind |= kUiText;
    if (dynamic_cast<const Selectable*>(c)) kind |= kUiSelectable;
    if (dynamic_cast<const Slider*>(c)) kind |= kUiSlider;
    if (dynamic_cast<const InputField*>(c)) kind |= kUiInputField;
    // A result of 0 is stored too, so non-UI types also skip the casts next time.
    known.emplace(t, kind);
    return kind;
}

}  // namespace engine
