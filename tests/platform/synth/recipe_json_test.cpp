#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/synth/recipe_json.h"
#include "platform/synth/synth_render.h"

namespace {

using namespace engine;

// GoogleTest runs TearDown even when an ASSERT leaves the test body early, so the quiet setting
// cannot leak into the next test.
class RecipeJsonTest : public ::testing::Test {
protected:
    void SetUp() override { log::SetQuiet(true); }
    void TearDown() override { log::SetQuiet(false); }
};

// Start times advance by each entry's step, while durations are worked out separately. At 0.25 s
// per default step, the entries start at 0, 0.25 (the rest), 0.5, 1.0 and 1.25 s.
TEST_F(RecipeJsonTest, SequenceInBeatsBecomesTimedNotes) {
    RecipeSet set = ParseRecipes(R"({
      "name": "tune", "bpm": 120,
      "voices": [ { "wave": "square", "step": 0.5, "legato": 0.5, "gain": 0.3,
                    "notes": [ "A4", "r", "C5:1", { "note": "E5", "dur": 2 }, "A4" ] } ]
    })",
                                 "tune.json");
    ASSERT_TRUE(set.errors.empty());
    ASSERT_EQ(set.recipes.size(), 1u);
    const SynthRecipe& r = set.recipes[0];
    EXPECT_EQ(r.name, "tune");
    // Five entries give four notes: the rest moves time on but leaves no note behind. This is an
    // ASSERT because the lines below index up to 3.
    ASSERT_EQ(r.notes.size(), 4u);
    // 120 bpm: a beat is 0.5 s.
    EXPECT_FLOAT_EQ(r.notes[0].start, 0.0f);
    EXPECT_FLOAT_EQ(r.notes[0].duration, 0.125f);  // step 0.5 beat x legato 0.5
    EXPECT_FLOAT_EQ(r.notes[1].start, 0.5f);       // after the rest
    EXPECT_FLOAT_EQ(r.notes[1].duration, 0.25f);   // "C5:1": step 1 beat x legato
    EXPECT_FLOAT_EQ(r.notes[2].start, 1.0f);
    // Legato does not shorten an explicit dur: 2 beats x 0.5 s stays 1.0 s. The next note still
    // starts only 0.25 s later, so the two overlap.
    EXPECT_FLOAT_EQ(r.notes[2].duration, 1.0f);  // explicit dur of 2 beats, step defaults to the voice's
    EXPECT_FLOAT_EQ(r.notes[3].start, 1.25f);
    EXPECT_NEAR(r.notes[0].frequency, 440.0f, 0.01f);
    EXPECT_NEAR(r.notes[2].frequency, 659.255f, 0.01f);
    EXPECT_EQ(r.notes[0].waveform, Waveform::Square);
    EXPECT_FLOAT_EQ(r.notes[3].gain, 0.3f);
}

// The merge goes down into nested objects. The note's env holds only release, so attack must still
// come from the voice; replacing the whole env object would lose the 0.1. Vibrato is checked the
// same way, with rate inherited and depth overridden.
TEST_F(RecipeJsonTest, NoteSettingsOverrideVoiceSettingsKeyByKey) {
    RecipeSet set = ParseRecipes(R"({"clips": [ {
      "name": "x",
      "voices": [ { "env": { "attack": 0.1, "decay": 0.2, "sustain": 0.3, "release": 0.4 },
                    "vibrato": { "rate": 5, "depth": 0.5 },
                    "notes": [ { "dur": 0.1, "env": { "release": 0.9 }, "vibrato": { "depth": 1 } } ] } ]
    } ]})",
                                 "x.json");
    ASSERT_TRUE(set.errors.empty());
    const SynthNote& n = set.recipes.at(0).notes.at(0);
    EXPECT_FLOAT_EQ(n.envelope.attack, 0.1f);
    EXPECT_FLOAT_EQ(n.envelope.release, 0.9f);
    EXPECT_FLOAT_EQ(n.vibratoRate, 5.0f);
    EXPECT_FLOAT_EQ(n.vibratoDepth, 1.0f);
}

// Without a bpm the step counts as seconds: two notes of step 0.1 make a pass of 0.2 s, so the
// second pass starts at 0.2 and 0.3. Transpose 12 is an octave up and applies to both ends of a
// sweep, turning A4 to A5 into 880 to 1760 Hz.
TEST_F(RecipeJsonTest, RepeatTransposeAndGlide) {
    RecipeSet set = ParseRecipes(R"({
      "name": "x",
      "voices": [ { "transpose": 12, "step": 0.1, "glide": 0.05, "repeat": 2,
                    "notes": [ { "note": "A4", "noteEnd": "A5" }, "E4" ] } ]
    })",
                                 "x.json");
    ASSERT_TRUE(set.errors.empty());
    const auto& n = set.recipes.at(0).notes;
    ASSERT_EQ(n.size(), 4u);
    EXPECT_NEAR(n[0].frequency, 880.0f, 0.01f);
    EXPECT_NEAR(n[0].frequencyEnd, 1760.0f, 0.01f);
    EXPECT_EQ(n[0].glideFrom, 0.0f);              // nothing to glide from
    EXPECT_NEAR(n[1].glideFrom, 1760.0f, 0.01f);  // from where the sweep ended
    EXPECT_FLOAT_EQ(n[1].glideTime, 0.05f);
    EXPECT_FLOAT_EQ(n[2].start, 0.2f);
    EXPECT_FLOAT_EQ(n[3].start, 0.3f);
}

// An empty note object is valid, and its frequency of 0 is how the renderer is asked for unpitched
// noise.
TEST_F(RecipeJsonTest, NoiseWithoutPitchIsWhite) {
    RecipeSet set = ParseRecipes(
        R"({ "name": "n", "voices": [ { "wave": "noise", "notes": [ {}, { "freq": 300 } ] } ] })", "n.json");
    ASSERT_TRUE(set.errors.empty());
    EXPECT_EQ(set.recipes[0].notes[0].frequency, 0.0f);
    EXPECT_EQ(set.recipes[0].notes[1].frequency, 300.0f);
}

// One faulty clip and what its failure must look like. The json text is pasted in as an element of
// the clips array, so it must be a single JSON value, though not necessarily an object.
struct BadRecipe {
    const char* label;
    const char* json;
    const char* pointer;     // expected JSON pointer in the error
    const char* silentName;  // the clip that stands in for it
};

class MalformedRecipeTest : public ::testing::TestWithParam<BadRecipe> {
protected:
    void SetUp() override { log::SetQuiet(true); }
    void TearDown() override { log::SetQuiet(false); }
};

// A good clip sits after the bad one in every case: it must still load.
TEST_P(MalformedRecipeTest, ReportsFileAndPointerAndYieldsSilence) {
    const BadRecipe& c = GetParam();
    // The faulty clip is always element 0, which is why every expected pointer in the table starts
    // with /clips/0.
    std::string text =
        std::string(R"({"clips": [ )") + c.json + R"(, { "name": "good", "voices": [ { "notes": [ "A4" ] } ] } ]})";
    // Must exist before ParseRecipes runs, since the errors are logged during the parse. It has to
    // see them even though the fixture has muted the log.
    LogCapture capture;
    RecipeSet set = ParseRecipes(text, "content/audio/bad.json");

    ASSERT_EQ(set.errors.size(), 1u) << set.errors.size();
    EXPECT_EQ(set.errors[0].file, "content/audio/bad.json");
    EXPECT_EQ(set.errors[0].pointer, c.pointer) << set.errors[0].message;
    // The same file and pointer must reach the log exactly once, so a fault is neither dropped nor
    // reported twice.
    EXPECT_EQ(capture.Count(LogLevel::Error, "content/audio/bad.json: " + std::string(c.pointer)), 1);

    ASSERT_EQ(set.recipes.size(), 2u);
    EXPECT_EQ(set.recipes[0].name, c.silentName);
    SynthClip silent = RenderRecipe(set.recipes[0]);
    EXPECT_NEAR(silent.Seconds(), kSilentClipSeconds, 1e-3);
    // ASSERT stops at the first non-zero sample instead of printing a failure for each one.
    for (float s : silent.samples) ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(set.recipes[1].name, "good");
    EXPECT_EQ(set.recipes[1].notes.size(), 1u);
}

// A fault in a value points at that value, while something absent (voices, notes, name, a loop's
// length) points at the object that lacks it. A clip without a usable name is called after the
// file's stem and its index: bad.json, element 0, gives "bad#0". In NumberOutOfRange, 1e300 is a
// legal double but far above the float maximum of about 3.4e38, so only that clip fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRecipeTest,
    ::testing::Values(
        BadRecipe{"UnknownWave", R"({ "name": "a", "voices": [ { "wave": "sqare", "notes": [ "A4" ] } ] })",
                  "/clips/0/voices/0/wave", "a"},
        BadRecipe{"TypoInEnvelope", R"({ "name": "a", "voices": [ { "env": { "atack": 0.1 }, "notes": [ "A4" ] } ] })",
                  "/clips/0/voices/0/env/atack", "a"},
        BadRecipe{"BadNoteName", R"({ "name": "a", "voices": [ { "notes": [ "A4", "H4" ] } ] })",
                  "/clips/0/voices/0/notes/1", "a"},
        BadRecipe{"BadNoteLength", R"({ "name": "a", "voices": [ { "notes": [ "A4:x" ] } ] })",
                  "/clips/0/voices/0/notes/0", "a"},
        BadRecipe{"NegativeGain", R"({ "name": "a", "voices": [ { "notes": [ { "gain": -1 } ] } ] })",
                  "/clips/0/voices/0/notes/0/gain", "a"},
        BadRecipe{"StringForNumber", R"({ "name": "a", "voices": [ { "freq": "440", "notes": [ "A4" ] } ] })",
                  "/clips/0/voices/0/freq", "a"},
        BadRecipe{"NotesNotArray", R"({ "name": "a", "voices": [ { "notes": "A4" } ] })", "/clips/0/voices/0/notes",
                  "a"},
        BadRecipe{"VoiceWithoutNotes", R"({ "name": "a", "voices": [ { "wave": "sine" } ] })", "/clips/0/voices/0",
                  "a"},
        BadRecipe{"NoVoices", R"({ "name": "a" })", "/clips/0", "a"},
        BadRecipe{"LoopWithoutLength", R"({ "name": "a", "loop": true, "voices": [ { "notes": [ "A4" ] } ] })",
                  "/clips/0", "a"},
        BadRecipe{"TooLong", R"({ "name": "a", "voices": [ { "notes": [ { "dur": 20 } ] } ] })", "/clips/0", "a"},
        BadRecipe{"UnknownClipKey", R"({ "name": "a", "lenght": 2, "voices": [ { "notes": [ "A4" ] } ] })",
                  "/clips/0/lenght", "a"},
        BadRecipe{"RestWithPitch", R"({ "name": "a", "voices": [ { "notes": [ { "rest": 1, "freq": 3 } ] } ] })",
                  "/clips/0/voices/0/notes/0", "a"},
        BadRecipe{"MissingName", R"({ "voices": [ { "notes": [ "A4" ] } ] })", "/clips/0", "bad#0"},
        BadRecipe{"NameNotString", R"({ "name": 5, "voices": [] })", "/clips/0/name", "bad#0"},
        BadRecipe{"ClipNotObject", R"([1, 2])", "/clips/0", "bad#0"},
        BadRecipe{"NumberOutOfRange", R"({ "name": "a", "voices": [ { "notes": [ { "freq": 1e300 } ] } ] })",
                  "/clips/0/voices/0/notes/0/freq", "a"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RecipeJsonTest, DuplicateNameKeepsTheFirst) {
    LogCapture capture;
    RecipeSet set = ParseRecipes(R"({"clips": [
      { "name": "a", "voices": [ { "notes": [ "A4" ] } ] },
      { "name": "a", "voices": [ { "notes": [ "A4", "B4" ] } ] } ]})",
                                 "dup.json");
    ASSERT_EQ(set.recipes.size(), 1u);
    EXPECT_EQ(set.recipes[0].notes.size(), 1u);
    ASSERT_EQ(set.errors.size(), 1u);
    EXPECT_EQ(set.errors[0].pointer, "/clips/1/name");
}

// Holds std::string, not char pointers, because the nesting case builds its text and pointer at
// run time.
struct BrokenFile {
    std::string label;
    std::string text;
    std::string pointer;
};

// The 64 levels allowed, then one more, each an array in the one before.
std::string NestedPastTheLimit() { return std::string(100000, '[') + std::string(100000, ']'); }
// The outermost array has the empty pointer, so 64 steps of "/0" lead to the 65th array, the first
// one past the limit.
std::string PointerToTheLimit() {
    std::string p;
    for (int i = 0; i < 64; ++i) p += "/0";
    return p;
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Printing just the
// label keeps the 200,000-character nesting text out of the output.
void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.label; }

class BrokenFileTest : public ::testing::TestWithParam<BrokenFile> {
protected:
    void SetUp() override { log::SetQuiet(true); }
    void TearDown() override { log::SetQuiet(false); }
};

// When the text as a whole cannot be used there is no clip list to walk, so the result is one
// error and one empty recipe. Its name is the file's stem with the case kept: Spray.json gives
// "Spray".
TEST_P(BrokenFileTest, YieldsOneSilentClipNamedAfterTheFile) {
    RecipeSet set = ParseRecipes(GetParam().text, "content/audio/Spray.json");
    ASSERT_EQ(set.errors.size(), 1u);
    EXPECT_EQ(set.errors[0].pointer, GetParam().pointer);
    EXPECT_NE(set.errors[0].Text().find("content/audio/Spray.json"), std::string::npos);
    ASSERT_EQ(set.recipes.size(), 1u);
    EXPECT_EQ(set.recipes[0].name, "Spray");
    EXPECT_TRUE(set.recipes[0].notes.empty());
}

// In NumberOverflow, 1e999 does not fit even a double, so the whole file is given up and clip "A"
// does not appear. Compare 1e300 in the table above, which costs only its own clip.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFileTest,
    ::testing::Values(BrokenFile{"Truncated", R"({"clips": [ { "name": )", "/clips/0/name"},
                      BrokenFile{"Empty", "", ""}, BrokenFile{"NotJson", "hello", ""},
                      BrokenFile{"ClipsNotArray", R"({"clips": 3})", "/clips"}, BrokenFile{"TopLevelArray", "[]", ""},
                      BrokenFile{"NumberOverflow", R"({"clips": [ {"name": "A", "gain": 1e999} ]})", "/clips/0/gain"},
                      BrokenFile{"NestedPastTheLimit", NestedPastTheLimit(), PointerToTheLimit()}),
    [](const auto& info) { return std::string(info.param.label); });

// A file that cannot be opened ends like one that cannot be parsed, so callers still get a clip
// under the expected name.
TEST_F(RecipeJsonTest, MissingFileIsAnErrorAndASilence) {
    RecipeSet set = LoadRecipeFile("/nonexistent/dir/Whoosh.json");
    ASSERT_EQ(set.errors.size(), 1u);
    ASSERT_EQ(set.recipes.size(), 1u);
    EXPECT_EQ(set.recipes[0].name, "Whoosh");
}

}  // namespace
