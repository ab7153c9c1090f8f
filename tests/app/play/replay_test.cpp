// Record and replay, the time cap, the report lines, the tutorial's exit reveal as the bot plays
// it, and the bot's taps going through the UI like a person's.
#include <cmath>

#include <nlohmann/json.hpp>

#include "exit/Lift.h"
#include "exit/MainCamera.h"
#include "flow/GameManager.h"
#include "app/input_timeline.h"
#include "game_run.h"
#include "player/Player.h"

namespace {

// Compares what the simulation decides about an attempt. The wall time, walked path, input name,
// seed and play seconds are not compared, so a replay may differ in those and still pass.
void ExpectSameAttempt(const AttemptReport& a, const AttemptReport& b) {
    EXPECT_EQ(a.levelIndex, b.levelIndex);
    EXPECT_EQ(a.levelNumber, b.levelNumber);
    EXPECT_EQ(a.levelType, b.levelType);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.money, b.money);
    EXPECT_EQ(a.damage, b.damage);
    EXPECT_EQ(a.frames, b.frames);
    // Equal to within a few units in the last place, so the replay has to take the same time steps
    // and not merely end at about the same time.
    EXPECT_DOUBLE_EQ(a.simSeconds, b.simSeconds);
}

TEST(Replay, ARecordedPlayReplaysToTheSameReport) {
    havoc_test::TempDir tmp;
    Options rec = gametest::BaseOptions(tmp);
    // The two plays get data directories of their own, so the progress the first one saves cannot
    // change where the second one starts.
    rec.dataDir = tmp.str() + "/first";
    rec.autoplay = "win";
    rec.seed = 7;
    rec.seedGiven = true;
    rec.attempts = 2;
    rec.record = tmp.str() + "/input.json";
    // Progress is seeded before the play and with the same numbers for both runs. The recording is
    // replayed from this state, so different numbers here and below would put the two runs on
    // different ground.
    gametest::SeedProgress(rec, 5, 6);
    auto first = gametest::Play(rec);
    ASSERT_EQ(first.size(), 2u);

    Options rep = gametest::BaseOptions(tmp);
    rep.dataDir = tmp.str() + "/second";
    rep.input = rec.record;  // the seed and the attempts come from the recording
    gametest::SeedProgress(rep, 5, 6);
    auto second = gametest::Play(rep);
    // Must be an ASSERT: the loop below indexes both lists by the size of the first, and a shorter
    // second list would be read past its end.
    ASSERT_EQ(second.size(), first.size()) << gametest::Describe(second);
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE("attempt " + std::to_string(i + 1));
        ExpectSameAttempt(first[i], second[i]);
    }
}

TEST(Replay, MalformedTimelinesAreRefused) {
    havoc_test::TempDir tmp;
    // Each pair is a file name and its text. The unordered case has an axis entry for frame 5
    // ahead of one for frame 2, the bad phase is "poke", and the bad screen has a width of 0. The
    // last two are otherwise filled in like a good header, so the refusal has to come from the
    // field under test.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "{"},
        {"another format", R"({"format": "something", "version": 1})"},
        {"unordered", R"({"format": "havoc-input", "version": 1, "seed": 1, "attempts": 1, "level_index": null,
                          "max_seconds": 10, "autoplay": "", "frames": 10, "axes": [[5, 0, 1], [2, 1, 0]], "taps": []})"},
        {"bad phase", R"({"format": "havoc-input", "version": 1, "seed": 1, "attempts": 1, "level_index": null,
                          "max_seconds": 10, "autoplay": "", "frames": 10, "axes": [], "taps": [[1, "poke", 1, 2, 3]]})"},
        {"missing key", R"({"format": "havoc-input", "version": 1, "seed": 1})"},
        {"bad screen", R"({"format": "havoc-input", "version": 1, "seed": 1, "attempts": 1, "level_index": null,
                          "max_seconds": 10, "autoplay": "", "screen": [0, 1920], "frames": 10, "axes": [], "taps": []})"},
    };
    for (auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        Options o = gametest::BaseOptions(tmp);
        o.input = tmp.Write(name + ".json", text);
        // A new session for each case, so a refused start leaves nothing behind for the next one.
        PlaySession s;
        std::string error;
        EXPECT_FALSE(s.Start(o, "havoc", error));
        // The path is searched for anywhere in the message. The parameterized cases below are
        // stricter and want it at the very front.
        EXPECT_NE(error.find(o.input), std::string::npos) << error;
    }
}

// A timeline the reader refuses names the file and the field; it never aborts the game nor hands
// a replay a header it cannot run.
struct BadTimeline {
    std::string name;
    // Holds a whole "key": value pair without a comma, since the comma before the "@" is already
    // in the good timeline.
    std::string change;  // replaces "@" in a good timeline
    std::string expect;  // part of the message
};

// GoogleTest finds this by argument lookup and prints the case name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const BadTimeline& c, std::ostream* os) { *os << c.name; }

// The "@" stands where one more key would go, so this is not valid JSON until a test replaces it.
// It comes last on purpose: a field put there follows the good one of the same name and overrides
// it.
const std::string kGoodTimeline = R"({"format": "havoc-input", "version": 1, "seed": 7, "attempts": 2,
    "level_index": 3, "max_seconds": 30, "autoplay": "win", "frames": 40,
    "axes": [[0, 0.5, -0.5], [20, 0, 1]], "taps": [[1, "down", 0, 270, 480], [2, "up", 0, 270, 480]], @})";

class BadTimelines : public ::testing::TestWithParam<BadTimeline> {};

TEST_P(BadTimelines, AreRefusedNamingTheFileAndTheField) {
    std::string text = kGoodTimeline;
    // Only the first "@" is replaced. Without one, find gives npos and replace throws, so a
    // template that lost its slot cannot pass by accident.
    text.replace(text.find('@'), 1, GetParam().change);
    InputTimeline t;
    std::string error;
    EXPECT_FALSE(t.Parse(text, "rec/input.json", error));
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the file name.
    EXPECT_EQ(error.rfind("rec/input.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().expect), std::string::npos) << error;
}

TEST(Timeline, TheGoodOneReadsBack) {
    std::string text = kGoodTimeline;
    // An extra key the reader has no use for fills the slot, because JSON allows no comma before
    // the closing brace. It shows that the base text is good, so each refusal above is due to its
    // one change.
    text.replace(text.find('@'), 1, R"("comment": "")");
    InputTimeline t;
    std::string error;
    ASSERT_TRUE(t.Parse(text, "rec/input.json", error)) << error;
    EXPECT_EQ(t.header().seed, 7u);
    EXPECT_EQ(t.header().attempts, 2);
    EXPECT_EQ(t.header().levelIndex, 3);
    EXPECT_EQ(t.frameCount(), 40);
    // Frame 25 has no axis entry of its own. The value comes from the entry at frame 20, [20, 0,
    // 1], which stays in force until another one follows.
    EXPECT_FLOAT_EQ(t.At(25).vertical, 1.0f);
    // Taps belong to their own frame and do not carry over: frame 2 holds just the "up", not the
    // "down" of frame 1. The ASSERT also guards the access to the first pointer below.
    ASSERT_EQ(t.At(2).pointers.size(), 1u);
    EXPECT_EQ(t.At(2).pointers[0].phase, engine::PointerPhase::Up);
}

// Later keys replace earlier ones, so each case overrides one field of the good timeline.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTimelines,
    ::testing::Values(
        BadTimeline{"format_not_text", R"("format": 5)", "not an input timeline"},
        BadTimeline{"version_as_text", R"("version": "1")", "unsupported version"},
        BadTimeline{"seed_negative", R"("seed": -1)", "/seed"},
        BadTimeline{"attempts_past_an_int", R"("attempts": 1e300)", "/attempts"},
        BadTimeline{"attempts_zero", R"("attempts": 0)", "/attempts"},
        BadTimeline{"level_index_negative", R"("level_index": -2)", "/level_index"},
        BadTimeline{"max_seconds_negative", R"("max_seconds": -5)", "/max_seconds"},
        BadTimeline{"autoplay_unknown", R"("autoplay": "draw")", "/autoplay"},
        BadTimeline{"frames_past_an_int", R"("frames": 1e300)", "/frames"},
        BadTimeline{"axis_frame_past_an_int", R"("axes": [[1e300, 0, 0]])",
                    "/axes/0: axes entries are not in frame order"},
        BadTimeline{"axis_beyond_the_stick", R"("axes": [[0, 1e30, 0]])", "/axes/0: an axis value"},
        BadTimeline{"tap_phase_a_number", R"("taps": [[1, 5, 0, 1, 2]])", "/taps/0: unknown pointer phase 5"},
        BadTimeline{"tap_position_text", R"("taps": [[1, "down", 0, "x", 2]])", "/taps/0: a tap needs"},
        BadTimeline{"number_overflow", R"("max_seconds": 1e999)", "/max_seconds: the number 1e999 is out of range"},
        BadTimeline{"nested_too_deep", R"("axes": )" + std::string(100000, '[') + std::string(100000, ']'),
                    "nested deeper than 64 levels"}),
    [](const auto& info) { return info.param.name; });

TEST(Attempts, TheTimeCapEndsAnAttemptAsATimeout) {
    havoc_test::TempDir tmp;
    Options o = gametest::BaseOptions(tmp);
    o.autoplay = "win";
    o.maxSeconds = 4;
    // Two attempts show that the cap counts for each attempt anew: the second also reports about 4
    // s, not 8.
    o.attempts = 2;
    auto rs = gametest::Play(o);
    ASSERT_EQ(rs.size(), 2u);
    for (auto& r : rs) {
        EXPECT_EQ(r.result, "timeout");
        // The cap is noticed on a frame, and a frame of 1/90 s is about 0.011 s, so 0.02 leaves
        // room for one frame of overshoot but not for two.
        EXPECT_NEAR(r.simSeconds, 4.0, 0.02);
        EXPECT_EQ(r.levelIndex, 0);  // nothing was saved; the reload brings the same level back
    }
}

TEST(Attempts, ReportLinesCarryEveryFieldAndReadBack) {
    AttemptReport r;
    r.levelIndex = 3;
    r.levelNumber = 14;
    r.levelType = "Museum";
    r.result = "win";
    r.money = 45;
    r.damage = 3;
    // Has more decimals than the line keeps: it reads back as 31.4167, four decimals. The path of
    // 48.314 below keeps two and reads back as 48.31.
    r.simSeconds = 31.41666;
    r.frames = 2828;
    r.wallMs = 96.25;
    r.playerPathM = 48.314;
    r.input = "gamepad";
    // Larger than 2^32 (4294967296), so a seed that passed through a 32-bit integer on the way out
    // or back would come back changed.
    r.seed = 1234567890123ULL;
    r.playSeconds = 24.875;
    std::string line = r.ToJsonLine();
    auto j = nlohmann::json::parse(line);
    for (const char* key : {"level_index", "level_number", "level_type", "result", "money", "damage", "sim_seconds",
                            "frames", "wall_ms", "player_path_m", "input", "seed", "play_seconds"})
        EXPECT_TRUE(j.contains(key)) << key;
    // The loop looks for 13 names, so a size of 13 means the line holds exactly those. A new
    // report field needs its key in the list and this number raised.
    EXPECT_EQ(j.size(), 13u);
    auto back = AttemptReport::FromJsonLine(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->levelType, "Museum");
    EXPECT_EQ(back->frames, 2828);
    EXPECT_NEAR(back->simSeconds, 31.4167, 1e-9);
    EXPECT_NEAR(back->playerPathM, 48.31, 1e-9);
    EXPECT_EQ(back->input, "gamepad");
    EXPECT_EQ(back->seed, 1234567890123ULL);
    EXPECT_NEAR(back->playSeconds, 24.875, 1e-9);
    // A line from before the walked path, the device and the seed were reported still reads.
    auto old = AttemptReport::FromJsonLine(
        R"({"level_index":0,"level_number":1,"level_type":"Painting","result":"win","money":10,"damage":2,)"
        R"("sim_seconds":17.1,"frames":1544,"wall_ms":24.4})");
    ASSERT_TRUE(old);
    // The missing device falls back to "none", the same word a run that nobody steers reports.
    EXPECT_EQ(old->input, "none");
    // Leaving out the newer fields is accepted, but a line without the older ones, such as the
    // result, gives no report at all.
    EXPECT_FALSE(AttemptReport::FromJsonLine("{\"level_index\": 1}"));
    EXPECT_FALSE(AttemptReport::FromJsonLine("nonsense"));
    // A number its field cannot hold reads as no report, not as a bent number.
    for (const char* bad : {R"("money":1e300)", R"("frames":-1.5)", R"("level_index":4294967296)"}) {
        std::string edited = line;
        // Puts the bad pair just before the closing brace, giving for example ...,"money":1e300}.
        // The later key overrides the good one. This relies on the brace being the last character,
        // so a line ending added by ToJsonLine would break the edit. 4294967296 is 2^32, which a
        // 32-bit level index would wrap to 0.
        edited.insert(edited.size() - 1, std::string(",") + bad);
        EXPECT_FALSE(AttemptReport::FromJsonLine(edited)) << edited;
    }
}

TEST(Attempts, TheReportNamesWhoSteeredAndHowFarThePlayerWalked) {
    havoc_test::TempDir tmp;
    Options bot = gametest::BaseOptions(tmp);
    bot.autoplay = "win";
    auto played = gametest::Play(bot);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].result, "win");
    EXPECT_EQ(played[0].input, "bot");
    // The tutorial's two paintings and the lift lie well apart: the walk is tens of metres.
    EXPECT_GT(played[0].playerPathM, 25.0);
    // The upper bound catches a path that adds up more than walking, such as a jump counted as
    // steps or a bot wandering about.
    EXPECT_LT(played[0].playerPathM, 200.0);

    // Neither a bot nor a recording is set, so nothing steers and the cap of 3 s ends the attempt.
    // It has its own data directory and report file, which keeps the bot's progress and report
    // lines out of this run.
    Options idle = gametest::BaseOptions(tmp);
    idle.dataDir = tmp.str() + "/idle";
    idle.report = tmp.str() + "/idle.jsonl";
    idle.maxSeconds = 3;
    auto nobody = gametest::Play(idle);
    ASSERT_EQ(nobody.size(), 1u);
    EXPECT_EQ(nobody[0].result, "timeout");
    EXPECT_EQ(nobody[0].input, "none");
    // Exactly zero: a player standing still must not gather small drifts into a path.
    EXPECT_EQ(nobody[0].playerPathM, 0.0);
}

// The tutorial's first damage: the camera leaves the player, rises to (x, 8, 10) and looks at
// the opening lift, swings back, and 2.45 s after the damage the chase begins.
TEST(Tutorial, TheBotSeesTheExitRevealBeforeTheChase) {
    havoc_test::TempDir tmp;
    Options o = gametest::BaseOptions(tmp);
    o.autoplay = "win";
    engine::log::SetQuiet(true);
    PlaySession s;
    std::string error;
    ASSERT_TRUE(s.Start(o, "havoc", error)) << error;
    // -1 means not seen yet. Each time is stored once, and the ASSERTs after the loop tell an
    // event that never came from one that came at the wrong moment.
    double revealAt = -1, chaseAt = -1, spotShownAt = -1;
    float highest = 0;
    engine::Vec3 frozenAt{};
    bool moved = false;
    // Runs until the chase is seen or the session has no more frames, so a reveal that never ends
    // cannot hang the test as long as the attempt itself ends.
    while (s.StepFrame() && chaseAt < 0) {
        engine::World& w = s.world();
        GameManager* gm = GameManager::Instance();
        MainCamera* cam = MainCamera::Instance();
        Player* p = Player::Instance();
        // The singletons are fetched afresh every frame and may be null while no scene is up.
        // Frames before the game has started are skipped, so the camera's state on the start
        // screen is not taken for the reveal.
        if (!gm || !cam || !p || !gm->isGameStart) continue;
        double t = w.time().time;
        // The first frame on which the camera no longer follows marks the start of the reveal. The
        // player's position at that moment is the reference for the standing-still check.
        if (revealAt < 0 && !cam->isFollow) {
            revealAt = t;
            frozenAt = p->transform().position();
            EXPECT_TRUE(gm->isTutorial);
        }
        if (revealAt >= 0) {
            engine::Vec3 c = cam->transform().position();
            // Height counts only while the camera is within 0.05 of z 10. If it never gets there,
            // highest stays 0 and the check for 8 fails.
            if (std::fabs(c.z - 10.0f) < 0.05f) highest = std::max(highest, c.y);
            // A shift of more than 1 cm counts as moving, but only while _AnimStat is 0. On the
            // frame where it turns 1 the chase is on and the player may already have moved.
            if (engine::Distance(p->transform().position(), frozenAt) > 0.01f && p->_AnimStat == 0) moved = true;
            if (spotShownAt < 0 && gm->_Lift && gm->_Lift->exitSpot && gm->_Lift->exitSpot->activeSelf())
                spotShownAt = t;
            if (p->_AnimStat == 1) {
                chaseAt = t;
                EXPECT_FALSE(gm->isTutorial);
                EXPECT_TRUE(cam->isFollow);
            }
        }
    }
    s.Stop();
    ASSERT_GE(revealAt, 0) << "the reveal never started";
    ASSERT_GE(chaseAt, 0) << "the chase never started";
    // 0.25 + 1 + 0.6 + 0.6 s; each of the four waits ends on a frame, so up to a frame late.
    EXPECT_GE(chaseAt - revealAt, 2.45 - 1e-6);
    // The bound is 2.45 + 0.05 = 2.5 s: up to one frame late for each of the four waits, plus half
    // a frame of slack for rounding.
    EXPECT_LE(chaseAt - revealAt, 2.45 + 4.5 / 90.0);
    EXPECT_NEAR(highest, 8.0f, 0.05f) << "the camera should rise to y 8 at z 10";
    EXPECT_FALSE(moved) << "the player must stand still during the reveal";
    ASSERT_GE(spotShownAt, 0);
    EXPECT_GE(spotShownAt - revealAt, 1.25 - 1e-6);  // the exit opens 1.25 s in
    // Two waits, 0.25 s and 1 s, come before the exit opens, so two frames and a half frame of
    // slack are allowed: about 1.278 s at most.
    EXPECT_LE(spotShownAt - revealAt, 1.25 + 2.5 / 90.0);
}

// The bot starts the game by tapping the prompt on screen: a prompt that does not take taps
// leaves the game waiting, whatever the bot does.
TEST(Attempts, TheBotOnlyStartsThroughTheTapToStartButton) {
    havoc_test::TempDir tmp;
    // Works on a copy, because the edit below must not reach the content that the other tests
    // read.
    std::filesystem::copy(havoc_test::ContentDir(), tmp.path / "content", std::filesystem::copy_options::recursive);
    std::string canvas = (tmp.path / "content/templates/ui_canvas.json").string();
    nlohmann::json ui = nlohmann::json::parse(std::ifstream(canvas));
    bool patched = false;
    // Held in a std::function so that the lambda can call itself: the button may sit at any depth
    // of the canvas tree.
    std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& node) {
        if (node.value("name", "") == "TapToStart")
            for (auto& c : node["components"])
                if (c["type"] == "Button") {
                    c["interactable"] = false;
                    patched = true;
                }
        // Asks with contains first, because operator[] on a non-const node would add a null
        // "children" to every leaf and so change the file that is written back.
        if (node.contains("children"))
            for (auto& ch : node["children"]) walk(ch);
    };
    walk(ui);
    // If the button is renamed or moved out of the tree, the test stops here instead of playing
    // with a prompt that still works.
    ASSERT_TRUE(patched);
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before Play loads it.
    std::ofstream(canvas) << ui.dump();
    Options o = gametest::BaseOptions(tmp);
    o.contentDir = (tmp.path / "content").string();
    o.autoplay = "win";
    o.maxSeconds = 5;
    auto rs = gametest::Play(o);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].result, "timeout");
    EXPECT_EQ(rs[0].damage, 0);
}

}  // namespace
