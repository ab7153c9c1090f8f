// The UI toolkit in one include: UI roots and scalers, rectangles, images, text labels,
// buttons, sliders, input fields, the event system, layout, hit testing and the draw list.
// Register the component types once with RegisterUiTypes() before loading content.
#pragma once

#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/confetti.h"
#include "platform/ui/event_system.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/procedural_sprites.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_call.h"
#include "platform/ui/ui_draw_list.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_system.h"

namespace engine {

// Declares every UI component type (fields settable from content, operations by name) and the
// UI enumerations in the core Registry. Safe to call again.
void RegisterUiTypes();

}  // namespace engine
