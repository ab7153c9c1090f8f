// The installed game: what `cmake --install` puts under a prefix, the installed executable run
// from another folder, and the files the desktop reads (entry, metadata, icons, manual page),
// checked with the desktop's own validators where they are installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <thread>
#include <vector>

#include "app/build_info.h"
#include "app/options.h"
#include "app/install/installed_tree.h"
#include "platform/render/image.h"
#include "platform/render/procedural_textures.h"

namespace fs = std::filesystem;
using havoc_test::CommandResult;
using havoc_test::InstalledTree;
using havoc_test::ReadFile;
using havoc_test::RunCommand;

namespace {

// Installs the game once per test process and compares the result with the sources, the build's
// constants and the game's own drawing code. The fixture gets the shared tree from
// InstalledTree::Get, and the tests then read its files directly or start its executable through
// the shell and search the merged output. Small parsers at the top turn command output and usage
// text into values to compare. The scratch and data folders are shared too, so a test has to cope
// with what earlier ones left there. Checks that need an outside tool skip when it is not on the
// PATH.
std::vector<int> IconSizes() {
    std::vector<int> sizes;
    // Sizes are separated by whitespace, and reading stops at the first word that is not a number.
    // The list drives both the check for installed files and the InstalledIcon cases.
    std::istringstream in(HAVOC_ICON_SIZES);
    for (int s; in >> s;) sizes.push_back(s);
    return sizes;
}

// Whether `v` is three dot-separated numbers, like 1.2.3.
bool IsThreePartVersion(const std::string& v) {
    int parts = 0;
    // Each round takes one run of digits, and the loop's ++i steps over the dot after it. "1.2.3"
    // ends with parts at 3; "1.2." fails because no digit follows the last dot, and an empty
    // string fails at once.
    for (size_t i = 0;; ++i) {
        size_t start = i;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i;
        if (i == start) return false;
        ++parts;
        if (i == v.size()) return parts == 3;
        if (v[i] != '.') return false;
    }
}

// Every run of digits in `s`, as a number.
std::vector<unsigned long> NumbersIn(const std::string& s) {
    std::vector<unsigned long> out;
    for (size_t i = 0; i < s.size();) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
        // Signs are not part of a run, so "-5" gives 5. std::stoul throws when a run does not fit
        // an unsigned long.
        out.push_back(std::stoul(s.substr(i, end - i)));
        i = end;
    }
    return out;
}

// The options ("--name", lowercase letters and dashes) that start a word of `s`.
std::vector<std::string> OptionsIn(const std::string& s) {
    std::vector<std::string> out;
    auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
    // Written as i + 2 < size so that s[i + 2] exists and a short string cannot wrap the unsigned
    // subtraction.
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        if (s.compare(i, 2, "--") != 0 || !letter(s[i + 2])) continue;
        // Only the start of a word counts: "a--b" gives nothing, while "--lang=en" after a space
        // gives "--lang".
        if (i > 0 && !std::isspace(static_cast<unsigned char>(s[i - 1]))) continue;
        size_t end = i + 2;
        while (end < s.size() && (letter(s[end]) || s[end] == '-')) ++end;
        out.push_back(s.substr(i, end - i));
        // The loop's ++i also skips the character at end. That loses nothing, as it is neither a
        // letter nor a dash and so cannot begin an option.
        i = end;
    }
    return out;
}

// Relative to the prefix: 48 gives the file in share/icons/hicolor/48x48/apps.
std::string IconPath(int size) {
    std::string s = std::to_string(size);
    return "share/icons/hicolor/" + s + "x" + s + "/apps/" + GameAppId() + ".png";
}

class InstalledGame : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works on a
    // half-installed tree.
    void SetUp() override { ASSERT_TRUE(tree().ok()) << "cmake --install failed:\n" << tree().log(); }
    static InstalledTree& tree() { return InstalledTree::Get(); }
    // The installed executable with `args`, started in a folder of its own that holds nothing of
    // the game, with XDG_DATA_DIRS set to `xdg` (unset when empty).
    static CommandResult RunInstalled(const fs::path& exe, const std::string& args, const std::string& xdg = "") {
        fs::path elsewhere = tree().scratch() / "elsewhere";
        fs::create_directories(elsewhere);
        // The variable is removed explicitly because the command would otherwise inherit the value
        // of the session running the tests. The paths are quoted, but args goes in as it is, so
        // the shell splits it into words; exe must be absolute because of the cd before it.
        std::string env = xdg.empty() ? "env -u XDG_DATA_DIRS" : "env XDG_DATA_DIRS='" + xdg + "'";
        return RunCommand("cd '" + elsewhere.string() + "' && " + env + " '" + exe.string() + "' " + args);
    }
    // Already quoted for splicing into a shell command. Runs that use it share one folder under
    // scratch.
    static std::string DataDirArg() { return "--data-dir '" + (tree().scratch() / "data").string() + "'"; }
};

TEST_F(InstalledGame, PutsEveryPieceUnderThePrefix) {
    const std::string id = GameAppId();
    std::vector<std::string> expected = {
        std::string(HAVOC_INSTALL_BINDIR) + "/havoc",
        std::string(HAVOC_CONTENT_INSTALL_SUBDIR) + "/scenes/game.json",
        std::string(HAVOC_CONTENT_INSTALL_SUBDIR) + "/settings/game_settings.json",
        "share/applications/" + id + ".desktop",
        "share/metainfo/" + id + ".metainfo.xml",
        "share/man/man6/havoc.6.gz",
        "share/doc/gallery-havoc/copyright",
        "share/doc/gallery-havoc/changelog.gz",
    };
    for (int size : IconSizes()) expected.push_back(IconPath(size));
    for (const std::string& rel : expected) EXPECT_TRUE(fs::is_regular_file(tree().prefix() / rel)) << rel;
    // Every content file the game reads is installed (the authors' notes, *.md, stay behind).
    size_t shipped = 0, installed = 0;
    // Walks the source tree rather than the installed one, so a new content file is covered
    // without being listed here.
    for (auto& e : fs::recursive_directory_iterator(fs::path(HAVOC_SOURCE_DIR) / "content")) {
        if (!e.is_regular_file()) continue;
        if (e.path().extension() == ".md") {
            fs::path rel = fs::relative(e.path(), fs::path(HAVOC_SOURCE_DIR) / "content");
            EXPECT_FALSE(fs::exists(tree().content() / rel))
                << "a note for the content's authors is installed: " << rel;
            continue;
        }
        ++shipped;
        fs::path rel = fs::relative(e.path(), fs::path(HAVOC_SOURCE_DIR) / "content");
        if (fs::is_regular_file(tree().content() / rel)) ++installed;
        else ADD_FAILURE() << "not installed: content/" << rel.string();
    }
    // An empty walk would make the comparison below pass as 0 == 0.
    EXPECT_GT(shipped, 0u);
    EXPECT_EQ(installed, shipped);
}

TEST_F(InstalledGame, RunsHeadlessFromAnotherFolderOnItsInstalledContent) {
    CommandResult r = RunInstalled(tree().executable(), "--headless --seconds 2 " + DataDirArg());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The comma closes the path, so a longer path that merely begins with this one does not match.
    EXPECT_NE(r.output.find("content " + tree().content().lexically_normal().string() + ","), std::string::npos)
        << "the installed game plays on the installed content:\n"
        << r.output;
    // Two seconds make 180 frames, which is 90 a second; the number has to follow --seconds and
    // the frame rate.
    EXPECT_NE(r.output.find("Headless run ended after 180 frames"), std::string::npos) << r.output;
    // The content check finds the same folder and passes on it.
    CommandResult v = RunInstalled(tree().executable(), "validate");
    EXPECT_EQ(v.exitCode, 0) << v.output;
    EXPECT_NE(v.output.find("Content OK"), std::string::npos) << v.output;
}

TEST_F(InstalledGame, ACopiedExecutableFindsTheContentThroughXdgDataDirs) {
    fs::path copy = tree().scratch() / "copy" / "havoc";
    fs::create_directories(copy.parent_path());
    // A repeated run in the same process finds the earlier copy, and copy_file would throw without
    // this option.
    fs::copy_file(tree().executable(), copy, fs::copy_options::overwrite_existing);
    // The copy has no content beside it or in its own prefix; XDG_DATA_DIRS names the installed
    // tree's share folder after one that does not exist.
    CommandResult found =
        RunInstalled(copy, "--headless --seconds 1 " + DataDirArg(), "/nonexistent/share:" + tree().share().string());
    ASSERT_EQ(found.exitCode, 0) << found.output;
    EXPECT_NE(found.output.find("content " + tree().content().lexically_normal().string() + ","), std::string::npos)
        << found.output;

    // Stands after the first half so that finding the content through XDG_DATA_DIRS is still
    // checked on a machine that must skip the rest.
    if (fs::exists(fs::path(InstalledContentDir()) / "scenes" / "game.json"))
        GTEST_SKIP() << "the game is installed in " << InstalledContentDir()
                     << " on this machine, so a copy always finds it";
    // The same copy and arguments as before; only the installed share folder is gone from the
    // list.
    CommandResult lost = RunInstalled(copy, "--headless --seconds 1 " + DataDirArg(), "/nonexistent/share");
    EXPECT_EQ(lost.exitCode, 1) << lost.output;
    EXPECT_NE(lost.output.find("content (scenes/game.json) was not found"), std::string::npos) << lost.output;
    EXPECT_NE(lost.output.find("/nonexistent/share/gallery-havoc"), std::string::npos)
        << "the message names where it looked:\n"
        << lost.output;
    EXPECT_NE(lost.output.find("--content DIR"), std::string::npos) << lost.output;
}

TEST_F(InstalledGame, SpeaksTheLocalesLanguageOrTheOneAskedFor) {
    // LANGUAGE, LC_ALL and LC_MESSAGES normally take precedence over LANG, so they are cleared to
    // let the LANG of each case decide.
    auto run = [&](const std::string& env, const std::string& args) {
        return RunCommand("cd / && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES " + env + " '" +
                          tree().executable().string() + "' --headless --seconds 0.5 " + DataDirArg() + " " + args);
    };
    CommandResult es = run("LANG=es_ES.UTF-8", "");
    EXPECT_EQ(es.exitCode, 0) << es.output;
    EXPECT_NE(es.output.find("Texts in es (from the locale)"), std::string::npos) << es.output;
    CommandResult fr = run("LANG=fr_FR.UTF-8", "");
    EXPECT_NE(fr.output.find("Texts in en (from the locale)"), std::string::npos) << "no French texts: English\n"
                                                                                  << fr.output;
    CommandResult asked = run("LANG=es_ES.UTF-8", "--lang en");
    EXPECT_EQ(asked.exitCode, 0) << asked.output;
    // The newline right after "en" shows that the "(from the locale)" note is absent when the
    // option chose the language.
    EXPECT_NE(asked.output.find("Texts in en\n"), std::string::npos) << asked.output;
    // A well-formed code without texts exits with 1; the malformed "Spanish" below is a usage
    // error and exits with 2.
    CommandResult missing = run("LANG=C", "--lang fr");
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("--lang fr: the game's texts are in en, es"), std::string::npos) << missing.output;
    CommandResult bad = run("LANG=C", "--lang Spanish");
    EXPECT_EQ(bad.exitCode, 2) << bad.output;
    EXPECT_NE(bad.output.find("--lang takes a language code"), std::string::npos) << bad.output;
}

// What the player sees, not what the log says: the installed game's main page drawn under a
// Spanish locale is the page drawn with --lang es, and --lang en draws another one.
TEST_F(InstalledGame, DrawsItsTextsInTheLocalesLanguageOrTheOneAskedFor) {
    HAVOC_REQUIRE_DISPLAY();
    auto draw = [&](const std::string& name, const std::string& env, const std::string& args) {
        fs::path png = tree().scratch() / (name + ".png");
        // A picture left by an earlier run must not pass for the output of this one.
        fs::remove(png);
        CommandResult r = RunCommand("cd / && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES " + env + " '" +
                                     tree().executable().string() + "' " + DataDirArg() + " " + args +
                                     " --size 270x480 --at 0.5 --screenshot '" + png.string() + "'");
        EXPECT_EQ(r.exitCode, 0) << name << ":\n" << r.output;
        // ReadFile returns an empty string for a file it cannot open, which the next check relies
        // on. The result is the encoded PNG, so pages are compared byte by byte and need the same
        // size and moment.
        std::string pixels = ReadFile(png);
        EXPECT_FALSE(pixels.empty()) << name << " wrote no screenshot";
        return pixels;
    };
    std::string fromLocale = draw("locale-es", "LANG=es_ES.UTF-8", "");
    std::string asked = draw("lang-es", "LANG=C", "--lang es");
    // Keeps the Spanish locale, so this picture also shows that --lang wins over it.
    std::string english = draw("lang-en", "LANG=es_ES.UTF-8", "--lang en");
    // EXPECT_TRUE on == instead of EXPECT_EQ keeps the PNG bytes out of the failure message.
    EXPECT_TRUE(fromLocale == asked) << "the Spanish locale draws another page than --lang es";
    EXPECT_FALSE(fromLocale == english) << "--lang en draws the Spanish page";
}

TEST_F(InstalledGame, PrintsTheVersionTheMetadataAndManualPageCarry) {
    CommandResult r = RunInstalled(tree().executable(), "--version");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Compares the whole output, and RunCommand merges stderr into it, so a stray warning fails
    // this too.
    EXPECT_EQ(r.output, std::string("Gallery Havoc ") + GameVersion() + "\n");
    EXPECT_TRUE(IsThreePartVersion(GameVersion())) << GameVersion();
    std::string metainfo = ReadFile(tree().share() / "metainfo" / (std::string(GameAppId()) + ".metainfo.xml"));
    EXPECT_NE(metainfo.find(std::string("<release version=\"") + GameVersion() + "\""), std::string::npos) << metainfo;
    CommandResult man = RunCommand("gzip -dc '" + (tree().share() / "man/man6/havoc.6.gz").string() + "'");
    EXPECT_NE(man.output.find(std::string("\"Gallery Havoc ") + GameVersion() + "\""), std::string::npos) << man.output;
}

TEST_F(InstalledGame, DesktopEntryIsValidAndNamesTheInstalledProgramAndIcon) {
    fs::path entry = tree().share() / "applications" / (std::string(GameAppId()) + ".desktop");
    // Looking up a missing key with [] adds an empty string, so an absent entry shows up as a
    // mismatch and not as an exception.
    auto keys = havoc_test::DesktopEntryKeys(ReadFile(entry));
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Gallery Havoc");
    // Started from the menu by the installed name (on PATH), or in the Debian layout by the
    // whole path of /usr/games, which a desktop session's PATH may lack.
    EXPECT_EQ(keys["Exec"], HAVOC_GAMES_LAYOUT_ON ? std::string(HAVOC_INSTALL_PREFIX) + "/games/havoc" : "havoc");
    EXPECT_EQ(keys["Icon"], GameAppId());
    EXPECT_EQ(keys["StartupWMClass"], GameAppId()) << "the window is matched to its entry";
    EXPECT_NE(keys["Categories"].find("Game;"), std::string::npos) << keys["Categories"];
    EXPECT_TRUE(fs::exists(tree().prefix() / IconPath(48))) << "the theme has the icon the entry names";
    // The checks above need no tool and come first; the skip only drops the validator's part.
    if (havoc_test::FindInPath("desktop-file-validate").empty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    CommandResult v = RunCommand("desktop-file-validate '" + entry.string() + "'");
    EXPECT_EQ(v.exitCode, 0) << v.output;
    EXPECT_EQ(v.output, "") << "no hints either:\n" << v.output;
}

TEST_F(InstalledGame, AppStreamMetadataIsValidAndLaunchesTheDesktopEntry) {
    fs::path file = tree().share() / "metainfo" / (std::string(GameAppId()) + ".metainfo.xml");
    std::string xml = ReadFile(file);
    EXPECT_NE(xml.find(std::string("<id>") + GameAppId() + "</id>"), std::string::npos);
    EXPECT_NE(xml.find(std::string("<launchable type=\"desktop-id\">") + GameAppId() + ".desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(xml.find("<binary>havoc</binary>"), std::string::npos);
    if (havoc_test::FindInPath("appstreamcli").empty()) GTEST_SKIP() << "appstreamcli is not installed";
    // With --no-net the result does not depend on a connection.
    CommandResult v = RunCommand("appstreamcli validate --no-net '" + file.string() + "'");
    EXPECT_EQ(v.exitCode, 0) << v.output;
    EXPECT_EQ(v.output.find("W:"), std::string::npos) << "no warnings:\n" << v.output;
    EXPECT_EQ(v.output.find("I:"), std::string::npos) << "no remarks:\n" << v.output;
}

// Adds the parameter through WithParamInterface because InstalledGame already derives from Test;
// TestWithParam would bring in a second Test base.
class InstalledIcon : public InstalledGame, public ::testing::WithParamInterface<int> {};

TEST_P(InstalledIcon, IsTheGamesDrawingAtThatSize) {
    const int size = GetParam();
    std::string error;
    engine::PixelImage png = engine::LoadPng((tree().prefix() / IconPath(size)).string(), &error);
    // Fatal, since the alpha lookups below index into the pixels.
    ASSERT_FALSE(png.Empty()) << error;
    EXPECT_EQ(png.width, size);
    EXPECT_EQ(png.height, size);
    engine::TextureDef drawn = engine::GenerateAppIcon(size);
    EXPECT_TRUE(png.pixels == drawn.pixels) << "the installed icon is what the window shows";
    // Four bytes per pixel, row by row, with alpha last: at size 48 the centre (24, 24) is byte
    // (24 * 48 + 24) * 4 + 3 = 4707.
    auto alpha = [&](int x, int y) { return png.pixels[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0) << "rounded corners are transparent";
    EXPECT_EQ(alpha(size / 2, size / 2), 255) << "the tile is opaque";
}

// The sizes are read when the tests are registered, before anything is installed. They also form
// the test names, such as "48px", so a size may appear only once in the list.
INSTANTIATE_TEST_SUITE_P(Sizes, InstalledIcon, ::testing::ValuesIn(IconSizes()),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "px"; });

TEST_F(InstalledGame, ManualPageListsEveryOption) {
    CommandResult man = RunCommand("gzip -dc '" + (tree().share() / "man/man6/havoc.6.gz").string() + "'");
    ASSERT_EQ(man.exitCode, 0) << man.output;
    // Roff writes a dash in an option as "\-".
    std::string page;
    // Drops a backslash only when a dash follows, so "\-\-lang" becomes "--lang" and other roff
    // escapes stay.
    for (size_t i = 0; i < man.output.size(); ++i)
        if (!(man.output[i] == '\\' && i + 1 < man.output.size() && man.output[i + 1] == '-')) page += man.output[i];
    // The names come from the usage text, so an option added there fails here until the manual
    // page has it.
    std::vector<std::string> options = OptionsIn(UsageText());
    for (const std::string& name : options)
        EXPECT_NE(page.find(name), std::string::npos) << "the manual page does not mention " << name;
    // Keeps the loop above from passing because OptionsIn found nothing.
    EXPECT_GT(options.size(), 10u) << "the usage text lists the options";
}

// The installed game in a window, as the desktop sees it: the title, the id the desktop matches
// it to its entry by, and the icon the game draws.
TEST_F(InstalledGame, WindowCarriesTheTitleDesktopIdAndIcon) {
    HAVOC_REQUIRE_DISPLAY();
    for (const char* tool : {"xdotool", "xprop"})
        if (havoc_test::FindInPath(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    fs::path log = tree().scratch() / "window.txt";
    // exec replaces the shell with the game, so the pid from fork is the game's own and the
    // signals and waitpid below reach it directly.
    std::string cmd = "cd / && exec '" + tree().executable().string() + "' --size 270x480 " + DataDirArg() + " > '" +
                      log.string() + "' 2>&1";
    pid_t pid = ::fork();
    // The child leaves by exec or _exit only. A plain exit would run this process's static
    // destructors in the child, among them the one for the shared installed tree.
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // Ends the game when an ASSERT returns early. Once done is set the pid has been reaped and may
    // belong to another process, so it must not be signalled again.
    struct Reaper {
        pid_t pid;
        int status = -1;
        bool done = false;
        ~Reaper() {
            if (!done) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } game{pid};
    // --sync waits for the window to appear and timeout bounds the wait. The pipeline's exit code
    // is that of head, so the output is what gets checked.
    CommandResult search =
        RunCommand("timeout 30 xdotool search --sync --onlyvisible --name '^Gallery Havoc$' | head -1");
    // Without a newline find gives npos and substr keeps the whole text, so empty output stays
    // empty.
    std::string window = search.output.substr(0, search.output.find('\n'));
    ASSERT_FALSE(window.empty()) << "no window titled Gallery Havoc\n" << ReadFile(log);

    CommandResult props = RunCommand("xprop -id " + window + " WM_NAME WM_CLASS");
    EXPECT_NE(props.output.find("WM_NAME(STRING) = \"Gallery Havoc\""), std::string::npos) << props.output;
    EXPECT_NE(props.output.find(std::string("\"") + GameAppId() + "\""), std::string::npos)
        << "WM_CLASS is the desktop entry's name:\n"
        << props.output;

    // _NET_WM_ICON: width, height, then one ARGB number per pixel, rows top to bottom.
    CommandResult icon = RunCommand("xprop -id " + window + " -notype -f _NET_WM_ICON 32c _NET_WM_ICON");
    // Without an '=' the position becomes the text's length, which gives an empty string and fails
    // the size check below; substr with npos as its start would throw.
    std::vector<unsigned long> values =
        NumbersIn(icon.output.substr(std::min(icon.output.find('='), icon.output.size())));
    ASSERT_GE(values.size(), 2u) << icon.output.substr(0, 300);
    const int w = int(values[0]), h = int(values[1]);
    // A 48 x 48 icon needs 2304 + 2 = 2306 numbers; a second icon in the property would make more.
    ASSERT_EQ(values.size(), size_t(w) * size_t(h) + 2) << "one icon, every pixel";
    // The window decides the size, and the game's drawing is made again at that width. The two
    // checks after it make sure that w * h pixels exist before the loop reads them.
    engine::TextureDef drawn = engine::GenerateAppIcon(w);
    ASSERT_EQ(drawn.width, w);
    ASSERT_EQ(h, w);
    int mismatched = 0;
    for (int i = 0; i < w * h; ++i) {
        const uint8_t* p = &drawn.pixels[size_t(i) * 4];
        // Reorders RGBA bytes into one ARGB number: 11 22 33 FF in hex becomes FF112233. The casts
        // come before the shifts because a byte promoted to int could overflow when shifted by 24.
        unsigned long argb = (unsigned long)p[3] << 24 | (unsigned long)p[0] << 16 | (unsigned long)p[1] << 8 | p[2];
        // The first two values are the width and height, so pixel i is at i + 2.
        if (values[size_t(i) + 2] != argb) ++mismatched;
    }
    EXPECT_EQ(mismatched, 0) << "the window's icon is the game's drawing at " << w << " px";

    ::kill(pid, SIGTERM);  // as a desktop's "close" would: SDL makes a quit of it
    // Up to 200 waits of 50 ms, about 10 seconds. WNOHANG makes waitpid return 0 while the game
    // still runs; getting the pid back means that it is reaped and its status is filled in.
    for (int i = 0; i < 200 && !game.done; ++i) {
        if (::waitpid(pid, &game.status, WNOHANG) == pid) game.done = true;
        else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(game.done) << "the game did not quit on SIGTERM\n" << ReadFile(log);
    // WIFEXITED tells a regular quit from death by the signal itself, which would leave no exit
    // code to read.
    EXPECT_TRUE(WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0) << ReadFile(log);
}

}  // namespace
