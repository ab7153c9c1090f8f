/*
 * Fits the element's rectangle to its sprite, and does nothing when either is missing.
 */
#include "platform/ui/image.h"

#include "platform/ui/rect_transform.h"

namespace engine {

void Image::SetNativeSize() {
    if (!sprite) return;
    if (RectTransform* rt = rectTransform()) rt->SetSize(sprite->size());
}

}  // namespace engine
