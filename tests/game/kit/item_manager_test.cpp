/*
 * Checks the item manager, which adds percentages to an item's stored progress, animates a slider
 * from the old value to the new one and announces the item once it reaches 100. Progress is kept
 * in the preferences under the item's name, so tests seed or read it there, and the marks on the
 * items are brought up to date from it. A call names an item or lets the manager choose the next
 * locked one. The display is either prepared by the test or built by the manager, and completion
 * is seen only after about a second of game time.
 */
#include "game/ui/hud_fixture.h"
#include "kit/ItemManager.h"
#include "platform/ui/event_system.h"
#include "platform/ui/sprite.h"

using namespace engine;
using QUORIX::Item;
using QUORIX::ItemManager;

namespace {

// Makes a sprite over a blank texture of the given size; only the size matters, because a built
// display takes its measurements from it.
std::shared_ptr<Sprite> Picture(int w, int h) { return Sprite::Create("pic", std::make_shared<Texture>("pic", w, h)); }

// Records the names of unlocked items from the static event. The recorder captures the fixture, so
// the event is reset before subscribing and again in TearDown.
class Items : public hud_test::Fixture {
protected:
    void SetUp() override {
        QUORIX::ItemManager::OnItemUnlocked.Reset();
        token = ItemManager::OnItemUnlocked.Subscribe([this](const Item& i) { unlocked.push_back(i._name); });
    }
    void TearDown() override { ItemManager::OnItemUnlocked.Reset(); }

    // Creates a manager whose items all start locked, with a 256 x 512 picture each. With
    // autoCreate false the manager does not build a display, so a test must supply one or expect
    // the warning.
    ItemManager* Manager(std::vector<std::string> names, bool autoCreate = true) {
        GameObject* go = world().CreateObject("Items");
        auto* m = go->AddComponent<ItemManager>();
        for (auto& n : names) m->_items.push_back({n, "Title " + n, Picture(256, 512), false});
        m->_autoCreateItem = autoCreate;
        return m;
    }
    // A display prepared in content: a slider with a "Background" child and a fill image.
    Slider* PreparedDisplay(ItemManager& m) {
        GameObject* canvas = CanvasRoot("Canvas");
        GameObject* display = UiObject("Display", canvas);
        auto* slider = display->AddComponent<Slider>();
        // The manager looks this child up by its name, so the name has to stay exactly
        // "Background".
        UiObject("Background", display)->AddComponent<Image>();
        GameObject* fill = UiObject("Fill", display);
        fill->AddComponent<Image>();
        // The fill image is reached through the slider's fillRect, not by name, so any name would
        // do for that object.
        slider->fillRect = RectOf(*fill);
        m._itemSlider = slider;
        m._titleText = Label("Title", canvas);
        m._progressText = Label("Progress", canvas);
        return slider;
    }
    std::vector<std::string> unlocked;
    // Kept so that a test can remove this one listener without resetting the whole event.
    QUORIX::KitEvent<const Item&>::Token token;
};

TEST_F(Items, AnEmptyListLogsThatAllAreUnlocked) {
    ItemManager* m = Manager({});
    m->UnlockItem(10);
    EXPECT_EQ(log.Count(LogLevel::Info, "All items are unlocked."), 1);
    // No tween on the manager means that no fill was started for the empty list.
    EXPECT_EQ(world().tweens().CountOn(m->gameObject()), 0);
}

TEST_F(Items, AnUnknownNameIsAnErrorNamingIt) {
    ItemManager* m = Manager({"sword"});
    m->UnlockItem("ghost", 10);
    EXPECT_EQ(log.Count(LogLevel::Error, "No item of name ghost found. Please check your item list."), 1);
    // A failed lookup must leave nothing behind: no stored progress and no current item.
    EXPECT_FALSE(prefs::HasKey("ghost"));
    EXPECT_FALSE(m->currentItemToUnlock);
    m->UnlockItem("Sword", 10);
    EXPECT_EQ(log.Count(LogLevel::Error, "No item of name Sword found."), 1) << "names compare exactly";
}

TEST_F(Items, ProgressAddsUpAndOnlyTheCallReaching100Completes) {
    ItemManager* m = Manager({"sword"});
    // Each pair is the stored total and the value shown after adding 40. The third call stores 80
    // + 40 = 120 uncapped, while the slider stops at its maximum of 100.
    const std::pair<int, float> steps[] = {{40, 40}, {80, 80}, {120, 100}};
    int call = 0;
    for (auto& [stored, shown] : steps) {
        SCOPED_TRACE(++call);
        m->UnlockItem("sword", 40);
        EXPECT_EQ(prefs::GetInt("sword"), stored);
        EXPECT_FALSE(m->_titleText->gameObject().activeSelf()) << "the title is hidden while it fills";
        // The fill takes one second of game time; the extra 0.05 s lets the last frame and the
        // completion run.
        w->Seconds(1.05);
        EXPECT_EQ(m->_itemSlider->value(), shown);
        EXPECT_EQ(m->_progressText->text, "PROGRESS : " + std::to_string(static_cast<int>(shown)) + "%");
        EXPECT_EQ(m->_titleText->gameObject().activeSelf(), call == 3);
        // The event comes only with the third call, which crosses 100; the totals of 40 and 80
        // finish their fill silently.
        EXPECT_EQ(unlocked.size(), call == 3 ? 1u : 0u);
    }
    EXPECT_EQ(unlocked, std::vector<std::string>{"sword"});
    // The fill is over by now, so the single tween left on the slider is the one that marks
    // completion.
    EXPECT_EQ(world().tweens().CountOn(m->_itemSlider->gameObject()), 1) << "the display punches";
}

TEST_F(Items, TheDisplayAnimatesFromTheStoredProgress) {
    ItemManager* m = Manager({"sword"});
    prefs::SetInt("sword", 40);
    m->UnlockItem("sword", 40);
    // After one frame the bar must still be close to the stored 40. A fill that began at 0 would
    // fail the lower limit.
    w->Frames(1);
    EXPECT_GE(m->_itemSlider->value(), 40);
    EXPECT_LT(m->_itemSlider->value(), 42);
    w->Seconds(0.5);
    // Half a second is half of the way from 40 to 80, which gives 60; the tolerance covers the
    // frame steps.
    EXPECT_NEAR(m->_itemSlider->value(), 60, 1.5);
    // The label drops the fraction instead of rounding, so 57.9 reads 57% and the text cannot
    // claim 100% before the bar is full.
    m->UnlockProgress(57.9f);
    EXPECT_EQ(m->_progressText->text, "PROGRESS : 57%");
}

TEST_F(Items, StoredProgressOf100OrMoreCountsAsUnlocked) {
    // Both the exact limit and a total above it are tried, since stored totals are not capped.
    for (int stored : {100, 150}) {
        SCOPED_TRACE(stored);
        log.Clear();
        ItemManager* m = Manager({"shield"});
        prefs::SetInt("shield", stored);
        m->UnlockItem("shield", 10);
        EXPECT_EQ(log.Count(LogLevel::Error, "shield is already unlocked."), 1);
        EXPECT_EQ(prefs::GetInt("shield"), stored) << "nothing is added";
        EXPECT_EQ(world().tweens().CountOn(m->gameObject()), 0) << "no display opens";
        // The item was created locked, so this mark comes from the stored progress.
        EXPECT_TRUE(m->_items[0]._isUnlocked);
        // The manager is destroyed at once so that the next round starts with a single one.
        world().DestroyImmediate(&m->gameObject());
    }
}

TEST_F(Items, ACompletedItemIsPassedOverWithoutTryingItAgain) {
    ItemManager* m = Manager({"sword", "shield"});
    m->UnlockItem(60);
    // The second call follows without any wait: progress is stored when the call is made, not when
    // the fill ends, so 60 + 60 = 120 is counted at once.
    m->UnlockItem(60);  // sword: 120, complete
    w->Seconds(1.05);
    ASSERT_EQ(unlocked, std::vector<std::string>{"sword"});
    // Clearing the log makes the count below cover only the call that has to choose the next item.
    log.Clear();
    m->UnlockItem(30);
    EXPECT_EQ(log.Count(LogLevel::Error, "already unlocked"), 0) << "the marks were refreshed first";
    EXPECT_EQ(prefs::GetInt("shield"), 30);
    EXPECT_EQ(prefs::GetInt("sword"), 120);
    EXPECT_EQ(m->currentItemToUnlock->_name, "shield");
}

TEST_F(Items, ProgressFromAnEarlierRunIsHonouredBeforeChoosing) {
    // The progress is stored before the manager exists, as if left by an earlier session, while
    // the item itself is still marked locked.
    prefs::SetInt("sword", 100);
    ItemManager* m = Manager({"sword", "shield"});
    EXPECT_FALSE(m->_items[0]._isUnlocked) << "the editor's mark";
    // The marks are refreshed from the preferences before an item is chosen, so the 25 goes to the
    // shield and the sword is not even tried.
    m->UnlockItem(25);
    EXPECT_EQ(prefs::GetInt("shield"), 25);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(Items, WhenEveryItemIsUnlockedTheLastOneIsTriedAndRefused) {
    ItemManager* m = Manager({"sword"});
    m->UnlockItem(100);
    w->Seconds(1.05);
    // No locked item is left to move to, so the manager keeps the sword as its current item and
    // refuses it by name. The message for an empty list belongs to the case without any current
    // item.
    m->UnlockItem(10);
    EXPECT_EQ(log.Count(LogLevel::Error, "sword is already unlocked."), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "All items are unlocked."), 0) << "a current item exists";
    EXPECT_EQ(prefs::GetInt("sword"), 100);
}

TEST_F(Items, TitleTexts) {
    ItemManager* m = Manager({"sword"});
    m->UnlockItem("sword", 10);
    EXPECT_EQ(m->_titleText->text, "NEW ITEM UNLOCKED");
    m->_useItemNameAsTitle = true;
    m->UnlockItem("sword", 10);
    // The text is built from the item's name in capitals; the separate "Title sword" given by the
    // fixture does not appear.
    EXPECT_EQ(m->_titleText->text, "SWORD UNLOCKED");
}

// Starts with neither canvas nor event system, so the manager has to create the whole hierarchy.
// The expected sizes follow from the 256 x 512 picture, and a change to that size in the fixture
// changes the numbers here.
TEST_F(Items, TheBuiltDisplayIsSizedByThePicture) {
    ItemManager* m = Manager({"sword"});
    m->UnlockItem("sword", 10);
    GameObject* canvas = world().Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_NE(canvas->GetComponent<Canvas>(), nullptr);
    ASSERT_NE(canvas->GetComponent<CanvasScaler>(), nullptr);
    EXPECT_EQ(canvas->GetComponent<CanvasScaler>()->referenceResolution, (Vec2{1080, 1920}));
    EXPECT_NE(canvas->GetComponent<GraphicRaycaster>(), nullptr);
    GameObject* events = world().Find("EventSystem");
    ASSERT_NE(events, nullptr);
    EXPECT_NE(events->GetComponent<EventSystem>(), nullptr);
    EXPECT_NE(events->GetComponent<StandaloneInputModule>(), nullptr);
    EXPECT_EQ(m->_canvas.Get(), &canvas->transform());

    Slider* slider = m->_itemSlider.Get();
    GameObject& item = slider->gameObject();
    EXPECT_EQ(item.name, "NewItem");
    EXPECT_EQ(item.transform().parent(), &canvas->transform());
    EXPECT_EQ(RectOf(item)->size(), (Vec2{256, 512}));
    Transform* bg = item.transform().Find("Background");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(RectOf(bg->gameObject())->size(), (Vec2{256, 512}));
    Image* bgImage = bg->gameObject().GetComponent<Image>();
    // The background draws the picture in black as a silhouette, and the white fill uncovers the
    // same picture on top of it as progress grows.
    EXPECT_EQ(bgImage->color, Color::Black());
    EXPECT_EQ(bgImage->type, ImageType::Filled);
    EXPECT_EQ(bgImage->fillMethod, FillMethod::Vertical);
    EXPECT_EQ(bgImage->sprite, m->_items[0]._itemImage);
    ASSERT_TRUE(slider->fillRect);
    GameObject& fill = slider->fillRect->gameObject();
    EXPECT_EQ(fill.name, "FillImage");
    EXPECT_EQ(fill.transform().parent(), &item.transform());
    EXPECT_EQ(fill.GetComponent<Image>()->color, Color::White());
    // Anchors at opposite corners stretch the fill over its parent, so its size follows the item.
    EXPECT_EQ(slider->fillRect->anchorMin, (Vec2{0, 0}));
    EXPECT_EQ(slider->fillRect->anchorMax, (Vec2{1, 1}));
    EXPECT_EQ(slider->fillRect->size(), (Vec2{256, 512})) << "covers its parent";
    // The slider serves only as a progress display, so input, colour transitions and navigation
    // are all switched off.
    EXPECT_FALSE(slider->interactable);
    EXPECT_EQ(slider->transition, Transition::None);
    EXPECT_EQ(slider->navigation, Navigation::None);
    EXPECT_EQ(slider->direction, SliderDirection::BottomToTop);
    // The range equals the percentage scale, so a progress value can be assigned to the slider
    // without conversion.
    EXPECT_EQ(slider->minValue, 0);
    EXPECT_EQ(slider->maxValue, 100);

    Text* title = m->_titleText.Get();
    EXPECT_EQ(title->gameObject().name, "TitleText");
    EXPECT_EQ(title->gameObject().transform().parent(), &canvas->transform());
    EXPECT_EQ(RectOf(title->gameObject())->size(), (Vec2{512, 80}));
    // 296 is half the picture's height plus half the label's, 256 + 40, so the title sits directly
    // above the picture. The progress label mirrors it below at -296.
    EXPECT_EQ(RectOf(title->gameObject())->anchoredPosition(), (Vec2{0, 296}));
    EXPECT_EQ(title->color, Color::Black());
    EXPECT_EQ(title->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(title->fontSize, 40);
    Text* progress = m->_progressText.Get();
    EXPECT_EQ(progress->gameObject().name, "ProgressText");
    EXPECT_EQ(RectOf(progress->gameObject())->anchoredPosition(), (Vec2{0, -296}));
    EXPECT_EQ(RectOf(progress->gameObject())->size(), (Vec2{512, 80}));
}

TEST_F(Items, AnExistingCanvasAndEventSystemAreUsed) {
    GameObject* canvas = CanvasRoot("Canvas");
    world().CreateObject("EventSystem")->AddComponent<EventSystem>();
    ItemManager* m = Manager({"sword"});
    m->UnlockItem("sword", 10);
    EXPECT_EQ(m->_canvas.Get(), &canvas->transform());
    // Both are counted by name among the scene roots, so a duplicate created next to the existing
    // one would show as 2.
    int canvases = 0, systems = 0;
    for (GameObject* r : world().Roots()) {
        canvases += r->name == "Canvas";
        systems += r->name == "EventSystem";
    }
    EXPECT_EQ(canvases, 1);
    EXPECT_EQ(systems, 1);
}

TEST_F(Items, APreparedDisplayTakesThePicture) {
    ItemManager* m = Manager({"sword"}, false);
    Slider* slider = PreparedDisplay(*m);
    m->UnlockItem("sword", 100);
    // The manager sets the range itself, so prepared content need not store 0 and 100.
    EXPECT_EQ(slider->minValue, 0);
    EXPECT_EQ(slider->maxValue, 100);
    Image* bg = slider->transform().Find("Background")->gameObject().GetComponent<Image>();
    EXPECT_EQ(bg->color, Color::Black());
    EXPECT_EQ(bg->sprite, m->_items[0]._itemImage);
    EXPECT_EQ(bg->type, ImageType::Filled);
    EXPECT_EQ(bg->fillMethod, FillMethod::Vertical);
    Image* fill = slider->fillRect->gameObject().GetComponent<Image>();
    EXPECT_EQ(fill->color, Color::White());
    EXPECT_EQ(fill->sprite, m->_items[0]._itemImage);
    w->Seconds(1.05);
    EXPECT_EQ(m->_progressText->text, "PROGRESS : 100%");
    EXPECT_TRUE(m->_titleText->gameObject().activeSelf());
    EXPECT_EQ(unlocked, std::vector<std::string>{"sword"});
    // NewItem is the name of a display the manager builds, so its absence shows that the prepared
    // one was used.
    EXPECT_EQ(world().Find("NewItem"), nullptr) << "no display is built";
}

TEST_F(Items, NoDisplayAtAllWarnsNamingTheManagerAndAddsNothing) {
    ItemManager* m = Manager({"sword"}, false);
    m->UnlockItem("sword", 10);
    // The warning is found by the name of the object carrying the manager, which lets a scene
    // author locate it.
    EXPECT_EQ(log.Count(LogLevel::Warning, "Items"), 1);
    // The display is settled before progress is stored, so a call that can show nothing leaves the
    // preferences untouched.
    EXPECT_FALSE(prefs::HasKey("sword"));
}

TEST_F(Items, APreparedDisplayWithoutBackgroundOrFillWarnsAndStillCompletes) {
    ItemManager* m = Manager({"sword"}, false);
    GameObject* display = UiObject("Display");
    // Only the slider is set; there is no background, fill, title or progress label. Each missing
    // image is reported, and the unlock must still reach its listeners.
    m->_itemSlider = display->AddComponent<Slider>();
    m->UnlockItem("sword", 100);
    EXPECT_TRUE(log.Contains("\"Background\""));
    EXPECT_TRUE(log.Contains("no fill rectangle"));
    w->Seconds(1.05);
    EXPECT_EQ(unlocked, std::vector<std::string>{"sword"});
}

TEST_F(Items, ListenersCanLeave) {
    ItemManager::OnItemUnlocked.Unsubscribe(token);
    // SetUp called Reset before subscribing, so the listener that remains is one that Reset leaves
    // in place.
    EXPECT_EQ(ItemManager::OnItemUnlocked.ListenerCount(), 1u) << "the listener that does nothing stays";
    ItemManager* m = Manager({"sword"});
    // The unlock completes with no recorder attached, which shows that the event can be raised
    // after a listener has left.
    m->UnlockItem(100);
    w->Seconds(1.05);
    EXPECT_TRUE(unlocked.empty());
}

}  // namespace
