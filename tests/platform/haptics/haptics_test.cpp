/*
 * Checks how haptic patterns are recorded, looked up from stored numbers and turned into gamepad
 * rumble. The first tests open the headless backend, which needs no device; the SdlHaptics tests
 * open the real one and plug in a virtual gamepad whose rumble callback writes to a RumbleLog. A
 * pulse can therefore be seen in two places: Pulses() lists what was accepted, with or without a
 * gamepad, and rumbles.calls lists what reached the device. Tests plug the gamepad in before
 * OpenHaptics or call Update afterwards, so that the backend notices it.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/base/log.h"
#include "platform/haptics/haptics.h"
#include "support/case_name.h"

namespace {

using namespace engine;

class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        // Forgets which once-only messages were already logged. Without it, a test that counts
        // such a message would depend on which tests ran before it.
        log::ResetOnce();
    }
    void TearDown() override { log::SetQuiet(false); }
};

// Casts 0 up to the count, which relies on the enum values being consecutive from zero. None is
// treated like any other value here, so callers that loop over the list handle it themselves.
std::vector<HapticPattern> AllPatterns() {
    std::vector<HapticPattern> all;
    for (int i = 0; i < kHapticPatternCount; ++i) all.push_back(static_cast<HapticPattern>(i));
    return all;
}

TEST_F(HapticsTest, EveryPatternButNoneIsRecordedWithItsTime) {
    auto h = OpenHaptics(HapticsBackendChoice::Headless);
    EXPECT_TRUE(h->IsHeadless());
    EXPECT_TRUE(h->IsEnabled());
    for (HapticPattern p : AllPatterns()) {
        h->Pulse(p);
        // Time moves on after each pulse, so the first is stamped 0, the second 0.25 and the ninth
        // 2.0. The step of 0.25 is exact in binary and adds no rounding error.
        h->Update(0.25);
    }
    ASSERT_EQ(h->Pulses().size(), 9u);
    for (size_t i = 0; i < h->Pulses().size(); ++i) {
        // None sits after the nine real patterns, so leaving it out makes no gap and index i still
        // matches pattern i.
        EXPECT_EQ(h->Pulses()[i].pattern, static_cast<HapticPattern>(i));
        EXPECT_DOUBLE_EQ(h->Pulses()[i].time, 0.25 * i);
        EXPECT_FALSE(h->Pulses()[i].rumbled);
    }
}

TEST_F(HapticsTest, SwitchedOffPulsesAreDropped) {
    auto h = OpenHaptics(HapticsBackendChoice::Headless);
    h->SetEnabled(false);
    EXPECT_FALSE(h->IsEnabled());
    h->Pulse(HapticPattern::HeavyImpact);
    h->Pulse(HapticPattern::Failure);
    EXPECT_TRUE(h->Pulses().empty());
    // Pulses refused while switched off are gone, not queued: after switching on again only the
    // new Selection is in the list.
    h->SetEnabled(true);
    h->Pulse(HapticPattern::Selection);
    ASSERT_EQ(h->Pulses().size(), 1u);
    EXPECT_EQ(h->Pulses()[0].pattern, HapticPattern::Selection);
}

TEST_F(HapticsTest, NumberOutsideThePatternsFiresNothing) {
    auto h = OpenHaptics(HapticsBackendChoice::Headless);
    LogCapture capture;
    h->Pulse(static_cast<HapticPattern>(42));
    h->Pulse(static_cast<HapticPattern>(-1));
    EXPECT_TRUE(h->Pulses().empty());
    // Two bad numbers give one warning, so a caller that keeps passing one can't flood the log.
    // The capture starts after OpenHaptics and doesn't see messages from opening.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
}

struct IndexCase {
    int index;
    HapticPattern pattern;
    const char* name;
};

class PatternIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(PatternIndexTest, StoredNumbersMapToPatterns) {
    EXPECT_EQ(HapticPatternFromIndex(GetParam().index), GetParam().pattern);
    EXPECT_STREQ(HapticPatternName(HapticPatternFromIndex(GetParam().index)), GetParam().name);
}

// The numbers are written out so that reordering the enum fails here and doesn't silently give a
// stored number another meaning. 9, 10 and -1 all map to None; the index in the test name keeps
// those three names distinct.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternIndexTest,
    ::testing::Values(IndexCase{0, HapticPattern::Selection, "Selection"},
                      IndexCase{1, HapticPattern::Success, "Success"}, IndexCase{2, HapticPattern::Warning, "Warning"},
                      IndexCase{3, HapticPattern::Failure, "Failure"},
                      IndexCase{4, HapticPattern::LightImpact, "LightImpact"},
                      IndexCase{5, HapticPattern::MediumImpact, "MediumImpact"},
                      IndexCase{6, HapticPattern::HeavyImpact, "HeavyImpact"},
                      IndexCase{7, HapticPattern::RigidImpact, "RigidImpact"},
                      IndexCase{8, HapticPattern::SoftImpact, "SoftImpact"}, IndexCase{9, HapticPattern::None, "None"},
                      IndexCase{10, HapticPattern::None, "None"}, IndexCase{-1, HapticPattern::None, "None"}),
    [](const auto& info) { return havoc_test::CaseName("stored", info.param.index, "is", info.param.name); });

TEST_F(HapticsTest, NoneHasNoRumbleAndEveryOtherPatternHasOne) {
    for (HapticPattern p : AllPatterns()) {
        Rumble r = RumbleFor(p);
        if (p == HapticPattern::None) {
            EXPECT_EQ(r.durationMs, 0);
        } else {
            EXPECT_GT(r.durationMs, 0) << HapticPatternName(p);
            // The sum is tested because a pattern may use just one of the two motors.
            EXPECT_GT(r.lowFrequency + r.highFrequency, 0.0f) << HapticPatternName(p);
        }
    }
    // The impacts grow with their names.
    EXPECT_LT(RumbleFor(HapticPattern::LightImpact).lowFrequency, RumbleFor(HapticPattern::MediumImpact).lowFrequency);
    // Only light, medium and heavy are ordered; the rigid and soft impacts are left free.
    EXPECT_LT(RumbleFor(HapticPattern::MediumImpact).lowFrequency, RumbleFor(HapticPattern::HeavyImpact).lowFrequency);
}

// --- The SDL backend, with SDL's virtual gamepad standing in for a real one ---

struct RumbleLog {
    // Low and high motor strengths, in the order the device received them.
    std::vector<std::pair<Uint16, Uint16>> calls;
};

// SDL takes a plain C function pointer, which can't capture anything, so the log arrives through
// the userdata pointer. Returning 0 reports success to SDL.
int SDLCALL RecordRumble(void* user, Uint16 low, Uint16 high) {
    static_cast<RumbleLog*>(user)->calls.emplace_back(low, high);
    return 0;
}

class SdlHaptics : public HapticsTest {
protected:
    void SetUp() override {
        HapticsTest::SetUp();
        // The test holds the joystick subsystem itself to plug a virtual gamepad in.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
    void TearDown() override {
        // The gamepad is detached while the joystick subsystem is still up and before rumbles,
        // which its callback writes to, is destroyed with the fixture.
        if (virtualIndex >= 0) SDL_JoystickDetachVirtual(virtualIndex);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        HapticsTest::TearDown();
    }

    void PlugGamepad() {
        SDL_VirtualJoystickDesc desc;
        // Zeroing leaves the callbacks not set below null, so SDL doesn't jump through stray
        // pointers.
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test Pad";
        desc.userdata = &rumbles;
        desc.Rumble = RecordRumble;
        virtualIndex = SDL_JoystickAttachVirtualEx(&desc);
        // A failed ASSERT only leaves this helper and the test goes on, which is why tests check
        // HasGamepad() themselves.
        ASSERT_GE(virtualIndex, 0) << SDL_GetError();
    }

    void UnplugGamepad() {
        ASSERT_EQ(SDL_JoystickDetachVirtual(virtualIndex), 0) << SDL_GetError();
        // Marks the gamepad as gone, so TearDown doesn't detach the same index a second time.
        virtualIndex = -1;
    }

    RumbleLog rumbles;
    int virtualIndex = -1;
};

// Scales 0..1 to the 16-bit motor range and rounds: 0.5 gives 32768 and 1.0 gives 65535. Values
// outside 0..1 don't fit the cast, and the backend has to round the same way for the comparison to
// hold.
static Uint16 Expected(float v) { return static_cast<Uint16>(v * 65535.0f + 0.5f); }

// Needs a machine with no controller attached, since nothing is plugged in here.
TEST_F(SdlHaptics, NoGamepadStillRecordsAndSaysSoOnce) {
    LogCapture capture;
    auto h = OpenHaptics(HapticsBackendChoice::Real);
    EXPECT_STREQ(h->BackendName(), "sdl");
    EXPECT_FALSE(h->HasGamepad());
    // The message comes from opening, before any pulse, and the count is still one after two
    // pulses.
    EXPECT_EQ(capture.Count(LogLevel::Info, "no gamepad"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
    h->Pulse(HapticPattern::HeavyImpact);
    h->Pulse(HapticPattern::HeavyImpact);
    ASSERT_EQ(h->Pulses().size(), 2u);
    EXPECT_FALSE(h->Pulses()[0].rumbled);
    EXPECT_EQ(capture.Count(LogLevel::Info, "no gamepad"), 1);
}

TEST_F(SdlHaptics, EachPatternRumblesTheGamepadWithItsStrengths) {
    PlugGamepad();
    auto h = OpenHaptics(HapticsBackendChoice::Real);
    ASSERT_TRUE(h->HasGamepad());
    for (HapticPattern p : AllPatterns()) {
        size_t before = rumbles.calls.size();
        h->Pulse(p);
        if (p == HapticPattern::None) {
            EXPECT_EQ(rumbles.calls.size(), before);
            continue;
        }
        // Exactly one device call for each pulse; comparing with the count from before also
        // catches doubled calls.
        ASSERT_EQ(rumbles.calls.size(), before + 1) << HapticPatternName(p);
        Rumble r = RumbleFor(p);
        EXPECT_EQ(rumbles.calls.back().first, Expected(r.lowFrequency)) << HapticPatternName(p);
        EXPECT_EQ(rumbles.calls.back().second, Expected(r.highFrequency)) << HapticPatternName(p);
        EXPECT_TRUE(h->Pulses().back().rumbled);
    }
    EXPECT_EQ(h->Pulses().size(), 9u);
}

TEST_F(SdlHaptics, SwitchingOffStopsTheRumbleAndSendsNothingMore) {
    PlugGamepad();
    auto h = OpenHaptics(HapticsBackendChoice::Real);
    ASSERT_TRUE(h->HasGamepad());
    h->Pulse(HapticPattern::Failure);
    h->SetEnabled(false);
    // One call for the Failure pulse and one with both strengths at zero, sent by SetEnabled so
    // that a running rumble stops at once.
    ASSERT_EQ(rumbles.calls.size(), 2u);
    EXPECT_EQ(rumbles.calls.back(), (std::pair<Uint16, Uint16>{0, 0}));
    h->Pulse(HapticPattern::HeavyImpact);
    h->Pulse(HapticPattern::Selection);
    EXPECT_EQ(rumbles.calls.size(), 2u);
    EXPECT_EQ(h->Pulses().size(), 1u);
}

TEST_F(SdlHaptics, FollowsTheGamepadBeingUnpluggedAndPluggedIn) {
    PlugGamepad();
    auto h = OpenHaptics(HapticsBackendChoice::Real);
    ASSERT_TRUE(h->HasGamepad());
    UnplugGamepad();
    // The loss is noticed in Update, not at the moment of unplugging. A pulse sent meanwhile is
    // still recorded, with rumbled false, and a gamepad plugged in later is picked up without
    // reopening.
    h->Update(0.016);
    EXPECT_FALSE(h->HasGamepad());
    h->Pulse(HapticPattern::MediumImpact);
    EXPECT_FALSE(h->Pulses().back().rumbled);
    PlugGamepad();
    h->Update(0.016);
    EXPECT_TRUE(h->HasGamepad());
    h->Pulse(HapticPattern::MediumImpact);
    EXPECT_TRUE(h->Pulses().back().rumbled);
}

TEST_F(SdlHaptics, ShutdownReleasesTheControllerSubsystem) {
    // Stops at once if the subsystem is already running, as the later checks would then say
    // nothing about this object.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    {
        auto h = OpenHaptics(HapticsBackendChoice::Real);
        EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);  // no window system needed
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    EXPECT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);  // the test's own hold on joysticks remains
}

}  // namespace
