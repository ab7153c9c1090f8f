// Declares the UI component types and enumerations in the core Registry, so content can build
// UI layouts and buttons can call operations by name.
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"

namespace engine {

// The strings are the names content uses, so a C++ member can be renamed by changing its pointer
// alone, while changing a string breaks the content that mentions it. Enum numbers are written by
// hand and have to follow the enumerators.
void RegisterUiTypes() {
    DeclareEnum<RenderMode>("RenderMode", {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}});
    DeclareEnum<ScaleMode>("ScaleMode",
                           {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"ConstantPhysicalSize", 2}});
    DeclareEnum<ScreenMatchMode>("ScreenMatchMode", {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});
    // Filled is 3 and 2 is left out, so the numbers must not be closed up into a plain sequence.
    DeclareEnum<ImageType>("ImageType", {{"Simple", 0}, {"Sliced", 1}, {"Filled", 3}});
    // These run one lower than the draw list's UiFill, which starts with None: Horizontal is 0
    // here and 1 there. A value therefore cannot be cast straight from one to the other.
    DeclareEnum<FillMethod>("FillMethod",
                            {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}});
    // The nine anchors count row by row, so a value is row * 3 + column: LowerCenter is 2 * 3 + 1
    // = 7.
    DeclareEnum<TextAnchor>("TextAnchor", {{"UpperLeft", 0},
                                           {"UpperCenter", 1},
                                           {"UpperRight", 2},
                                           {"MiddleLeft", 3},
                                           {"MiddleCenter", 4},
                                           {"MiddleRight", 5},
                                           {"LowerLeft", 6},
                                           {"LowerCenter", 7},
                                           {"LowerRight", 8}});
    DeclareEnum<Transition>("Transition", {{"None", 0}, {"ColorTint", 1}});
    DeclareEnum<Navigation>("Navigation", {{"None", 0}, {"Automatic", 1}});
    // Values 0 and 1 run along the horizontal axis, 2 and 3 along the vertical one.
    DeclareEnum<SliderDirection>("SliderDirection",
                                 {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});
    DeclareEnum<ContentType>("ContentType", {{"Standard", 0}, {"Password", 1}, {"IntegerNumber", 2}});

    Registry& r = Registry::Get();
    // Operations receive a generic Value; a 2D argument uses x and y of its vector, and a further
    // component is ignored.
    auto vec2 = [](const Value& v) { return Vec2{v.v.x, v.v.y}; };

    // anchoredPosition, offsetMin and offsetMax bind to separate content members, so setting those
    // fields does not go through SetAnchoredPosition, which the operation of that name does call.
    // The lambdas are wrapped in std::function because a lambda's parameter types cannot be
    // deduced by a template expecting a function type.
    r.Type<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("anchoredPosition", &RectTransform::contentAnchoredPosition_)
        .Field("offsetMin", &RectTransform::contentOffsetMin_)
        .Field("offsetMax", &RectTransform::contentOffsetMax_)
        .Op("SetAnchoredPosition", std::function<void(RectTransform&, const Value&)>(
                                       [vec2](RectTransform& t, const Value& v) { t.SetAnchoredPosition(vec2(v)); }))
        .Op("SetSize", std::function<void(RectTransform&, const Value&)>(
                           [vec2](RectTransform& t, const Value& v) { t.SetSize(vec2(v)); }));

    // The layout walk reads sortingOrder and overrideSorting afresh each time, so a change made
    // through these fields shows up in the next pass without further notice.
    r.Type<Canvas>("Canvas")
        .Field("renderMode", &Canvas::renderMode)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting);
    r.Type<CanvasScaler>("CanvasScaler")
        .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    // These three have no fields or operations here; the entries make their names known to the
    // registry.
    r.Type<CanvasRenderer>("CanvasRenderer");
    r.Type<GraphicRaycaster>("GraphicRaycaster");
    r.Type<StandaloneInputModule>("StandaloneInputModule");

    // Holds the fields common to Image and Text, which refer to this entry as their base instead
    // of repeating them.
    r.Type<Graphic>("Graphic", false)
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("useTintRamp", &Graphic::useTintRamp)
        .Field("rampDark", &Graphic::rampDark)
        .Field("rampBright", &Graphic::rampBright);
    // The SetFillAmount operation clamps its argument, so 1.4 is stored as 1. The fillAmount field
    // is bound to the member directly and has no such step here; UiFillTriangles clamps again when
    // it cuts the shape.
    r.Type<Image>("Image")
        .Base<Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("imageType", &Image::type)  // "type" names the component in content
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier)
        .Op("SetNativeSize", &Image::SetNativeSize)
        .Op("SetFillAmount",
            std::function<void(Image&, const Value&)>([](Image& i, const Value& v) { i.fillAmount = Clamp01(v.f); }));
    // Text can be changed in two ways: the text field names the member itself, while the SetText
    // operation calls the method. Anything SetText does beyond storing the string happens only by
    // the second way.
    r.Type<Text>("Text")
        .Base<Graphic>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("bold", &Text::bold)
        .Field("wrap", &Text::wrap)
        .Field("bestFit", &Text::bestFit)
        .Field("bestFitMinSize", &Text::bestFitMinSize)
        .Field("bestFitMaxSize", &Text::bestFitMaxSize)
        .Field("shadowColor", &Text::shadowColor)
        .Field("shadowOffset", &Text::shadowOffset)
        .Field("outlineWidth", &Text::outlineWidth)
        .Op("SetText", &Text::SetText);

    // Button, Slider and InputField name this entry as their base, so a field or operation that
    // all of them share belongs here. SetInteractable reads the boolean part of its Value.
    r.Type<Selectable>("Selectable")
        .Field("interactable", &Selectable::interactable)
        .Field("transition", &Selectable::transition)
        .Field("navigation", &Selectable::navigation)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("highlightedColor", &Selectable::highlightedColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("selectedColor", &Selectable::selectedColor)
        .Field("disabledColor", &Selectable::disabledColor)
        .Field("colorMultiplier", &Selectable::colorMultiplier)
        .Op("Select", &Selectable::Select)
        .Op("SetInteractable", std::function<void(Selectable&, const Value&)>(
                                   [](Selectable& s, const Value& v) { s.interactable = v.b; }));
    r.Type<Button>("Button").Base<Selectable>().Field("onClick", &Button::onClick).Op("Press", &Button::Press);
    // No base is named, so this list is all that the entry itself offers to content.
    r.Type<Confetti>("Confetti")
        .Field("duration", &Confetti::duration)
        .Field("delay", &Confetti::delay)
        .Field("launchSpeed", &Confetti::launchSpeed)
        .Field("gravity", &Confetti::gravity)
        .Field("fallSpeed", &Confetti::fallSpeed)
        .Field("seed", &Confetti::seed)
        .Op("Play", &Confetti::Play);
    // The value field is bound to the stored value_ and bypasses SetValue, so setting it does not
    // depend on whether minValue and maxValue have been set yet. Calls made at run time should use
    // the SetValue operation to go through the method.
    r.Type<Slider>("Slider")
        .Base<Selectable>()
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("direction", &Slider::direction)
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("value", &Slider::value_)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Op("SetValue", &Slider::SetValue);
    // As with Text, the text field and the SetText operation are separate routes to the same
    // content. The two activation operations let an event, such as a button's onClick, start or
    // end editing by name.
    r.Type<InputField>("InputField")
        .Base<Selectable>()
        .Field("text", &InputField::text)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("contentType", &InputField::contentType)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit)
        .Op("SetText", &InputField::SetText)
        .Op("ActivateInputField", &InputField::ActivateInputField)
        .Op("DeactivateInputField", &InputField::DeactivateInputField);

    r.Type<EventSystem>("EventSystem")
        .Field("holdSeconds", &EventSystem::holdSeconds)
        .Field("dragThreshold", &EventSystem::dragThreshold);
    // Only events and no operations: this type is a source of calls and is not itself a target for
    // them.
    r.Type<EventTrigger>("EventTrigger")
        .Field("onPointerDown", &EventTrigger::onPointerDown)
        .Field("onPointerUp", &EventTrigger::onPointerUp)
        .Field("onPointerClick", &EventTrigger::onPointerClick)
        .Field("onHold", &EventTrigger::onHold)
        .Field("onPointerEnter", &EventTrigger::onPointerEnter)
        .Field("onPointerExit", &EventTrigger::onPointerExit);
}

}  // namespace engine
