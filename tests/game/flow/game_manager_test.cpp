/*
 * Checks how the game manager picks a level from stored progress, what a win or a loss stores, and
 * how the alarm sets guards and player going. Most tests write the two preference keys first and
 * load the scene afterwards, since the manager reads them while loading. "LevelManager" holds the
 * index of a level root and "LevelCounter" the level number, which goes on counting when the roots
 * start over. Two tables run the same steps over ordinary and over damaged progress. The tests at
 * the end add a floor, a guard and a player to the scene.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <ostream>
#include <vector>

#include "characters/Guard.h"
#include "game/flow/flow_fixture.h"
#include "platform/prefs/preferences_store.h"
#include "player/Player.h"

using namespace engine;
using flow_test::Fixture;
using flow_test::LevelsScene;

class GameFlow : public ::testing::Test, public Fixture {};

// Nothing is stored here, so this shows the defaults: root 0, level number 1 and the tutorial.
TEST_F(GameFlow, FirstLaunchShowsRootZeroAsTheTutorial) {
    ASSERT_TRUE(Load(LevelsScene(3))) << w->world->LastLoadErrors()[0];
    EXPECT_EQ(ActiveLevel(), 0);
    EXPECT_EQ(gm()->levelManager, 0);
    EXPECT_EQ(gm()->levelCounter, 1);
    EXPECT_TRUE(gm()->isTutorial);
    // No frame has run since the load, so the level must have registered itself before its first
    // one.
    EXPECT_EQ(gm()->_LevelManager.Get(),
              (*w)->Find("Levels")->transform().GetChild(0)->gameObject().GetComponent<LevelManager>())
        << "the shown level hands itself over at creation";
    EXPECT_EQ((*w)->time().targetFrameRate, 90);
}

// One row: what is stored, what must be shown, and what a win must store. The name becomes part of
// the test's name and is printed when the row fails.
struct Progress {
    const char* name;
    int levels, storedIndex, storedCounter;
    int shown;
    bool tutorial;
    int indexAfterWin, counterAfterWin;
    friend std::ostream& operator<<(std::ostream& os, const Progress& p) { return os << p.name; }
};

class ProgressCases : public GameFlow, public ::testing::WithParamInterface<Progress> {};

TEST_P(ProgressCases, ShowTheStoredLevelAndAdvanceOnAWin) {
    const Progress& c = GetParam();
    // Stored before the load, because the manager chooses its level during it.
    prefs::SetInt("LevelManager", c.storedIndex);
    prefs::SetInt("LevelCounter", c.storedCounter);
    LogCapture cap;
    ASSERT_TRUE(Load(LevelsScene(c.levels)));
    EXPECT_EQ(ActiveLevel(), c.shown) << "exactly the chosen root is active";
    EXPECT_EQ(gm()->isTutorial, c.tutorial);
    gm()->OnLevelCompleted();
    // The default of -1 is a value no row expects, so a missing key cannot pass for a right one.
    EXPECT_EQ(prefs::GetInt("LevelManager", -1), c.indexAfterWin);
    EXPECT_EQ(prefs::GetInt("LevelCounter", -1), c.counterAfterWin);
    // The warning is required only when another root than the stored one is shown.
    if (c.shown != c.storedIndex) {
        EXPECT_EQ(cap.Count(LogLevel::Warning, "Stored level index"), 1);
    }
}

// A win moves on by one root, and past the last it goes to 1, as root 0 is the tutorial: of five
// roots, 4 leads to 1 while the number goes from 9 to 10. With a single root it stays at 0. That
// row also shows that root 0 is no tutorial by itself, since its level number is 4.
INSTANTIATE_TEST_SUITE_P(Table, ProgressCases,
                         ::testing::Values(Progress{"LastRootWrapsToOneNotZero", 5, 4, 9, 4, false, 1, 10},
                                           Progress{"WinningTheTutorial", 5, 0, 1, 0, true, 1, 2},
                                           Progress{"NumberSevenWonStoresEight", 5, 2, 7, 2, false, 3, 8},
                                           // The level list shrank: root 1 is shown and the progress goes on from it.
                                           Progress{"IndexFromALongerListContinuesFromRootOne", 3, 7, 12, 1, false, 2,
                                                    13},
                                           Progress{"OnlyOneRootStaysOnRootZero", 1, 3, 4, 0, false, 0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a stored key holds before the game starts: nothing, an integer, a float or a text.
struct Stored {
    // Selects which of the fields below counts; the others keep placeholder values. Absent is the
    // default and makes Put write nothing.
    enum Kind { Absent, Int, Float, Text } kind = Absent;
    int i = 0;
    float f = 0;
    const char* text = "";
    static Stored Of(int v) { return {Int, v, 0, ""}; }
    static Stored Number(float v) { return {Float, 0, v, ""}; }
    static Stored Words(const char* t) { return {Text, 0, 0, t}; }
    // Writes with the setter of the chosen type, so the store holds a real float or text under a
    // key where the game expects an integer.
    void Put(const std::string& key) const {
        if (kind == Int) prefs::SetInt(key, i);
        if (kind == Float) prefs::SetFloat(key, f);
        if (kind == Text) prefs::SetString(key, text);
    }
};

// Like Progress, but each key may hold any type, and the row also gives the level number in use
// after loading and the warnings to expect.
struct Hostile {
    const char* name;
    int levels;
    Stored index, number;
    int shown, shownNumber;
    bool tutorial;
    int indexAfterWin, numberAfterWin;
    // The list is complete: its length must equal the number of all warnings, so an empty list
    // means that none may appear.
    std::vector<const char*> warnings;  // one warning line containing each
    friend std::ostream& operator<<(std::ostream& os, const Hostile& h) { return os << h.name; }
};

class HostileProgress : public GameFlow, public ::testing::WithParamInterface<Hostile> {};

// Stored progress from another build, a damaged store or a player's editing: the game shows a
// sensible level, one line says what was found under which key, and the next win stores a
// consistent pair without overflowing.
TEST_P(HostileProgress, IsPutRightWithOneLinePerKeyAndTheNextWinStoresASanePair) {
    const Hostile& c = GetParam();
    c.index.Put("LevelManager");
    c.number.Put("LevelCounter");
    // Opened after the keys are written and before the load, so it catches the warnings the load
    // gives.
    LogCapture cap;
    ASSERT_TRUE(Load(LevelsScene(c.levels)));
    EXPECT_EQ(ActiveLevel(), c.shown);
    EXPECT_EQ(gm()->levelManager, c.shown);
    EXPECT_EQ(gm()->levelCounter, c.shownNumber);
    EXPECT_EQ(gm()->isTutorial, c.tutorial);
    // The total catches warnings nobody expects. The loop then makes sure that each expected one
    // appears once, so two alike cannot stand in for a missing one.
    EXPECT_EQ(cap.Count(LogLevel::Warning), static_cast<int>(c.warnings.size()));
    for (const char* w : c.warnings) EXPECT_EQ(cap.Count(LogLevel::Warning, w), 1) << w;

    gm()->OnLevelCompleted();
    // TryGetInt takes no default, so a key that is missing cannot be mistaken for the expected
    // number.
    EXPECT_EQ(prefs::TryGetInt("LevelManager"), c.indexAfterWin);
    EXPECT_EQ(prefs::TryGetInt("LevelCounter"), c.numberAfterWin);
}

constexpr int kMaxNumber = GameManager::kMaxLevelNumber;

// A bad index leads to root 1, or to root 0 and the tutorial when the level number is 1. A bad
// number becomes the shown root plus one: on root 3 it is 4, and a win then stores 4 and 5. With
// both bad the game shows root 1 as level 2 and stores 2 and 3. A number above the limit is cut to
// kMaxNumber, and a win leaves it there. The type counts as well: the float 2.0 is refused
// although it is a whole number.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileProgress,
    ::testing::Values(
        Hostile{"IndexPastTheLastRoot",
                5,
                Stored::Of(12),
                Stored::Of(13),
                1,
                13,
                false,
                2,
                14,
                {"(\"LevelManager\") 12 is not one of the 5 level roots"}},
        Hostile{"NegativeIndex", 5, Stored::Of(-1), Stored::Of(4), 1, 4, false, 2, 5, {"(\"LevelManager\") -1"}},
        Hostile{"IndexAtTheIntegerLimit",
                5,
                Stored::Of(INT_MAX),
                Stored::Of(9),
                1,
                9,
                false,
                2,
                10,
                {"2147483647 is not one of"}},
        Hostile{"IndexAtTheLowestInteger",
                5,
                Stored::Of(INT_MIN),
                Stored::Of(9),
                1,
                9,
                false,
                2,
                10,
                {"-2147483648 is not one of"}},
        Hostile{"BadIndexOnLevelOneIsTheTutorial",
                5,
                Stored::Of(9),
                Stored::Of(1),
                0,
                1,
                true,
                1,
                2,
                {"showing level root 0"}},
        Hostile{"IndexAsText",
                5,
                Stored::Words("two"),
                Stored::Of(5),
                1,
                5,
                false,
                2,
                6,
                {"\"LevelManager\" holds the text \"two\", not a level index"}},
        Hostile{"IndexAsFloat",
                5,
                Stored::Number(2.0f),
                Stored::Of(3),
                1,
                3,
                false,
                2,
                4,
                {"\"LevelManager\" holds the number 2, not a level index"}},
        Hostile{"NumberAtTheIntegerLimit",
                5,
                Stored::Of(2),
                Stored::Of(INT_MAX),
                2,
                kMaxNumber,
                false,
                3,
                kMaxNumber,
                {"\"LevelCounter\" holds the integer 2147483647, beyond the last level number"}},
        Hostile{"NumberAtTheLastNumberStaysThere",
                5,
                Stored::Of(2),
                Stored::Of(kMaxNumber),
                2,
                kMaxNumber,
                false,
                3,
                kMaxNumber,
                {}},
        Hostile{"NumberZero",
                5,
                Stored::Of(3),
                Stored::Of(0),
                3,
                4,
                false,
                4,
                5,
                {"\"LevelCounter\" holds the integer 0, not a level number; using 4"}},
        Hostile{"NumberAtTheLowestInteger",
                5,
                Stored::Of(3),
                Stored::Of(INT_MIN),
                3,
                4,
                false,
                4,
                5,
                {"holds the integer -2147483648, not a level number"}},
        // A bad number mid-game does not turn the tutorial on.
        Hostile{"NumberAsText",
                5,
                Stored::Of(3),
                Stored::Words("7"),
                3,
                4,
                false,
                4,
                5,
                {"\"LevelCounter\" holds the text \"7\", not a level number"}},
        Hostile{"NumberAsFloat",
                5,
                Stored::Of(3),
                Stored::Number(7.5f),
                3,
                4,
                false,
                4,
                5,
                {"\"LevelCounter\" holds the number 7.5, not a level number"}},
        Hostile{"BadNumberOnRootZeroIsLevelOne",
                5,
                Stored::Of(0),
                Stored::Words("x"),
                0,
                1,
                true,
                1,
                2,
                {"\"LevelCounter\" holds the text \"x\""}},
        Hostile{"BothWrong",
                5,
                Stored::Words("a"),
                Stored::Words("b"),
                1,
                2,
                false,
                2,
                3,
                {"\"LevelManager\" holds the text \"a\"", "\"LevelCounter\" holds the text \"b\""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both keys go in one commit: when the store refuses the second row, the first is not kept
// either. Another program's trigger on the file refuses the number.
TEST_F(GameFlow, AWinSavesTheRootAndTheNumberTogetherOrNeither) {
    // This needs a real file, since a second connection must be able to open the same store.
    havoc_test::TempDir dir;
    const std::string file = dir.str() + "/prefs.sqlite";
    ASSERT_TRUE(engine::Prefs().Open(file));
    // Both rows must exist before the win, because the trigger fires on an update and not on an
    // insert.
    prefs::SetInt("LevelManager", 2);
    prefs::SetInt("LevelCounter", 3);
    ASSERT_TRUE(Load(LevelsScene(5)));
    // This connection stands for another program. It places the trigger and later reads what was
    // really committed.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TRIGGER refuse BEFORE UPDATE ON prefs WHEN NEW.key = 'LevelCounter' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    LogCapture cap;
    gm()->OnLevelCompleted();
    // Reads the file through the other connection, past whatever the session itself remembers. It
    // gives -1 when there is no row. SQLITE_STATIC makes no copy of the key, which is fine as the
    // text outlives the statement.
    auto stored = [&](const char* key) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(other, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
        int v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
        sqlite3_finalize(s);
        return v;
    };
    // The pair from before the win. A 3 here next to the 3 below would mean that the root was
    // saved without its number.
    EXPECT_EQ(stored("LevelManager"), 2);
    EXPECT_EQ(stored("LevelCounter"), 3);
    sqlite3_close(other);
    EXPECT_EQ(cap.Count(LogLevel::Warning, "Progress of this session cannot be saved"), 1);
    // The session itself goes on from the win.
    EXPECT_EQ(prefs::GetInt("LevelManager", -1), 3);
    // The session has moved on to 3 and 4 while the file still holds 2 and 3.
    EXPECT_EQ(prefs::GetInt("LevelCounter", -1), 4);
    // Leaves the file before the temporary folder is destroyed and gives later tests a store in
    // memory again.
    engine::Prefs().OpenInMemory();
}

TEST_F(GameFlow, LosingStoresNothingAndTheRetryIsTheSameLevel) {
    prefs::SetInt("LevelManager", 0);
    prefs::SetInt("LevelCounter", 1);
    ASSERT_TRUE(Load(LevelsScene(3)));
    gm()->OnLevelFail();
    // The restart only asks for the reload; the frame after it carries it out.
    gm()->OnRestartGame();
    w->Frames(1);
    EXPECT_EQ(prefs::GetInt("LevelManager", -1), 0);
    EXPECT_EQ(prefs::GetInt("LevelCounter", -1), 1);
    EXPECT_EQ(ActiveLevel(), 0);
    EXPECT_TRUE(gm()->isTutorial) << "a fresh manager after the reload";
    // One load at the start and one for the retry, which proves that the state checked above
    // belongs to a new manager.
    EXPECT_EQ((*w)->SceneLoadCount(), 2);
}

TEST_F(GameFlow, FirstFrameRecoloursTheSharedMaterialsThroughTheirOwnProperties) {
    // Root 1 is chosen so that the floor's expected red of 0.2 can come from that root only; root
    // 0 would give 0.1.
    prefs::SetInt("LevelManager", 1);
    prefs::SetInt("LevelCounter", 2);
    ASSERT_TRUE(Load(LevelsScene(3)));
    // The colours are applied in the first frame, not during the load.
    w->Frames(1);
    EXPECT_EQ(gm()->planeColor->GetColor("_BaseColor"), (Color{0.2f, 0, 0, 1}));
    EXPECT_EQ(gm()->thinWallColor->GetColor("_Color"), (Color{0, 0.5f, 0, 1}));
    // The thin wall's material takes its colour through "_Color", unlike the other two. It may
    // have a "_BaseColor" too, but the level's colour must not have been written there.
    EXPECT_FALSE(gm()->thinWallColor->colors.count("_BaseColor") &&
                 gm()->thinWallColor->GetColor("_BaseColor") == Color(0, 0.5f, 0, 1));
    EXPECT_EQ(gm()->thickWallColor->GetColor("_BaseColor"), (Color{0, 0, 0.5f, 1}));
}

namespace {
// Floor and guard go in as children of the first level root, so this text has no leading comma,
// whereas kPlayer is appended after the roots and needs one.
const char* kGuardAndPlayer = R"(
  {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0], "scale": [30, 1, 30],
   "components": [{"type": "BoxCollider"}]},
  {"name": "Guard", "position": [5, 0, 5], "components": [
    {"type": "NavMeshAgent", "speed": 3}, {"type": "Animator", "controller": "character"},
    {"type": "Guard", "hitDistance": 1, "emoji": [{"ref": "./Angry", "component": "ParticleSystem"}]}],
   "children": [{"name": "Angry", "components": [{"type": "ParticleSystem", "burstCount": 1}]}]}
)";
const char* kPlayer = R"(,
  {"name": "Player", "tag": "Player", "position": [0, 0, 0], "components": [
    {"type": "Rigidbody", "freezeRotation": true}, {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Animator", "controller": "prankster"},
    {"type": "Player", "walkSpeed": 4, "runSpeed": 7}]}
)";
}  // namespace

TEST_F(GameFlow, TheAlarmFreezesTheGuardsThenSetsThemRunningHalfASecondLater) {
    std::string level = kGuardAndPlayer;
    // The insertion below hits the first match only, so just root 0 gets a mesh. It replaces
    // nothing: the new text closes a component after "NavMeshSurface" and opens the next, which
    // the old "LevelManager" text then fills.
    std::string scene = LevelsScene(2, kPlayer, level);
    // The level root also needs its navigation mesh.
    scene.replace(scene.find(R"("type": "LevelManager")"), 0, R"("type": "NavMeshSurface"}, {)");
    ASSERT_TRUE(Load(scene)) << w->world->LastLoadErrors()[0];
    w->Frames(3);
    ASSERT_EQ(gm()->_Guards.size(), 1u);
    Guard* guard = gm()->_Guards[0].Get();
    Player* player = Player::Instance();
    ASSERT_NE(player, nullptr);
    // Set by hand so that the alarm has something to clear; otherwise the check below would hold
    // from the start.
    player->stopMove = true;
    auto* angry = guard->emoji[0].Get();
    int plays = angry->playCount();
    gm()->ChasePlayer();
    // These checks run before any time passes: the guard stops and the player is released within
    // the call.
    EXPECT_FALSE(guard->_NavMeshAgent->enabled());
    EXPECT_EQ(angry->playCount(), plays + 1);
    EXPECT_FALSE(player->stopMove) << "the player is free to run at once";
    EXPECT_EQ(player->_AnimStat, 1);
    EXPECT_FLOAT_EQ(player->speed, player->runSpeed);
    // 0.45 s and then 0.55 s lie on either side of the half second, so both a start too early and
    // one too late are caught.
    w->Seconds(0.45);
    EXPECT_FALSE(guard->isChasingPlayer);
    w->Seconds(0.1);
    EXPECT_TRUE(guard->isChasingPlayer);
    EXPECT_TRUE(guard->_NavMeshAgent->enabled());
    // Ending the chase takes effect within the call, as no frame runs before the checks.
    gm()->LoosePlayer();
    EXPECT_FALSE(guard->isChasingPlayer);
    EXPECT_FALSE(guard->_NavMeshAgent->enabled());
    EXPECT_FLOAT_EQ(guard->_NavMeshAgent->speed, 0);
}

TEST_F(GameFlow, AlarmWithoutGuardsStillFreesThePlayerAndAngryGuardWithNoneDoesNothing) {
    ASSERT_TRUE(Load(LevelsScene(2, kPlayer)));
    w->Frames(1);
    // Called with an empty list of guards, where it has nobody to pick and must simply return.
    gm()->AngryGuard();
    gm()->ChasePlayer();
    EXPECT_EQ(Player::Instance()->_AnimStat, 1);
    // Runs past the half second after which guards would start, so the delayed part of the alarm
    // is tried without guards as well.
    w->Seconds(1);
}
