// The Debian package `cpack -G DEB` makes of this build (made by the fixture test
// install.MakeDebianPackage): its name, where its files go, the
// libraries dpkg-shlibdeps found, and lintian's verdict where lintian is installed.
#include <gtest/gtest.h>

#include <vector>

#include "app/build_info.h"
#include "app/install/installed_tree.h"

namespace fs = std::filesystem;
using havoc_test::CommandResult;
using havoc_test::RunCommand;

namespace {

// The package the fixture test install.MakeDebianPackage made into HAVOC_PACKAGE_DIR.
class DebianPackage : public ::testing::Test {
protected:
    void SetUp() override {
        if (havoc_test::FindInPath("dpkg-shlibdeps").empty()) GTEST_SKIP() << "dpkg-dev is not installed";
        std::error_code ec;
        for (auto& e : fs::directory_iterator(HAVOC_PACKAGE_DIR, ec))
            if (e.path().extension() == ".deb") deb_ = e.path();
        ASSERT_FALSE(deb_.empty()) << "no .deb in " << HAVOC_PACKAGE_DIR << " (run ctest, whose fixture makes it)";
    }
    std::string Field(const std::string& name) const {
        CommandResult r = RunCommand("dpkg-deb -f '" + deb_.string() + "' " + name);
        return r.output.substr(0, r.output.find_last_not_of('\n') + 1);
    }
    fs::path deb_;
};

TEST_F(DebianPackage, IsNamedAfterTheGameItsVersionAndArchitecture) {
    std::string arch = RunCommand("dpkg --print-architecture").output;
    arch = arch.substr(0, arch.find('\n'));
    EXPECT_EQ(deb_.filename().string(), std::string("gallery-havoc_") + GameVersion() + "_" + arch + ".deb");
    EXPECT_EQ(Field("Package"), "gallery-havoc");
    EXPECT_EQ(Field("Version"), GameVersion());
    EXPECT_EQ(Field("Section"), "games");
}

TEST_F(DebianPackage, DependsOnTheLibrariesTheGameLinksAndTheFontItDraws) {
    std::string depends = Field("Depends");
    // dpkg-shlibdeps read these off the executable; the font and the GL loaders are named by hand.
    for (const char* package : {"libsdl2-2.0-0", "libbullet", "librecast1", "libopenal1", "libsqlite3-0", "libssl3",
                                "libepoxy0", "libstdc++6", "libc6", "fonts-dejavu-core", "libgl1", "libegl1"})
        EXPECT_NE((", " + depends).find(std::string(", ") + package), std::string::npos)
            << package << " is missing from Depends: " << depends;
}

TEST_F(DebianPackage, InstallsUnderUsrWithTheDesktopFiles) {
    std::string list = RunCommand("dpkg-deb -c '" + deb_.string() + "'").output;
    const std::string id = GameAppId();
    const std::vector<std::string> paths = {
        std::string("./usr/") + HAVOC_INSTALL_BINDIR + "/havoc",
        std::string("./usr/") + HAVOC_CONTENT_INSTALL_SUBDIR + "/scenes/game.json",
        "./usr/share/applications/" + id + ".desktop",
        "./usr/share/metainfo/" + id + ".metainfo.xml",
        "./usr/share/icons/hicolor/48x48/apps/" + id + ".png",
        "./usr/share/man/man6/havoc.6.gz",
        "./usr/share/doc/gallery-havoc/copyright",
    };
    for (const std::string& path : paths)
        EXPECT_NE(list.find(" " + path + "\n"), std::string::npos) << path << " is not in the package";
    EXPECT_EQ(list.find(" ./usr/local/"), std::string::npos);
    // The executable is stripped.
    havoc_test::TempDir x;
    ASSERT_EQ(RunCommand("dpkg-deb -x '" + deb_.string() + "' '" + x.str() + "'").exitCode, 0);
    CommandResult file = RunCommand("readelf -S '" + x.str() + "/usr/" + HAVOC_INSTALL_BINDIR + "/havoc'");
    EXPECT_EQ(file.output.find(".symtab"), std::string::npos) << "the executable carries its symbol table";
}

TEST_F(DebianPackage, LintianFindsNoErrorOrWarning) {
    if (havoc_test::FindInPath("lintian").empty()) GTEST_SKIP() << "lintian is not installed";
    // Debian wants a game's executable in /usr/games: only the Debian layout
    // (HAVOC_GAMES_LAYOUT, scripts/package.sh) has it there.
    std::string suppress = HAVOC_GAMES_LAYOUT_ON ? "" : " --suppress-tags package-section-games-but-contains-no-game";
    CommandResult r = RunCommand("lintian --fail-on error,warning" + suppress + " '" + deb_.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
