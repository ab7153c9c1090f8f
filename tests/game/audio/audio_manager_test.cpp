/*
 * Checks AudioManager on a small scene held as text, judging it by stored preferences, listener
 * volume, haptics and the audio device's event list. The fixture gives two views of sound: the
 * clips started since the last look, and the rows whose sources are playing now. A test writes its
 * preferences before Load, because the switch states are already applied when Load returns, and
 * runs frames only where the theme's start or the passing of time matters. The parameterised
 * suites reuse the fixture for random clip pools, switch buttons and sound switched on in
 * mid-game.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "audio/AudioManager.h"
#include "characters/Guard.h"
#include "flow/GameManager.h"
#include "game_library.h"
#include "platform/audio/audio_device.h"
#include "platform/scene/services.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// The row order matters: tests reach Theme as sounds[0] and Punches as sounds[3]. PaintSplash
// stands twice with different clips so that the choice between rows of one name can be seen. The
// four button objects must stay written exactly as {"name": "SoundOn"} and so on, because
// WithButtonsShowing searches for that text.
const char* kScene = R"({"objects": [
  {"name": "GameManager", "components": [{"type": "GameManager"}]},
  {"name": "Audio", "components": [{"type": "AudioManager",
    "themes": ["Theme1", "Theme2"], "catching": ["Catching1", "Catching2"],
    "comboStar": ["ComboStar1", "ComboStar2", "ComboStar3"], "punches": ["Punches1", "Punches2", "Punches3"],
    "maleLaughs": ["MaleLaughs1", "MaleLaughs2"],
    "sounds": [
      {"name": "Theme", "clip": "Theme1", "volume": 0.5, "loop": true},
      {"name": "Catching", "clip": "Catching1", "loop": true},
      {"name": "ComboStar", "clip": "ComboStar1"},
      {"name": "Punches", "clip": "Punches1", "pitch": 1.2},
      {"name": "Angry", "clip": "Angry"},
      {"name": "PaintSplash", "clip": "PaintSplash"},
      {"name": "PaintSplash", "clip": "Smash"},
      {"name": "MaleLaughs", "clip": "MaleLaughs1"}],
    "soundButtons": [{"ref": "/SoundOn"}, {"ref": "/SoundOff"}],
    "vibrationButtons": [{"ref": "/VibOn"}, {"ref": "/VibOff"}]}]},
  {"name": "SoundOn"}, {"name": "SoundOff"}, {"name": "VibOn"}, {"name": "VibOff"}
]})";

// The scene with the switch buttons laid out showing the given states, so that a check of the
// buttons the manager shows cannot pass by the content's layout alone.
std::string WithButtonsShowing(bool soundOn, bool vibrationOn) {
    std::string s = kScene;
    // Swaps the whole object text, closing brace included, so the {"ref": "/SoundOn"} entries are
    // not touched. For SoundOn and false the result is {"name": "SoundOn", "active": false}. A
    // name whose text is not in the scene makes find return npos, and replace then throws
    // std::out_of_range.
    auto lay = [&](const std::string& name, bool active) {
        const std::string from = "{\"name\": \"" + name + "\"}";
        s.replace(s.find(from), from.size(),
                  "{\"name\": \"" + name + "\", \"active\": " + (active ? "true" : "false") + "}");
    };
    lay("SoundOn", soundOn);
    lay("SoundOff", !soundOn);
    lay("VibOn", vibrationOn);
    lay("VibOff", !vibrationOn);
    return s;
}

}  // namespace

class SoundTable : public ::testing::Test {
protected:
    void SetUp() override {
        StartPlatform({true, ""});
        RegisterGameTypes();
        InstallEngineSystems(*w);
    }
    // May be called more than once in a test. Each call looks the manager up again, since the one
    // from the scene before must not be used any more, and drops the device's events, so Played
    // reports only what happens after loading.
    void Load(const std::string& scene = kScene) {
        bool loaded = w.LoadText(scene);
        if (!loaded)
            for (auto& e : w->LastLoadErrors()) fprintf(stderr, "%s\n", e.c_str());
        ASSERT_TRUE(loaded);
        am = AudioManager::Instance();
        ASSERT_NE(am, nullptr);
        AudioDeviceInstance().ClearEvents();
    }
    // Clips started since the last call, by name.
    std::vector<std::string> Played() {
        // Reading empties the device's event list, so a second call straight after returns
        // nothing, and a call whose result is ignored serves as a reset.
        std::vector<std::string> out;
        for (auto& e : AudioDeviceInstance().Events())
            if (e.type == AudioEventType::Play) out.push_back(e.clipName);
        AudioDeviceInstance().ClearEvents();
        return out;
    }
    // Root objects by name, also inactive ones (the switch buttons).
    GameObject* Obj(const std::string& name) {
        for (GameObject* go : w->Roots())
            if (go->name == name) return go;
        return nullptr;
    }
    // The rows whose sources are playing now, by name.
    std::set<std::string> PlayingRows() const {
        // Asks the sources themselves rather than the events, so a clip that began long ago still
        // counts. Being a set of names, it shows two playing rows of one name as one entry.
        std::set<std::string> out;
        for (const auto& row : am->sounds)
            if (row.source && row.source->isPlaying()) out.insert(row.name);
        return out;
    }
    havoc_test::TestWorld w;
    AudioManager* am = nullptr;
};

TEST_F(SoundTable, WithNoStoredSwitchesSoundAndVibrationAreOn) {
    // Volume, haptics and buttons all start out in the off state, so each expectation below holds
    // only if loading the manager switched that thing on.
    audio_listener::SetVolume(0);
    haptics::SetEnabled(false);
    Load(WithButtonsShowing(false, false));
    EXPECT_FLOAT_EQ(audio_listener::volume(), 1);
    EXPECT_TRUE(Obj("SoundOn")->activeSelf());
    EXPECT_FALSE(Obj("SoundOff")->activeSelf());
    EXPECT_TRUE(Obj("VibOn")->activeSelf());
    EXPECT_FALSE(Obj("VibOff")->activeSelf());
    EXPECT_TRUE(haptics::Enabled());
    w.Frames(1);
    auto first = Played();
    ASSERT_EQ(first.size(), 1u) << "the theme starts on the first frame";
    EXPECT_TRUE(first[0] == "Theme1" || first[0] == "Theme2");
}

TEST_F(SoundTable, StoredSoundOffOrAnyOtherNumberSilencesEverything) {
    // 0 is the stored off value; 2 shows that only 1 counts as on, not just anything other than
    // zero.
    for (int stored : {0, 2}) {
        prefs::SetInt("IsPlayMusic", stored);
        audio_listener::SetVolume(1);
        Load(WithButtonsShowing(true, true));
        EXPECT_FLOAT_EQ(audio_listener::volume(), 0) << stored;
        EXPECT_TRUE(Obj("SoundOff")->activeSelf());
        EXPECT_FALSE(Obj("SoundOn")->activeSelf());
        EXPECT_TRUE(Obj("VibOn")->activeSelf()) << "vibration keeps its default";
        am->Play("Catching");
        EXPECT_FALSE(am->IsPlayingCatch()) << "not even the clip is drawn";
        EXPECT_TRUE(Played().empty());
    }
}

TEST_F(SoundTable, PoolsIndexesAndTheFirstRowOfAName) {
    Load();
    am->Play("Catching");
    am->Play("Catching");
    auto c = Played();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0], c[1]) << "Catching draws its clip once per manager";
    // The second argument is a zero-based index into the row's pool, so 2 picks the third clip,
    // ComboStar3.
    am->Play("ComboStar", 2);
    EXPECT_EQ(Played(), std::vector<std::string>{"ComboStar3"});
    am->Play("PaintSplash");
    EXPECT_EQ(Played(), std::vector<std::string>{"PaintSplash"}) << "the first row of that name wins";
    // Index 3 is one past the end of the three ComboStar clips. That play and the one of an
    // unknown row must both start nothing, and together they leave two warnings.
    LogCapture cap;
    am->Play("ComboStar", 3);
    am->Play("NoSuchRow");
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(cap.Count(LogLevel::Warning), 2);
}

TEST_F(SoundTable, AngryNeedsAGuard) {
    Load();
    am->Play("Angry");
    EXPECT_TRUE(Played().empty());
    GameObject* g = w->CreateObject("Guard");
    g->SetActive(false);  // only registered, not run
    auto* guard = g->AddComponent<Guard>();
    // The entry in the GameManager's guard list is what differs between the silent play above and
    // the audible one below.
    GameManager::Instance()->_Guards.push_back(Ref<Guard>(guard));
    am->Play("Angry");
    EXPECT_EQ(Played(), std::vector<std::string>{"Angry"});
}

TEST_F(SoundTable, SwitchingSoundBackOnStoresOneAndPlaysAgain) {
    Load();
    // The argument is the new state of the sound, not of the mute: false silences and stores 0,
    // true restores the volume and stores 1. The fallback of -1 in the reads tells a stored 0 from
    // nothing stored.
    am->MuteToggle(false);
    EXPECT_EQ(prefs::GetInt("IsPlayMusic", -1), 0);
    EXPECT_FLOAT_EQ(audio_listener::volume(), 0);
    am->Play("Punches");
    EXPECT_TRUE(Played().empty());
    am->MuteToggle(true);
    EXPECT_EQ(prefs::GetInt("IsPlayMusic", -1), 1);
    EXPECT_FLOAT_EQ(audio_listener::volume(), 1);
    EXPECT_TRUE(Obj("SoundOn")->activeSelf());
    am->Play("Punches");
    EXPECT_EQ(Played().size(), 1u) << "switching sound on makes sound";
    am->VibrateToggle(false);
    EXPECT_EQ(prefs::GetInt("IsVibration", -1), 0);
    EXPECT_FALSE(haptics::Enabled());
    // Empties the record of sent vibrations, so the 6 found at the end can only come from the call
    // made after vibration was switched back on.
    haptics::ClearSent();
    am->OnVibrate(6);
    EXPECT_TRUE(haptics::Sent().empty());
    am->VibrateToggle(true);
    am->OnVibrate(6);
    EXPECT_EQ(haptics::Sent(), std::vector<int>{6});
}

TEST_F(SoundTable, RowSourcesTakeTheRowsSettings) {
    Load();
    // Both PaintSplash rows are kept, which makes eight; a repeated name does not replace the
    // earlier row.
    ASSERT_EQ(am->sounds.size(), 8u);
    AudioSource* theme = am->sounds[0].source.Get();
    ASSERT_NE(theme, nullptr);
    EXPECT_FLOAT_EQ(theme->volume, 0.5f);
    EXPECT_TRUE(theme->loop);
    EXPECT_FLOAT_EQ(am->sounds[3].source->pitch, 1.2f);
}

// Each pooled name draws its clip anew on every play, from the whole pool and nothing else.
struct PoolCase {
    const char* row;
    std::set<std::string> pool;
};

// GoogleTest finds this by argument-dependent lookup and prints the row name in messages instead
// of the bytes of the struct.
void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.row; }

class SoundPools : public SoundTable, public ::testing::WithParamInterface<PoolCase> {};

TEST_P(SoundPools, EveryPlayDrawsFromTheWholePool) {
    Load();
    std::map<std::string, int> drawn;
    // With even draws, 60 plays miss some clip of a three-clip pool with a chance of about 3 *
    // (2/3)^60, below one in a billion. No frame is run, so the theme's own start on the first
    // frame adds no clip to the count.
    for (int i = 0; i < 60; ++i) {
        am->Play(GetParam().row);
        for (const std::string& clip : Played()) ++drawn[clip];
    }
    std::set<std::string> seen;
    for (auto& [clip, n] : drawn) seen.insert(clip);
    // Comparing whole sets catches a clip that is never drawn as well as one from outside the
    // pool.
    EXPECT_EQ(seen, GetParam().pool);
}

INSTANTIATE_TEST_SUITE_P(Pools, SoundPools,
                         ::testing::Values(PoolCase{"Theme", {"Theme1", "Theme2"}},
                                           PoolCase{"Punches", {"Punches1", "Punches2", "Punches3"}},
                                           PoolCase{"MaleLaughs", {"MaleLaughs1", "MaleLaughs2"}}),
                         [](const auto& info) { return std::string(info.param.row); });

// Each switch shows its own on or off button and leaves the other switch's buttons alone.
struct SwitchCase {
    const char* name;
    bool vibration;  // which switch is pressed
    // The state being switched to, which is also the value expected in the buttons and in the
    // preference.
    bool isOn;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchButtons : public SoundTable, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchButtons, ShowTheButtonOfTheNewState) {
    const SwitchCase& c = GetParam();
    // Start from the opposite state, so the press has something to change.
    prefs::SetInt(c.vibration ? "IsVibration" : "IsPlayMusic", c.isOn ? 0 : 1);
    Load();
    if (c.vibration) am->VibrateToggle(c.isOn);
    else am->MuteToggle(c.isOn);
    const char* on = c.vibration ? "VibOn" : "SoundOn";
    const char* off = c.vibration ? "VibOff" : "SoundOff";
    EXPECT_EQ(Obj(on)->activeSelf(), c.isOn);
    EXPECT_EQ(Obj(off)->activeSelf(), !c.isOn);
    // This test writes no preference for the other switch, so that one stands at its default, on,
    // and must still show its on button.
    const char* otherOn = c.vibration ? "SoundOn" : "VibOn";
    const char* otherOff = c.vibration ? "SoundOff" : "VibOff";
    EXPECT_TRUE(Obj(otherOn)->activeSelf()) << "the other switch keeps its buttons";
    EXPECT_FALSE(Obj(otherOff)->activeSelf());
    EXPECT_EQ(prefs::GetInt(c.vibration ? "IsVibration" : "IsPlayMusic", -1), c.isOn ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Presses, SwitchButtons,
                         ::testing::Values(SwitchCase{"SoundOff", false, false}, SwitchCase{"SoundOn", false, true},
                                           SwitchCase{"VibrationOff", true, false},
                                           SwitchCase{"VibrationOn", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A game started muted and switched to sound sounds as one that started with sound on: the same
// rows are playing afterwards (the theme before the alarm, the chase after it).
struct SwitchOnCase {
    const char* name;
    // Applies to both runs of the test: the one that starts with sound on goes through the same
    // alarm, unmuted, for comparison.
    bool alarmWhileMuted;
    const char* music;  // the row that must be playing afterwards
};

void PrintTo(const SwitchOnCase& c, std::ostream* os) { *os << c.name; }

class SoundSwitchedOn : public SoundTable, public ::testing::WithParamInterface<SwitchOnCase> {};

TEST_P(SoundSwitchedOn, SoundsAsIfItHadStartedWithSoundOn) {
    const SwitchOnCase& c = GetParam();
    // Plays one whole game from a fresh load and returns the rows playing at its end. Only the
    // muted run presses the switch, and it does so after the alarm, so the manager has to bring
    // back music that was asked for in silence.
    auto run = [&](bool startMuted) {
        prefs::SetInt("IsPlayMusic", startMuted ? 0 : 1);
        Load();
        w.Frames(30);
        if (c.alarmWhileMuted) {
            // What the alarm does: the theme's row falls silent and the chase music starts.
            am->sounds[0].source->Stop();
            am->Play("Catching");
            w.Frames(10);
        }
        if (startMuted) am->MuteToggle(true);
        w.Frames(5);
        return PlayingRows();
    };
    const std::set<std::string> switchedOn = run(true);
    const std::set<std::string> soundFromTheStart = run(false);
    EXPECT_EQ(switchedOn, soundFromTheStart);
    // The comparison of the two runs would also hold if both were silent or both wrong in the same
    // way; this one pins the row itself.
    EXPECT_EQ(switchedOn, std::set<std::string>{c.music});
}

INSTANTIATE_TEST_SUITE_P(Moments, SoundSwitchedOn,
                         ::testing::Values(SwitchOnCase{"BeforeTheAlarm", false, "Theme"},
                                           SwitchOnCase{"AfterTheAlarm", true, "Catching"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTable, SwitchingSoundOffAndOnAgainLeavesTheMusicPlayingWhereItWas) {
    Load();
    w.Frames(1);
    ASSERT_EQ(PlayingRows(), std::set<std::string>{"Theme"});
    // Throws away the event of the theme's first start. Without this the check after the switch
    // would take that event for a restart.
    Played();
    am->MuteToggle(false);
    w.Frames(10);
    am->MuteToggle(true);
    EXPECT_TRUE(Played().empty()) << "the theme carries on; it does not start again";
    EXPECT_EQ(PlayingRows(), std::set<std::string>{"Theme"});
}
