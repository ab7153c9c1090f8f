// Where the game looks for its content, in order, for an executable and an XDG_DATA_DIRS value.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include "app/build_info.h"
#include "app/paths.h"

namespace {

// Feeds an executable path and an XDG_DATA_DIRS value from each row to ContentDirCandidates and
// checks the returned list for relative order, unwanted folders, its last entry and repeats.
// Folders are compared as plain strings, so a row must spell a folder exactly as the search
// returns it. A separate test hands a filled ContentSearch to ContentNotFoundMessage and looks for
// the folders and the advice in the text.
struct SearchCase {
    const char* name;
    const char* exe;
    const char* xdg;                   // null: unset
    std::vector<std::string> inOrder;  // these come in this order (others may stand between)
    std::vector<std::string> absent;   // these are not searched
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SearchCase.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class ContentSearchOrder : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ContentSearchOrder, TriesTheFoldersInOrder) {
    const SearchCase& c = GetParam();
    std::vector<std::string> got = ContentDirCandidates(c.exe, c.xdg);
    std::string all;
    for (auto& g : got) all += "\n  " + g;
    // One past the last match: with got {A, B, C} and inOrder {A, C}, A moves it to 1 and C to 3.
    // A folder listed too early is then reported as missing.
    size_t at = 0;
    for (const std::string& want : c.inOrder) {
        auto it = std::find(got.begin() + long(at), got.end(), want);
        // Fatal, because going on from end() would put the next search start past the list.
        ASSERT_NE(it, got.end()) << want << " is not searched after the ones before it:" << all;
        at = size_t(it - got.begin()) + 1;
    }
    for (const std::string& no : c.absent)
        EXPECT_EQ(std::find(got.begin(), got.end(), no), got.end()) << no << " is searched:" << all;
    EXPECT_EQ(got.back(), "content") << "the working directory's content/ comes last";
    // Sorted as a copy, since adjacent_find sees only equal neighbours.
    std::vector<std::string> unique = got;
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::adjacent_find(unique.begin(), unique.end()), unique.end()) << "no folder twice:" << all;
}

const std::string kPrefixContent = std::string("/opt/havoc/bin/") + ContentDirFromBinary();

// The last row's value splits into /b/share, relative/share, an empty piece and /a/share/. The
// empty piece must not turn into /gallery-havoc, the trailing slash must not double, and a set
// variable replaces the /usr/share default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentSearchOrder,
    ::testing::Values(
        SearchCase{"BuildTreeBeforeThePrefixBeforeXdg",
                   "/src/havoc/build/havoc",
                   "/xdg/share",
                   {"/src/havoc/build/content", "/src/havoc/content", InstalledContentDir(), "/xdg/share/gallery-havoc",
                    "/xdg/share/games/gallery-havoc"},
                   {}},
        SearchCase{"TheInstalledPrefixOfTheExecutable",
                   "/opt/havoc/bin/havoc",
                   "/xdg/share",
                   {"/opt/havoc/bin/content", std::filesystem::path(kPrefixContent).lexically_normal().string(),
                    "/xdg/share/gallery-havoc"},
                   {}},
        SearchCase{"UnsetXdgMeansUsrLocalShareThenUsrShare",
                   "/opt/havoc/bin/havoc",
                   nullptr,
                   {"/usr/local/share/gallery-havoc", "/usr/local/share/games/gallery-havoc",
                    "/usr/share/gallery-havoc", "/usr/share/games/gallery-havoc"},
                   {}},
        SearchCase{"EmptyXdgIsTheDefaultToo", "/opt/havoc/bin/havoc", "", {"/usr/share/gallery-havoc"}, {}},
        SearchCase{"XdgFoldersInTheirOrderRelativeOnesIgnored",
                   "/opt/havoc/bin/havoc",
                   "/b/share:relative/share::/a/share/",
                   {"/b/share/gallery-havoc", "/a/share/gallery-havoc"},
                   {"relative/share/gallery-havoc", "/gallery-havoc", "/usr/share/gallery-havoc"}}),
    [](const ::testing::TestParamInfo<SearchCase>& p) { return std::string(p.param.name); });

TEST(ContentSearch, NotFoundSaysWhereItLookedAndWhatToDo) {
    ContentSearch s;
    s.searched = {"/a/content", "/usr/share/gallery-havoc"};
    std::string m = ContentNotFoundMessage(s);
    EXPECT_NE(m.find("/a/content, /usr/share/gallery-havoc"), std::string::npos) << m;
    EXPECT_NE(m.find("--content DIR"), std::string::npos) << m;
}

}  // namespace
