// The kit's UI pieces as content sets them up (tests/fixtures/hud/scenes): the settings menu and
// the developer gate pressed through the UI event system, and the rewards scene with its
// prepared item display and a coin animator cloning a stored template.
#include <stdexcept>

#include "audio/GameSettings.h"
#include "game/ui/hud_fixture.h"
#include "kit/CoinAnimator.h"
#include "kit/DeveloperOptions.h"
#include "kit/ItemManager.h"
#include "platform/scene/audio_components.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

// Scene-driven tests: each loads a JSON scene and acts on objects found by path, so the wiring
// stored in the content is exercised along with the components. The event lists and the password
// are static and outlive the world of a single test, which is why they are cleared both before and
// after each one.
class ContentScenes : public hud_test::Fixture {
protected:
    ContentScenes() : hud_test::Fixture(havoc_test::FixtureDir("hud")) {}
    void SetUp() override {
        QUORIX::DeveloperOptions::OnSwitchedDevMode.Reset();
        QUORIX::DeveloperOptions::Password.reset();
        // Listeners in these tests are lambdas holding references to locals of the test body. Left
        // subscribed, they would dangle once that test returns, so TearDown runs this same reset.
        QUORIX::ItemManager::OnItemUnlocked.Reset();
    }
    void TearDown() override { SetUp(); }
    // A failed ASSERT here returns from Load only, not from the calling test. The test then goes
    // on without the scene, and its next lookup reports the missing object.
    void Load(const std::string& scene) {
        ASSERT_TRUE(world().LoadSceneFile("scenes/" + scene))
            << (world().LastLoadErrors().empty() ? "" : world().LastLoadErrors()[0]);
        // One frame runs before the layout, so the components have had an update by the time
        // rectangles are computed for a 1080 x 1920 portrait screen.
        w->Frames(1);
        LayoutUi(world(), 1080, 1920);
    }
    // Returns a reference so tests can chain calls without null checks. It finds active objects
    // only, so a hidden panel or title has to be reached through a component that points to it.
    GameObject& Find(const std::string& path) {
        GameObject* go = world().Find(path);
        // gtest reports the exception as a failure of the test.
        if (!go) throw std::runtime_error("no active object " + path);
        return *go;
    }
    // Sends one pointer event with the fixed pointer id 1, so a Down and a later Up belong to the
    // same press. The result is whatever the UI dispatch returns.
    bool Pointer(PointerPhase phase, Vec2 at) {
        InputEvent e;
        e.kind = InputEventKind::Pointer;
        e.pointer = {phase, 1, at};
        return DispatchUiEvent(world(), e);
    }
    void Tap(const std::string& path) {
        // The layout is refreshed for every tap, because an earlier tap may have shown or hidden
        // objects and the centre is read from the rectangles.
        LayoutUi(world());
        Vec2 c = GetScreenCenter(Find(path));
        // Down and Up land on the same point with no frame in between, which makes a click but
        // never a hold. Tests of the hold gesture send the two phases themselves.
        Pointer(PointerPhase::Down, c);
        Pointer(PointerPhase::Up, c);
    }
};

TEST_F(ContentScenes, SettingsMenuButtons) {
    Load("settings_menu.json");
    EXPECT_FALSE(audio_listener::paused());
    // Each tap flips the setting, so two taps on Sound give paused with "True", then running with
    // "False". The audio state and the stored preference are checked together because both must
    // follow the same tap.
    Tap("/Canvas/Sound");
    EXPECT_TRUE(audio_listener::paused());
    EXPECT_EQ(prefs::GetString("Sound"), "True");
    Tap("/Canvas/Sound");
    EXPECT_FALSE(audio_listener::paused());
    EXPECT_EQ(prefs::GetString("Sound"), "False");
    Tap("/Canvas/Vibrate");
    EXPECT_EQ(prefs::GetString("Vibrate"), "True");
    EXPECT_TRUE(haptics::Enabled());
    Tap("/Canvas/Privacy");
    Tap("/Canvas/Rate");
    Tap("/Canvas/MoreGames");
    // The list is compared as a whole, so it checks the order of the three taps and also that no
    // earlier button opened a page.
    EXPECT_EQ(application::OpenedUrls(),
              (std::vector<std::string>{"https://example.org/privacy", "https://example.org/store",
                                        "https://example.org/more"}));
}

TEST_F(ContentScenes, HoldingTheLogoOpensTheLoginAndThePasswordSwitchesDeveloperModeOn) {
    Load("settings_menu.json");
    std::vector<bool> switched;
    QUORIX::DeveloperOptions::OnSwitchedDevMode.Subscribe([&](bool on) { switched.push_back(on); });
    Vec2 logo = GetScreenCenter(Find("/Canvas/Logo"));
    auto* dev = world().FindObjectOfType<QUORIX::DeveloperOptions>();
    ASSERT_NE(dev, nullptr);
    // The press stays down while time runs: 4.9 s is still too short, and 4.9 + 0.15 = 5.05 s is
    // enough to open the panel.
    EXPECT_TRUE(Pointer(PointerPhase::Down, logo));
    EXPECT_TRUE(dev->IsDown());
    w->Seconds(4.9);
    EXPECT_FALSE(dev->_loginPanel->activeSelf());
    w->Seconds(0.15);
    Pointer(PointerPhase::Up, logo);
    ASSERT_TRUE(dev->_loginPanel->activeSelf());

    // Typed text goes to the input field that was tapped last, so the field is tapped again before
    // the second attempt.
    Tap("/Canvas/LoginPanel/Password");
    DispatchUiText(world(), "open-sesame 42");
    Tap("/Canvas/LoginPanel/Login");
    EXPECT_TRUE(switched.empty()) << "the letter case counts";
    EXPECT_EQ(Find("/Canvas/LoginPanel/Password").GetComponent<InputField>()->text, "");

    Tap("/Canvas/LoginPanel/Password");
    DispatchUiText(world(), "Open-Sesame 42");
    // The visible label shows one asterisk per typed character, 14 for this password, while the
    // field itself keeps the real text for the login.
    EXPECT_EQ(Find("/Canvas/LoginPanel/Password/Shown").GetComponent<Text>()->text, std::string(14, '*'));
    Tap("/Canvas/LoginPanel/Login");
    EXPECT_EQ(switched, std::vector<bool>{true});
    EXPECT_FALSE(dev->_loginPanel->activeSelf());
    ASSERT_TRUE(dev->_devModeOffButton->activeSelf());

    Tap("/Canvas/DevModeOff");
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));
    EXPECT_FALSE(dev->_devModeOffButton->activeSelf());
}

TEST_F(ContentScenes, PreparedItemDisplayCompletesWithTheGlowBehindIt) {
    Load("rewards.json");
    auto* items = world().FindObjectOfType<QUORIX::ItemManager>();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->_items.size(), 2u);
    std::vector<std::string> unlocked;
    QUORIX::ItemManager::OnItemUnlocked.Subscribe([&](const QUORIX::Item& i) { unlocked.push_back(i._name); });
    items->UnlockItem(100);
    // The title is hidden while the bar fills, so it is taken from the manager's own reference; a
    // lookup by path would throw here.
    GameObject& title = items->_titleText->gameObject();
    EXPECT_EQ(title.Path(), "Canvas/Title");
    EXPECT_EQ(items->_titleText->text, "SWORD UNLOCKED");
    EXPECT_FALSE(title.activeSelf());
    w->Seconds(1.05);
    EXPECT_TRUE(title.activeSelf());
    EXPECT_EQ(Find("/Canvas/Progress").GetComponent<Text>()->text, "PROGRESS : 100%");
    EXPECT_EQ(unlocked, std::vector<std::string>{"sword"});
    int glows = 0;
    // rfind with position 0 can match only at the start of the name, so this counts the roots
    // whose name begins with UnlockGlow, whatever suffix follows.
    for (GameObject* r : world().Roots()) glows += r->name.rfind("UnlockGlow", 0) == 0;
    EXPECT_EQ(glows, 1) << "the glow plays at the scene root: no display was built";
    Transform& display = Find("/Canvas/Display").transform();
    EXPECT_EQ(display.GetSiblingIndex(), display.parent()->childCount() - 1) << "the display draws on top";
    // The sword already stands at 100, so the call without a name passes it over and the 50 is
    // stored for the shield.
    items->UnlockItem(50);
    EXPECT_EQ(prefs::GetInt("shield"), 50) << "the next call moves on to the next item";
}

TEST_F(ContentScenes, CoinAnimatorClonesTheStoredTemplateIntoTheCustomArea) {
    Load("rewards.json");
    auto* coins = world().FindObjectOfType<QUORIX::CoinAnimator>();
    ASSERT_NE(coins, nullptr);
    EXPECT_TRUE(coins->enabled());
    EXPECT_FALSE(coins->_coinImage) << "no template is made with a stored one";
    // Half of 80 is 40, so 460 and 260 correspond to an area of 500 x 300.
    EXPECT_EQ(coins->Width, 460) << "the area less half the template's 80-unit coin";
    EXPECT_EQ(coins->Height, 260);
    coins->AnimateCoins();
    GameObject& area = Find("/Canvas/Area");
    // Only one coin exists right after the call; the others are spawned as time passes.
    ASSERT_EQ(area.transform().childCount(), 1);
    GameObject& coin = area.transform().GetChild(0)->gameObject();
    EXPECT_TRUE(coin.activeSelf());
    Vec2 p = RectOf(coin)->anchoredPosition();
    // Positions are measured from the middle of the area, so the limits are half of Width and
    // Height: 460 / 2 = 230 and 260 / 2 = 130.
    EXPECT_LE(std::fabs(p.x), 230.0f);
    EXPECT_LE(std::fabs(p.y), 130.0f);
    EXPECT_EQ(RectOf(coin)->size(), (Vec2{80, 80}));
    w->Seconds(0.6);
    EXPECT_EQ(area.transform().childCount(), 0) << "all four landed";
}

}  // namespace
