// ItemManager: rewards that unlock gradually. Each item's progress is summed in the preferences
// store under its name; an item counts as unlocked once the sum reaches 100. UnlockItem adds
// progress and animates the display over one second: the item's picture as a black silhouette
// filling from the bottom in white, a title above ("NEW ITEM UNLOCKED", or "<NAME> UNLOCKED")
// and "PROGRESS : n%" below. When the display reaches 100 the title shows, the optional
// background effect plays behind it, the display punches, and OnItemUnlocked is raised.
// The display is prepared in content (_itemSlider with a child "Background" and a fill
// rectangle) or, with _autoCreateItem, built on the UI root named "Canvas" (made when missing).
//
// Unlocked marks are refreshed from the store before the next item is chosen, and a sum of 100
// or more counts as unlocked, so a completed display never opens again for that item.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/Helper.h"
#include "kit/KitEvent.h"
#include "kit/Singleton.h"
#include "platform/core/field_codec_fwd.h"
#include "platform/core/ref.h"

namespace engine {
class Slider;
class Sprite;
class Text;
}  // namespace engine

namespace QUORIX {

struct Item {
    std::string _name;
    std::string _title;
    std::shared_ptr<engine::Sprite> _itemImage;
    bool _isUnlocked = false;  // Readonly in the editor
};

class ItemManager : public Singleton<ItemManager> {
public:
    static inline KitEvent<const Item&> OnItemUnlocked;

    std::vector<Item> _items;
    bool _useItemNameAsTitle = false;
    bool _autoCreateItem = false;
    engine::Ref<engine::GameObject> _backgroundParticles;
    engine::Ref<engine::Slider> _itemSlider;
    engine::Ref<engine::Text> _titleText;
    engine::Ref<engine::Text> _progressText;
    std::optional<Item> currentItemToUnlock;
    engine::Ref<engine::Transform> _canvas;

    static constexpr const char* PROGRESS = "PROGRESS : {0}%";
    // The stored sum at which an item counts as unlocked.
    static constexpr int kUnlockedProgress = 100;

    // Adds progress to the first item not yet unlocked.
    void UnlockItem(int progress);
    // Adds progress to the named item.
    void UnlockItem(const std::string& itemName, int progress);

    // The tween's update and completion callbacks ("UnlockProgress", "ProgressComplete").
    void UnlockProgress(float newValue);
    void ProgressComplete();

private:
    void CreateItem(const Item& item);
    engine::GameObject* SetUpCanvas();
    void PrepareEditorDisplay(const Item& item);
    std::string Where() const;
};

}  // namespace QUORIX

namespace engine {

// Content writes an item as {"_name": "sword", "_title": "Sword", "_itemImage": "star"}.
template <>
struct FieldCodec<QUORIX::Item> {
    static std::string TypeName() { return "item {_name, _title, _itemImage, _isUnlocked}"; }
    static bool Read(const Json& j, QUORIX::Item& out, LoadContext& ctx);
};

}  // namespace engine
