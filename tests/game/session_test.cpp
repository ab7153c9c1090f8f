// What a run of the game sets up when it starts: the settings it reads from the content before
// the first scene (the cipher key of the encrypted preferences), and what it does when content
// is missing.
#include <filesystem>

#include "app/session.h"
#include "game_run.h"
#include "kit/PreferencesUtility.h"
#include "kit/SimpleEncryption.h"
#include "kit/Singleton.h"

namespace {

using QUORIX::PreferencesUtility;
using QUORIX::SimpleEncryption;

// A copy of the shipped content, to take files away from.
struct ContentCopy {
    havoc_test::TempDir tmp;
    std::string dir = (tmp.path / "content").string();
    ContentCopy() { std::filesystem::copy(havoc_test::ContentDir(), dir, std::filesystem::copy_options::recursive); }
};

class SessionStart : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        SimpleEncryption::ClearKey();
        QUORIX::SingletonScriptable::ResetQuittingForTests();  // an earlier run in this process quit
    }
    void TearDown() override {
        session.Stop();
        SimpleEncryption::ClearKey();
    }
    bool Start(const std::string& contentDir) {
        Options o = gametest::BaseOptions(data);
        o.contentDir = contentDir;
        return session.Start(o, "havoc");
    }
    havoc_test::TempDir data;
    Session session;
};

TEST_F(SessionStart, TheShippedCipherKeyIsLoadedBeforeTheFirstScene) {
    engine::LogCapture log;
    ASSERT_TRUE(Start(havoc_test::ContentDir()));
    EXPECT_TRUE(SimpleEncryption::HasKey());
    PreferencesUtility::SetEncryptedInt("coins", 1250);
    EXPECT_EQ(PreferencesUtility::GetEncryptedInt("coins"), 1250);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "encryption"), 0);
}

struct BrokenKeyCase {
    const char* name;
    const char* text;  // nullptr: the file is removed
};

void PrintTo(const BrokenKeyCase& c, std::ostream* os) { *os << c.name; }

class SessionStartBrokenKey : public SessionStart, public ::testing::WithParamInterface<BrokenKeyCase> {};

TEST_P(SessionStartBrokenKey, TheGameStartsWithOneWarningAndRefusesEncryptedKeys) {
    ContentCopy content;
    const std::string file = content.dir + "/" + QUORIX::kEncryptionSettingsFile;
    if (GetParam().text) std::ofstream(file, std::ios::trunc) << GetParam().text;
    else std::filesystem::remove(file);

    engine::LogCapture log;
    ASSERT_TRUE(Start(content.dir)) << "the game runs without its cipher key";
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "encryption.json"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "encrypted preferences are refused"), 1);
    EXPECT_FALSE(SimpleEncryption::HasKey());
    EXPECT_THROW(PreferencesUtility::SetEncryptedInt("coins", 5), QUORIX::CryptographicException);
    EXPECT_THROW(PreferencesUtility::GetEncryptedInt("coins"), QUORIX::CryptographicException);
    for (int i = 0; i < 90; ++i) session.world().Step(1.0f / 90.0f);
    EXPECT_FALSE(session.world().QuitRequested());
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionStartBrokenKey,
                         ::testing::Values(BrokenKeyCase{"Missing", nullptr}, BrokenKeyCase{"NotJson", "{cipherKey"},
                                           BrokenKeyCase{"ShortKey", R"({"cipherKey": "too short"})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A scripted run ends in the frame in which its last attempt reloaded the scene: the quit step
// of that new scene's game manager still runs.
class ScriptedRunEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(ScriptedRunEnd, SendsTheEventBufferAtQuit) {
    havoc_test::TempDir tmp;
    QUORIX::SingletonScriptable::ResetQuittingForTests();
    Options o = gametest::BaseOptions(tmp);
    o.autoplay = GetParam();
    gametest::SeedProgress(o, 1, 2);
    auto rs = gametest::Play(o);
    ASSERT_EQ(rs.size(), 1u);
    int said = 0;
    for (const std::string& line : gametest::ReadLines(o.dataDir + "/havoc.log"))
        said += line.find("Application ends, Sending Event buffer") != std::string::npos;
    EXPECT_EQ(said, 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, ScriptedRunEnd, ::testing::Values("win", "lose"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
