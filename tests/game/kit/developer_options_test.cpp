/*
 * Drives the hidden developer login through direct method calls on a small hand-built UI: holding
 * the trigger for about five seconds opens the login panel, the right password raises the switch
 * event with true, and switching off raises it with false. The component, its event and its
 * password are shared through the fixture, while the event and password are also static and must
 * be reset around each test. Two tests replace the whole world to read the password from a
 * settings file instead. The last test checks the digest type alone.
 */
#include "game/ui/hud_fixture.h"
#include "kit/DeveloperOptions.h"
#include "platform/ui/input_field.h"

using namespace engine;
using QUORIX::DeveloperOptions;
using QUORIX::PasswordDigest;

namespace {

// The password of these tests only; the game's own is configured as a digest in its settings.
const char* kTestPassword = "Open-Sesame 42";

// Holds a canvas with the login panel, the off button and the trigger that carries the component,
// and records every switch event in order. The raw pointers belong to the current world and are
// valid only until that world is replaced.
class DevOptions : public hud_test::Fixture {
protected:
    void SetUp() override {
        // Reset comes before Subscribe so that exactly one recorder is attached even when a test
        // calls SetUp a second time; otherwise each switch would be recorded twice.
        DeveloperOptions::OnSwitchedDevMode.Reset();
        DeveloperOptions::OnSwitchedDevMode.Subscribe([this](bool on) { switched.push_back(on); });
        // A password set here takes the place of the one in the settings, so most tests need no
        // content files. Tests about the settings clear it again after SetUp.
        DeveloperOptions::Password = PasswordDigest::Make(kTestPassword, {1, 2, 3, 4, 5, 6, 7, 8}, 1000);
        GameObject* canvas = CanvasRoot("Canvas");
        panel = UiObject("LoginPanel", canvas);
        panel->SetActive(false);
        field = UiObject("Password", panel)->AddComponent<InputField>();
        offButton = UiObject("DevModeOff", canvas);
        offButton->SetActive(false);
        GameObject* trigger = UiObject("Logo", canvas);
        dev = trigger->AddComponent<DeveloperOptions>();
        dev->_loginPanel = panel;
        dev->_devModeOffButton = offButton;
        dev->_passwordInputField = field;
    }
    void TearDown() override {
        // The recorder captures this fixture, so it must be gone before the fixture is destroyed.
        DeveloperOptions::OnSwitchedDevMode.Reset();
        DeveloperOptions::Password.reset();
    }
    // Presses, lets game time pass and releases. Releasing does not clear the accumulated time, so
    // consecutive calls add up until the panel opens.
    void Hold(double seconds) {
        dev->SetIsDown(true);
        w->Seconds(seconds);
        dev->SetIsDown(false);
    }
    // Puts the text straight into the field and calls the button handler, so neither focus nor
    // layout matters here.
    void Login(const std::string& typed) {
        field->SetText(typed);
        dev->OnLoginButtonClick();
    }

    std::vector<bool> switched;
    GameObject* panel = nullptr;
    GameObject* offButton = nullptr;
    InputField* field = nullptr;
    DeveloperOptions* dev = nullptr;
};

TEST_F(DevOptions, HeldTimeAddsUpOverShortPresses) {
    Hold(4.9);
    EXPECT_FALSE(panel->activeSelf());
    w->Seconds(3);  // released: nothing accumulates
    // The timer grows by whole frames, hence the tolerance of 0.02 s around 4.9.
    EXPECT_NEAR(dev->timer(), 4.9f, 0.02f);
    dev->SetIsDown(true);
    // The first 4.9 s still count, so another 0.2 s brings the total to 5.1 and opens the panel
    // without a full new hold.
    w->Seconds(0.2);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(dev->isLogin());
    EXPECT_FALSE(dev->IsDown()) << "the press is taken";
    EXPECT_EQ(dev->timer(), 0);
}

TEST_F(DevOptions, PressingWhileThePanelIsOpenChangesNothing) {
    Hold(5.05);
    ASSERT_TRUE(panel->activeSelf());
    // Six seconds would be enough to open the panel again, so a timer still at 0 shows that time
    // is not counted while it is open.
    Hold(6);
    EXPECT_EQ(dev->timer(), 0);
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(DevOptions, AWrongPasswordIsClearedAndKeepsThePanelOpen) {
    Hold(5.05);
    // The near misses are two changes of letter case, a missing last character, a trailing space
    // and an empty entry: nothing is trimmed or folded before the comparison.
    for (const char* wrong : {"open-sesame 42", "OPEN-SESAME 42", "Open-Sesame 4", "Open-Sesame 42 ", ""}) {
        Login(wrong);
        EXPECT_EQ(field->text, "") << wrong;
        EXPECT_TRUE(panel->activeSelf()) << wrong;
        EXPECT_FALSE(offButton->activeSelf()) << wrong;
    }
    EXPECT_TRUE(switched.empty());
    EXPECT_TRUE(dev->isLogin());
}

TEST_F(DevOptions, TheRightPasswordSwitchesDeveloperModeOn) {
    Hold(5.05);
    Login(kTestPassword);
    EXPECT_EQ(switched, std::vector<bool>{true});
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(offButton->activeSelf());
    EXPECT_EQ(field->text, "");
    Hold(6);
    EXPECT_EQ(dev->timer(), 0) << "the hold gesture rests while developer mode is on";
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(DevOptions, SwitchingOffReArmsTheHoldFromZero) {
    Hold(5.05);
    Login(kTestPassword);
    dev->SwitchOffDeveloperMode();
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));
    EXPECT_FALSE(offButton->activeSelf());
    EXPECT_FALSE(dev->isLogin());
    // If any time were left from before, 4.9 s would open the panel. It stays closed, and the next
    // 0.15 s completes 5.05 s counted from zero.
    Hold(4.9);
    EXPECT_FALSE(panel->activeSelf());
    Hold(0.15);
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(DevOptions, CancelClosesThePanelAndReArmsTheHold) {
    Hold(5.05);
    dev->OnCancelButtonClick();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(dev->isLogin());
    EXPECT_TRUE(switched.empty());
    Hold(5.05);
    EXPECT_TRUE(panel->activeSelf());
}

TEST_F(DevOptions, ThePasswordComesFromTheSettingsDigest) {
    havoc_test::TempDir content;
    // Salt and iteration count differ from those in SetUp, so this digest cannot be mistaken for
    // the one installed there.
    PasswordDigest d = PasswordDigest::Make(kTestPassword, {9, 9, 9, 9}, 500);
    content.Write("settings/game_settings.json", R"({"type": "GameSettings", "developerPassword": {"salt": ")" +
                                                     d.saltHex + R"(", "hash": ")" + d.hashHex +
                                                     R"(", "iterations": 500}})");
    // The order matters: the old world goes first, then the static settings are cleared, and only
    // then is a world created on the new content folder. SetUp must follow because the old UI
    // objects died with their world.
    w.reset();
    QUORIX::GameSettings::ResetForTests();
    w = std::make_unique<havoc_test::TestWorld>(content.str());
    SetUp();
    // SetUp has just installed the fixture's password again; it is cleared so that the login has
    // to use the digest in the file.
    DeveloperOptions::Password.reset();
    Hold(5.05);
    Login("wrong");
    EXPECT_TRUE(switched.empty());
    Login(kTestPassword);
    EXPECT_EQ(switched, std::vector<bool>{true});
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(DevOptions, WithoutAConfiguredPasswordNothingSwitchesOn) {
    havoc_test::TempDir content;
    content.Write("settings/game_settings.json", R"({"type": "GameSettings"})");
    w.reset();
    QUORIX::GameSettings::ResetForTests();
    w = std::make_unique<havoc_test::TestWorld>(content.str());
    SetUp();
    DeveloperOptions::Password.reset();
    Hold(5.05);
    Login("");
    Login("anything");
    EXPECT_TRUE(switched.empty());
    // Two logins are tried, yet the warning appears once in total.
    EXPECT_EQ(log.Count(LogLevel::Warning, "no developer password is configured"), 1);
}

TEST_F(DevOptions, TypedTextIsNeverLogged) {
    Hold(5.05);
    // Both a rejected and an accepted entry are made, so the log lines of either outcome are
    // searched for the typed text.
    Login("secret-typed-text");
    Login(kTestPassword);
    for (auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("secret-typed-text"), std::string::npos);
        EXPECT_EQ(line.text.find(kTestPassword), std::string::npos);
    }
}

TEST(PasswordDigestTest, MalformedDigestsMatchNothing) {
    PasswordDigest good = PasswordDigest::Make("pw", {1, 2, 3}, 10);
    EXPECT_TRUE(good.Matches("pw"));
    // Each case starts again from the good digest and damages one field, so a refusal can be
    // blamed on that field alone.
    PasswordDigest d = good;
    d.hashHex = "zz";
    EXPECT_FALSE(d.Matches("pw"));
    d = good;
    d.iterations = 0;
    EXPECT_FALSE(d.Matches("pw"));
    d = good;
    d.hashHex = d.hashHex.substr(0, 10);
    EXPECT_FALSE(d.Matches("pw")) << "a shorter stored hash does not match a prefix";
    EXPECT_FALSE(PasswordDigest{}.Matches(""));
}

}  // namespace
