/*
 * Adds progress to items in the prefs store and shows it as a picture that fills up. The
 * UnlockItem overload without a name picks the first locked item; the named one prepares a
 * display, stores the new total and starts a tween on this object. The tween calls UnlockProgress
 * as the value changes and ProgressComplete at the end, and both work on the slider in
 * _itemSlider. The store decides what is unlocked, _isUnlocked is refreshed from it, and
 * currentItemToUnlock carries a copy of the chosen item through to the completion.
 */
#include "kit/ItemManager.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/base/log.h"
#include "platform/core/field_codec.h"
#include "platform/core/tween.h"
#include "platform/core/world.h"
#include "platform/scene/services.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace engine {

// Reading goes on after a bad key, so one load can report several errors. Each field is read
// before `&& ok`; the other way round, the first failure would skip the remaining fields. Keys
// that are absent leave `out` as it was.
bool FieldCodec<QUORIX::Item>::Read(const Json& j, QUORIX::Item& out, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected " + TypeName() + ", found " + JsonTypeName(j));
    bool ok = true;
    for (auto& [k, v] : j.items()) {
        LoadContext::Scope s(ctx, k);
        if (k == "_name") ok = FieldCodec<std::string>::Read(v, out._name, ctx) && ok;
        else if (k == "_title") ok = FieldCodec<std::string>::Read(v, out._title, ctx) && ok;
        else if (k == "_itemImage") ok = FieldCodec<std::shared_ptr<Sprite>>::Read(v, out._itemImage, ctx) && ok;
        else if (k == "_isUnlocked") ok = FieldCodec<bool>::Read(v, out._isUnlocked, ctx) && ok;
        else ok = ctx.Error("unknown key \"" + k + "\" of an item (_name, _title, _itemImage, _isUnlocked)");
    }
    return ok;
}

}  // namespace engine

namespace QUORIX {

namespace {

std::string Upper(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // The text is changed byte by byte.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The item's name is itself the prefs key, so renaming an item makes it start again from 0, the
// value used for a missing key.
bool StoredAsUnlocked(const std::string& name) {
    return engine::prefs::GetInt(name, 0) >= ItemManager::kUnlockedProgress;
}

// Progress sums stay in range however often they are added to.
int SaturatingAdd(int a, int b) {
    // The sum is made in 64 bits and then clamped: 2147483647 plus 10 stays 2147483647 instead of
    // overflowing.
    long long s = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(s, INT_MIN, INT_MAX));
}

// Serves both layers of both kinds of display: black turns the picture into a silhouette, while
// white leaves its colours unchanged.
void SetUpFilledImage(engine::Image& image, engine::Color color, const std::shared_ptr<engine::Sprite>& picture) {
    image.color = color;
    image.sprite = picture;
    image.type = engine::ImageType::Filled;
    image.fillMethod = engine::FillMethod::Vertical;
}

engine::Text* MakeLabel(engine::World& w, const char* name, engine::Transform* parent, engine::Vec2 position,
                        std::string text) {
    engine::GameObject* go = w.CreateObject(name);
    auto* rt = go->AddComponent<engine::RectTransform>();
    go->AddComponent<engine::CanvasRenderer>();
    auto* label = go->AddComponent<engine::Text>();
    go->transform().SetParent(parent, false);
    // Size and position are set after parenting, so they apply to the rectangle under its final
    // parent.
    rt->SetSize({512, 80});
    rt->SetAnchoredPosition(position);
    label->text = std::move(text);
    label->color = engine::Color::Black();
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->fontSize = 40;
    return label;
}

}  // namespace

std::string ItemManager::Where() const { return "ItemManager (" + gameObject().Path() + ")"; }

void ItemManager::UnlockItem(int progress) {
    // The marks follow the store, so an item that completed (in this run or an earlier one) is
    // passed over at once instead of being tried again.
    for (Item& item : _items) item._isUnlocked = StoredAsUnlocked(item._name);
    for (Item& item : _items)
        if (!item._isUnlocked) {
            // Takes a copy, so later changes to the list do not reach the pending completion.
            currentItemToUnlock = item;
            UnlockItem(item._name, progress);
            return;
        }
    // With no locked item left, the last chosen one is passed on, and the named overload then logs
    // that it is already unlocked.
    if (currentItemToUnlock) {
        // The name must be copied: the named overload assigns or resets currentItemToUnlock, which
        // would change or destroy a string passed by reference from inside it.
        std::string name = currentItemToUnlock->_name;
        UnlockItem(name, progress);
    } else {
        engine::log::Info("All items are unlocked.");
    }
}

// Adds `progress` to one item and animates the change. Unknown names, unlocked items and a missing
// display all return before the store is written. When names repeat, the first item in the list is
// used.
void ItemManager::UnlockItem(const std::string& itemName, int progress) {
    Item* item = nullptr;
    for (Item& it : _items)
        if (it._name == itemName) {
            item = &it;
            break;
        }
    if (!item) {
        // Forgets the earlier choice, so a completion that is still to come does not announce it.
        currentItemToUnlock.reset();
        engine::log::Error("No item of name " + itemName + " found. Please check your item list.");
        return;
    }
    item->_isUnlocked = StoredAsUnlocked(item->_name);
    // Copied after the refresh, so the copy carries the mark that matches the store.
    currentItemToUnlock = *item;
    if (item->_isUnlocked) {
        engine::log::Error(itemName + " is already unlocked.");
        return;
    }

    if (_autoCreateItem) {
        CreateItem(*item);
    } else if (!_itemSlider) {
        engine::log::WarningOnce("ItemManager:slider:" + gameObject().Path(),
                                 Where() +
                                     ": _itemSlider is empty and _autoCreateItem is off; there is no display, "
                                     "so no progress is added.");
        return;
    } else {
        PrepareEditorDisplay(*item);
    }

    if (engine::Text* title = _titleText.Get()) {
        title->text = _useItemNameAsTitle ? Upper(item->_name) + " UNLOCKED" : "NEW ITEM UNLOCKED";
        // An unlocked item has already returned above, so this hides the title; ProgressComplete
        // shows it again once the slider is full.
        title->gameObject().SetActive(item->_isUnlocked);
    }

    int a = engine::prefs::GetInt(item->_name, 0);
    int total = SaturatingAdd(a, progress);
    // Stored before the animation starts, so the display follows a change already made. A stored
    // 30 with a progress of 25 saves 55 at once, then runs from 30 to 55 over one second.
    engine::prefs::SetInt(item->_name, total);
    // Both callbacks are found by name, so these strings have to change together with the methods.
    engine::tween::ValueTo(gameObject(), {.from = static_cast<float>(a),
                                          .to = static_cast<float>(total),
                                          .time = 1,
                                          .easetype = "linear",
                                          .oncomplete = "ProgressComplete",
                                          .onupdate = "UnlockProgress"});
}

// The caller must have checked _itemSlider, which is used here without a test. A missing
// background or fill rectangle is logged, and the rest is still set up.
void ItemManager::PrepareEditorDisplay(const Item& item) {
    engine::Slider* slider = _itemSlider.Get();
    if (engine::Transform* bg = slider->transform().Find("Background")) {
        if (auto* image = bg->gameObject().GetComponent<engine::Image>())
            SetUpFilledImage(*image, engine::Color::Black(), item._itemImage);
    } else {
        engine::log::WarningOnce("ItemManager:background:" + gameObject().Path(),
                                 Where() + ": the display " + slider->gameObject().Path() +
                                     " has no child named \"Background\"; the silhouette is not shown.");
    }
    // The same 0 to 100 range as in CreateItem; ProgressComplete compares against this maximum.
    slider->minValue = 0;
    slider->maxValue = 100;
    if (engine::RectTransform* fill = slider->fillRect.Get()) {
        if (auto* image = fill->gameObject().GetComponent<engine::Image>())
            SetUpFilledImage(*image, engine::Color::White(), item._itemImage);
    } else {
        engine::log::WarningOnce("ItemManager:fill:" + gameObject().Path(),
                                 Where() + ": the display " + slider->gameObject().Path() +
                                     " has no fill rectangle; the picture does not fill.");
    }
}

void ItemManager::UnlockProgress(float newValue) {
    engine::Slider* slider = _itemSlider.Get();
    if (!slider) return;
    slider->SetValue(newValue);
    if (engine::Text* label = _progressText.Get()) {
        std::string text = PROGRESS;
        // The number is read back from the slider, so the label agrees with the bar, and its
        // fraction is dropped: 42.7 prints as 42. PROGRESS must contain "{0}", or replace throws.
        text.replace(text.find("{0}"), 3, std::to_string(static_cast<int>(slider->value())));
        label->text = text;
    }
}

void ItemManager::ProgressComplete() {
    engine::Slider* slider = _itemSlider.Get();
    // The tween ends after every addition, full or not: a run that stops at 55 of 100 returns here
    // and announces nothing.
    if (!slider || slider->value() != slider->maxValue) return;
    Extentions::Show(_titleText.Get());
    if (engine::GameObject* effect = _backgroundParticles.Get()) {
        if (!world().Instantiate(*effect, _canvas.Get()))
            engine::log::WarningOnce("ItemManager:particles:" + gameObject().Path(),
                                     Where() + ": _backgroundParticles could not be instantiated.");
        engine::Transform& t = slider->transform();
        // Later siblings draw on top in the UI, so moving the display to the end keeps it in front
        // of the particles just added.
        if (t.parent()) t.SetSiblingIndex(t.parent()->childCount() - 1);
    }
    if (currentItemToUnlock) {
        // A listener may call UnlockItem and replace currentItemToUnlock during the event, so it
        // is handed a separate copy.
        Item unlocked = *currentItemToUnlock;
        OnItemUnlocked.Raise(unlocked);
    }
    engine::tween::PunchScale(slider->gameObject(), {.amount = {1.2f, 1.2f, 1.2f}, .time = 1});
}

// Builds a complete display at the size of the item's texture and stores its parts in the same
// fields that a display made in the editor uses, so the tween callbacks need not know which kind
// they drive.
void ItemManager::CreateItem(const Item& item) {
    float w = 100, h = 100;
    if (item._itemImage && item._itemImage->texture) {
        w = static_cast<float>(item._itemImage->texture->width);
        h = static_cast<float>(item._itemImage->texture->height);
    } else {
        engine::log::WarningOnce(
            "ItemManager:picture:" + item._name,
            Where() + ": item \"" + item._name + "\" has no picture; its display is built 100 x 100 without one.");
    }
    engine::World& wd = world();
    // Replaces any _canvas set before; ProgressComplete puts its particles under this one.
    _canvas = &SetUpCanvas()->transform();

    engine::GameObject* newItem = wd.CreateObject("NewItem");
    auto* itemRect = newItem->AddComponent<engine::RectTransform>();
    newItem->AddComponent<engine::CanvasRenderer>();
    auto* slider = newItem->AddComponent<engine::Slider>();
    newItem->transform().SetParent(_canvas.Get(), false);
    itemRect->SetSize({w, h});

    // Made and parented before the fill, so the coloured picture draws over the silhouette.
    engine::GameObject* background = wd.CreateObject("Background");
    auto* bgRect = background->AddComponent<engine::RectTransform>();
    background->AddComponent<engine::CanvasRenderer>();
    auto* bgImage = background->AddComponent<engine::Image>();
    SetUpFilledImage(*bgImage, engine::Color::Black(), item._itemImage);
    background->transform().SetParent(&newItem->transform(), false);
    bgRect->SetSize({w, h});

    engine::GameObject* fill = wd.CreateObject("FillImage");
    auto* fillRect = fill->AddComponent<engine::RectTransform>();
    fill->AddComponent<engine::CanvasRenderer>();
    auto* fillImage = fill->AddComponent<engine::Image>();
    SetUpFilledImage(*fillImage, engine::Color::White(), item._itemImage);
    fill->transform().SetParent(&newItem->transform(), false);
    fillRect->StretchToParent();

    // Half the picture plus half the label's height of 80, so the labels touch the picture's
    // edges: a height of 100 gives 90, and the title then spans 50 to 130 above the centre.
    float offset = h / 2 + 40;
    engine::Text* title = MakeLabel(wd, "TitleText", _canvas.Get(), {0, offset}, Upper(item._name));
    engine::Text* progress = MakeLabel(wd, "ProgressText", _canvas.Get(), {0, -offset}, "");

    // The slider serves as a display, so the player cannot drag it or navigate to it.
    slider->interactable = false;
    slider->transition = engine::Transition::None;
    slider->navigation = engine::Navigation::None;
    slider->fillRect = fillRect;
    slider->direction = engine::SliderDirection::BottomToTop;
    slider->minValue = 0;
    slider->maxValue = 100;
    // Sets the start value without telling the slider's listeners, as no progress has been made
    // yet.
    slider->SetValueWithoutNotify(0);

    _itemSlider = slider;
    _titleText = title;
    _progressText = progress;
}

// Prefers an object named "Canvas", then takes an object with a canvas component, and builds its
// own root last. An existing one is returned with its settings untouched.
engine::GameObject* ItemManager::SetUpCanvas() {
    engine::World& w = world();
    engine::GameObject* canvas = w.Find("Canvas");
    if (!canvas)
        if (auto* c = w.FindObjectOfType<engine::Canvas>()) canvas = &c->gameObject();
    if (!canvas) {
        canvas = w.CreateObject("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        auto* root = canvas->AddComponent<engine::Canvas>();
        root->renderMode = engine::RenderMode::ScreenSpaceOverlay;
        auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1080, 1920};
        canvas->AddComponent<engine::GraphicRaycaster>();
    }
    // Checked even when the canvas was found, because UI input needs an event system as well as a
    // canvas.
    if (!w.Find("EventSystem")) {
        engine::GameObject* es = w.CreateObject("EventSystem");
        es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
    }
    return canvas;
}

}  // namespace QUORIX
