// What a run of the game sets up when it starts: the settings it reads from the content before
// the first scene (the cipher key of the encrypted preferences), and what it does when content
// is missing.
#include <filesystem>

#include "app/session.h"
#include "game_run.h"
#include "kit/DeveloperOptions.h"
#include "kit/FPSCounter.h"
#include "kit/PreferencesUtility.h"
#include "kit/SimpleEncryption.h"
#include "kit/Singleton.h"
#include "platform/ui/text.h"
#include "ui/PerformanceCounter.h"

namespace {

using QUORIX::PreferencesUtility;
using QUORIX::SimpleEncryption;

// A copy of the shipped content, to take files away from.
struct ContentCopy {
    havoc_test::TempDir tmp;
    // Built from tmp, so it has to be declared after it: members are initialized in the order of
    // declaration. The directory goes away with the struct, so a session using it must not outlive
    // the copy.
    std::string dir = (tmp.path / "content").string();
    ContentCopy() { std::filesystem::copy(havoc_test::ContentDir(), dir, std::filesystem::copy_options::recursive); }
};

class SessionStart : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        // The key belongs to the process, not to a session. Without this, a key loaded by an
        // earlier test could make a start that loads none look right.
        SimpleEncryption::ClearKey();
        QUORIX::SingletonScriptable::ResetQuittingForTests();  // an earlier run in this process quit
    }
    void TearDown() override {
        // Runs after a failed ASSERT too, so a session is stopped however its test ended. The key
        // is then dropped for the tests that follow.
        session.Stop();
        SimpleEncryption::ClearKey();
    }
    bool Start(const std::string& contentDir) {
        Options o = gametest::BaseOptions(data);
        o.contentDir = contentDir;
        return session.Start(o, "havoc");
    }
    // Declared before the session, so it is destroyed after it and the data directory outlives the
    // session that writes there.
    havoc_test::TempDir data;
    Session session;
};

TEST_F(SessionStart, TheShippedCipherKeyIsLoadedBeforeTheFirstScene) {
    // Has to exist before Start, since the warnings it counts would be logged during the start.
    engine::LogCapture log;
    ASSERT_TRUE(Start(havoc_test::ContentDir()));
    EXPECT_TRUE(SimpleEncryption::HasKey());
    // Written and read back through the encrypted calls. Without a key both throw, as the
    // broken-key cases below show.
    PreferencesUtility::SetEncryptedInt("coins", 1250);
    EXPECT_EQ(PreferencesUtility::GetEncryptedInt("coins"), 1250);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "encryption"), 0);
}

struct BrokenKeyCase {
    const char* name;
    const char* text;  // nullptr: the file is removed
};

void PrintTo(const BrokenKeyCase& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface and not TestWithParam, because SessionStart already derives from Test
// and a second Test base would be ambiguous.
class SessionStartBrokenKey : public SessionStart, public ::testing::WithParamInterface<BrokenKeyCase> {};

TEST_P(SessionStartBrokenKey, TheGameStartsWithOneWarningAndRefusesEncryptedKeys) {
    ContentCopy content;
    const std::string file = content.dir + "/" + QUORIX::kEncryptionSettingsFile;
    // Truncates the copied file, so the bad text is all that is left in it. The case without text
    // removes the file instead.
    if (GetParam().text) std::ofstream(file, std::ios::trunc) << GetParam().text;
    else std::filesystem::remove(file);

    engine::LogCapture log;
    ASSERT_TRUE(Start(content.dir)) << "the game runs without its cipher key";
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    // Exactly one, so a key that is missing or bad is neither passed over in silence nor reported
    // by several loaders. The next line checks that the player of the log also learns what follows
    // from it.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "encryption.json"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "encrypted preferences are refused"), 1);
    EXPECT_FALSE(SimpleEncryption::HasKey());
    // Writing and reading both throw, so a value is not stored in plain form when there is no key
    // to encrypt it with.
    EXPECT_THROW(PreferencesUtility::SetEncryptedInt("coins", 5), QUORIX::CryptographicException);
    EXPECT_THROW(PreferencesUtility::GetEncryptedInt("coins"), QUORIX::CryptographicException);
    // One simulated second, 90 frames of 1/90 s, to show that the running game gets by without a
    // key and does not ask to quit.
    for (int i = 0; i < 90; ++i) session.world().Step(1.0f / 90.0f);
    EXPECT_FALSE(session.world().QuitRequested());
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionStartBrokenKey,
                         ::testing::Values(BrokenKeyCase{"Missing", nullptr}, BrokenKeyCase{"NotJson", "{cipherKey"},
                                           BrokenKeyCase{"ShortKey", R"({"cipherKey": "too short"})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The HUD's frame-time and FPS counters: hidden, shown by --show-fps or while developer mode is
// on, and then counting.
struct CountersCase {
    const char* name;
    bool showFps;
};

void PrintTo(const CountersCase& c, std::ostream* os) { *os << c.name; }

class HudCounters : public SessionStart, public ::testing::WithParamInterface<CountersCase> {
protected:
    // Finds the labels anew on each call, so no pointer is kept across a scene load. The argument
    // true takes in inactive objects, without which hidden counters would be missing. The
    // frame-time label comes first and the FPS label second, an order the text checks rely on.
    std::vector<engine::Text*> Labels() {
        std::vector<engine::Text*> out;
        for (auto* c : session.world().FindObjectsOfType<PerformanceCounter>(true))
            out.push_back(c->gameObject().GetComponent<engine::Text>());
        for (auto* c : session.world().FindObjectsOfType<QUORIX::FPSCounter>(true))
            out.push_back(c->gameObject().GetComponent<engine::Text>());
        return out;
    }
    // Adds each bool as 0 or 1. activeInHierarchy also counts a label as hidden when one of its
    // parents is switched off.
    int Shown() {
        int n = 0;
        for (engine::Text* t : Labels()) n += t->gameObject().activeInHierarchy();
        return n;
    }
};

TEST_P(HudCounters, ShowWithTheFlagOrWhileDeveloperModeIsOn) {
    const bool flag = GetParam().showFps;
    // Does not use the fixture's Start, which has no way to pass showFps.
    Options o = gametest::BaseOptions(data);
    o.showFps = flag;
    ASSERT_TRUE(session.Start(o, "havoc"));
    ASSERT_EQ(Labels().size(), 2u);
    EXPECT_EQ(Shown(), flag ? 2 : 0);
    QUORIX::DeveloperOptions::OnSwitchedDevMode.Raise(true);
    EXPECT_EQ(Shown(), 2);
    // 60 frames of 1/90 s make 0.667 s, which is why the label is expected to read "Time: 00.6".
    // Another number of frames needs another text below.
    for (int i = 0; i < 60; ++i) session.world().Step(1.0f / 90.0f);
    std::vector<engine::Text*> labels = Labels();
    EXPECT_NE(labels[0]->text.find(" ms ("), std::string::npos) << labels[0]->text;
    EXPECT_NE(labels[0]->text.find("Time: 00.6"), std::string::npos) << labels[0]->text;
    EXPECT_NE(labels[1]->text.find(" FPS"), std::string::npos) << labels[1]->text;
    QUORIX::DeveloperOptions::OnSwitchedDevMode.Raise(false);
    EXPECT_EQ(Shown(), flag ? 2 : 0) << "switching developer mode off leaves what the flag asked for";
    // The new scene brings new counter objects, so this checks that they take up the flag
    // themselves and do not keep the developer mode that was on before.
    session.world().LoadSceneNow(0);
    EXPECT_EQ(Shown(), flag ? 2 : 0) << "and so does the next scene";
}

INSTANTIATE_TEST_SUITE_P(Flags, HudCounters,
                         ::testing::Values(CountersCase{"Plain", false}, CountersCase{"ShowFps", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A scripted run ends in the frame in which its last attempt reloaded the scene: the quit step
// of that new scene's game manager still runs.
class ScriptedRunEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptedRunEnd, SendsTheEventBufferAtQuit) {
    havoc_test::TempDir tmp;
    // The quitting state is static and an earlier run in this process may have left it set, so it
    // is reset before the play.
    QUORIX::SingletonScriptable::ResetQuittingForTests();
    Options o = gametest::BaseOptions(tmp);
    o.autoplay = GetParam();
    gametest::SeedProgress(o, 1, 2);
    auto rs = gametest::Play(o);
    ASSERT_EQ(rs.size(), 1u);
    int said = 0;
    // The log is read only after Play has returned, when the quit step has had its chance to
    // write.
    for (const std::string& line : gametest::ReadLines(o.dataDir + "/havoc.log"))
        said += line.find("Application ends, Sending Event buffer") != std::string::npos;
    // Zero would mean that the quit step of the last scene was skipped, two that it ran twice, for
    // instance for the old scene and the new one.
    EXPECT_EQ(said, 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, ScriptedRunEnd, ::testing::Values("win", "lose"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
