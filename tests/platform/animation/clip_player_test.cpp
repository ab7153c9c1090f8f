// The clip player: per-clip speeds, looping and one-shot clips, unknown names, bad tables.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/animation/clip_player.h"
#include "platform/base/log.h"

using namespace engine;

namespace {

// Shared set-up for the tests below, including the parameterised ones. ResetOnce clears the record
// of messages already logged once; without it, a warning used up by an earlier test could leave a
// later count at 0.
class ClipPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        log::ResetOnce();
    }
};

// Speed belongs to the clip, not to the player, so it can be set before the clip plays and is
// still there when Play switches to it.
TEST_F(ClipPlayerTest, EachClipKeepsItsOwnSpeed) {
    ClipPlayback p({{"Spray 1", 1.0f, 1.0f, true}, {"Wave", 2.0f, 1.0f, true}});
    p.SetSpeed("Spray 1", 2.5f);
    EXPECT_FLOAT_EQ(p.GetSpeed("Spray 1"), 2.5f);
    EXPECT_FLOAT_EQ(p.GetSpeed("Wave"), 1.0f);
    p.Play("Wave");
    // Wave is 2 s long at speed 1, so 0.5 s of time is 0.5 * 1 / 2 = 0.25 of the clip.
    p.Update(0.5f);
    EXPECT_NEAR(p.NormalizedTime(), 0.25f, 1e-6);
    p.Play("Spray 1");  // restarts from the beginning
    // 0.1 s at speed 2.5 in a 1 s clip is again 0.25. A position carried over from Wave would come
    // out larger, so this also proves the restart.
    p.Update(0.1f);
    EXPECT_NEAR(p.NormalizedTime(), 0.25f, 1e-6);
    ASSERT_TRUE(p.Sample().has_value());
    EXPECT_EQ(p.Sample()->clip, "Spray 1");
    EXPECT_FLOAT_EQ(p.Sample()->weight, 1.0f);
}

TEST_F(ClipPlayerTest, OneShotStopsAtItsEndAndLoopWraps) {
    ClipPlayback p({{"Once", 1.0f, 1.0f, false}, {"Loop", 1.0f, 1.0f, true}});
    p.Play("Once");
    p.Update(0.9f);
    EXPECT_TRUE(p.IsPlaying());
    // The two steps add up to 1.1 s, past the 1 s end. A finished one-shot gives no sample at all,
    // rather than holding its last pose.
    p.Update(0.2f);
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_FALSE(p.Sample().has_value());
    p.Play("Loop");
    // One step may cover several passes: 2.25 s in a 1 s loop drops two whole passes and leaves
    // 0.25.
    p.Update(2.25f);
    EXPECT_TRUE(p.IsPlaying("Loop"));
    EXPECT_NEAR(p.NormalizedTime(), 0.25f, 1e-5);
    p.Stop();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.CurrentClip(), "");
}

TEST_F(ClipPlayerTest, UnknownClipIsLoggedOnceAndIgnored) {
    LogCapture capture;
    ClipPlayback p({{"Spray 1", 1.0f, 1.0f, true}});
    p.Play("Spray 1");
    // A refused Play must leave the current clip running, so a misspelt name does not freeze the
    // animation.
    p.Play("Spray 2");
    p.Play("Spray 2");
    p.SetSpeed("Spray 2", 3);
    EXPECT_TRUE(p.IsPlaying("Spray 1"));
    EXPECT_FLOAT_EQ(p.GetSpeed("Spray 2"), 0.0f);
    // Both Play calls and SetSpeed use the same unknown name, yet they share a single warning,
    // which keeps a call made every frame from flooding the log.
    EXPECT_EQ(capture.Count(LogLevel::Warning, "unknown clip \"Spray 2\""), 1);
}

TEST_F(ClipPlayerTest, BadClipsAndSpeedsAreRefused) {
    LogCapture capture;
    // Four of the five entries are refused, each with its own error: an empty name, a zero length,
    // a negative speed and a repeated name. One bad entry does not cost the table its good ones.
    // Fields left out take defaults, which is where the speed of 1 checked below comes from.
    ClipPlayback p({{"", 1.0f}, {"Zero", 0.0f}, {"Back", 1.0f, -1.0f}, {"Good", 1.0f}, {"Good", 2.0f}});
    EXPECT_TRUE(p.HasClip("Good"));
    EXPECT_FALSE(p.HasClip("Zero"));
    EXPECT_FALSE(p.HasClip("Back"));
    EXPECT_EQ(capture.Count(LogLevel::Error, "left out"), 4);
    p.SetSpeed("Good", -2.0f);
    // NaN compares false with everything, so a plain "less than zero" test would let it through.
    // Both bad values leave the old speed in place.
    p.SetSpeed("Good", std::nanf(""));
    EXPECT_FLOAT_EQ(p.GetSpeed("Good"), 1.0f);
}

TEST_F(ClipPlayerTest, TracksEaseBetweenKeysAndALoopWrapsFromTheLastKeyToTheFirst) {
    // A key is [time, x, y, z]. The keys sit at 0 s and 1 s in a 2 s clip, so the second half has
    // no key of its own and shows what looping does there.
    ClipPlayerLoad load = ParseClipTable(R"({"clips": [ {"name": "Sweep", "length": 2, "loop": true, "tracks": [
        {"path": "Jet", "rotation": [[0, 0, -20, 0], [1, 10, 20, 0]]} ]} ]})",
                                         "rig.json");
    // Stops the test here on failure, because the lines below index into the clips and tracks.
    ASSERT_TRUE(load.Ok()) << load.errors.front();
    ASSERT_EQ(load.clips[0].tracks.size(), 1u);
    const ClipTrack& t = load.clips[0].tracks[0];
    EXPECT_EQ(t.path, "Jet");
    EXPECT_NEAR(SampleTrack(t, 0, 2, true).y, -20, 1e-4);
    EXPECT_NEAR(SampleTrack(t, 1, 2, true).y, 20, 1e-4);
    EXPECT_NEAR(SampleTrack(t, 0.5f, 2, true).y, 0, 1e-4) << "half way between the keys";
    EXPECT_NEAR(SampleTrack(t, 0.5f, 2, true).x, 5, 1e-4);
    // Straight-line blending would give -20 + 0.25 * 40 = -10 exactly, so the strict comparison
    // tells easing from linear motion.
    EXPECT_LT(SampleTrack(t, 0.25f, 2, true).y, -10) << "eased: slow out of the first key";
    // Looping, the second half of the clip goes back from the last key to the first.
    EXPECT_NEAR(SampleTrack(t, 1.5f, 2, true).y, 0, 1e-4);
    // Just before the wrap, a linear path would still be at -19.6, outside the 0.1 allowed; easing
    // has already settled close to -20.
    EXPECT_NEAR(SampleTrack(t, 1.99f, 2, true).y, -20, 0.1);
    // Not looping, it holds the last key.
    EXPECT_NEAR(SampleTrack(t, 1.5f, 2, false).y, 20, 1e-4);
}

// One broken table. The label also becomes the test's name, so it must be unique and use just
// letters, digits and underscores. The pointer is the text expected right after "rig.json: ",
// either a bare path or a path with the start of its message.
struct BadTable {
    const char* label;
    const char* json;
    const char* pointer;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside BadTable; without
// it a failing case would print as raw bytes.
void PrintTo(const BadTable& c, std::ostream* os) { *os << c.label; }

class BadClipTable : public ClipPlayerTest, public ::testing::WithParamInterface<BadTable> {};

// Here one error rejects the whole table, unlike the constructor above: in the duplicate case the
// first clip is valid, but no clips come back.
TEST_P(BadClipTable, FailsWithPointerAndGivesNoClips) {
    LogCapture capture;
    ClipPlayerLoad load = ParseClipTable(GetParam().json, "rig.json");
    // Must be an ASSERT, since errors.front() below is undefined on an empty list.
    ASSERT_FALSE(load.Ok()) << GetParam().label;
    EXPECT_TRUE(load.clips.empty());
    EXPECT_NE(load.errors.front().find(std::string("rig.json: ") + GetParam().pointer), std::string::npos)
        << load.errors.front();
    EXPECT_GE(capture.Count(LogLevel::Error, "rig.json"), 1);
}

// The pointer names the deepest offending value: keys_going_back ends in /1/0, the time of the
// second key. The two large lengths fail at different stages: -1e999 does not fit a double and is
// refused as a number, while 1e300 fits a double but not a float and is refused as a length. The
// track_typo case shows that an unknown field is an error, so a misspelling is not silently
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadClipTable,
    ::testing::Values(
        BadTable{"syntax", "{\"clips\": [", "/clips/0: expected valid JSON"},
        BadTable{"no_clips", "{}", "/clips: expected an array"},
        BadTable{"length_overflow", R"({"clips": [ {"name": "A", "length": -1e999} ]})",
                 "/clips/0/length: expected valid JSON, got the number -1e999 is out of range"},
        BadTable{"length_beyond_float", R"({"clips": [ {"name": "A", "length": 1e300} ]})",
                 "/clips/0/length: expected a length"},
        BadTable{"root_number", "3", "/: expected an array"},
        BadTable{"clip_not_object", R"({"clips": [ "Spray 1" ]})", "/clips/0: expected an object"},
        BadTable{"no_name", R"({"clips": [ {"length": 1} ]})", "/clips/0/name"},
        BadTable{"no_length", R"({"clips": [ {"name": "A"} ]})", "/clips/0/length"},
        BadTable{"negative_speed", R"({"clips": [ {"name": "A", "length": 1, "speed": -2} ]})", "/clips/0/speed"},
        BadTable{"loop_number", R"({"clips": [ {"name": "A", "length": 1, "loop": 1} ]})", "/clips/0/loop"},
        BadTable{"duplicate", R"({"clips": [ {"name": "A", "length": 1}, {"name": "A", "length": 2} ]})",
                 "/clips/1/name"},
        BadTable{"tracks_not_array", R"({"clips": [ {"name": "A", "length": 1, "tracks": {}} ]})",
                 "/clips/0/tracks: expected an array"},
        BadTable{"track_without_path",
                 R"({"clips": [ {"name": "A", "length": 1, "tracks": [ {"rotation": [[0, 1, 2, 3]]} ]} ]})",
                 "/clips/0/tracks/0/path"},
        BadTable{"track_without_keys", R"({"clips": [ {"name": "A", "length": 1, "tracks": [ {"path": "J"} ]} ]})",
                 "/clips/0/tracks/0/rotation"},
        BadTable{"key_of_three",
                 R"({"clips": [ {"name": "A", "length": 1, "tracks": [ {"path": "J", "rotation": [[0, 1, 2]]} ]} ]})",
                 "/clips/0/tracks/0/rotation/0"},
        BadTable{"keys_going_back",
                 R"({"clips": [ {"name": "A", "length": 1, "tracks": [
                                   {"path": "J", "rotation": [[0.5, 0, 0, 0], [0.2, 0, 0, 0]]} ]} ]})",
                 "/clips/0/tracks/0/rotation/1/0"},
        BadTable{
            "key_after_the_end",
            R"({"clips": [ {"name": "A", "length": 1, "tracks": [ {"path": "J", "rotation": [[2, 0, 0, 0]]} ]} ]})",
            "/clips/0/tracks/0/rotation/0/0"},
        BadTable{"track_typo",
                 R"({"clips": [ {"name": "A", "length": 1, "tracks": [
                                   {"path": "J", "rotation": [[0, 0, 0, 0]], "rotations": []} ]} ]})",
                 "/clips/0/tracks/0/rotations"}),
    [](const ::testing::TestParamInfo<BadTable>& info) { return std::string(info.param.label); });

}  // namespace
