// The content validator: the shipped content passes; broken copies fail with the file and the
// object path of each problem.
#include <functional>

#include <nlohmann/json.hpp>

#include "app/validate.h"
#include "game_run.h"

namespace {

using nlohmann::json;

TEST(Validate, TheShippedContentIsSound) {
    ValidationReport r = ValidateContent(havoc_test::ContentDir());
    std::string all;
    for (auto& p : r.problems) all += p.ToString() + "\n";
    EXPECT_TRUE(r.ok()) << all;
    EXPECT_EQ(r.levelCount, gametest::ShippedLevelCount());
    EXPECT_GE(r.levelCount, 20);
    EXPECT_GT(r.templateCount, 0);
}

// A copy of the shipped content with one file changed.
struct BrokenContent {
    // Each instance works on its own copy in a temporary folder, so an edit cannot reach the
    // shipped files or another case.
    havoc_test::TempDir tmp;
    std::string dir;
    BrokenContent() {
        dir = (tmp.path / "content").string();
        std::filesystem::copy(havoc_test::ContentDir(), dir, std::filesystem::copy_options::recursive);
    }
    // Rewrites the whole file: parse it, let change alter the tree in place, dump it back. Both
    // streams are temporaries that close at the end of their statement, so reading is finished
    // before the file is overwritten, and the new text is on disk before the validator opens it.
    // The path rel starts at the content root.
    void Edit(const std::string& rel, const std::function<void(json&)>& change) {
        std::string path = dir + "/" + rel;
        json j = json::parse(std::ifstream(path));
        change(j);
        std::ofstream(path) << j.dump(1);
    }
};

// Returns a reference into the list, so assigning through it edits the document; it can go stale
// once the list is erased from or added to. The first match wins, and a missing name throws, so a
// case whose object was renamed fails instead of changing nothing.
json& Named(json& list, const std::string& name) {
    for (auto& o : list)
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("no object " + name);
}
// The index counts from 0 while the level names count from 1: index 1 is "Level 2 - Quiet
// Gallery".
json& Level(json& scene, int index) { return Named(scene["objects"], "Levels")["children"][static_cast<size_t>(index)]; }

struct Case {
    std::string name;
    std::string file;  // content file to edit
    std::function<void(json&)> change;
    std::string expectFile;
    std::string expectPath;     // a part of the object path
    std::string expectMessage;  // a part of the message
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BrokenFixture : public ::testing::TestWithParam<Case> {};

TEST_P(BrokenFixture, IsReportedWithFileAndObjectPath) {
    const Case& c = GetParam();
    BrokenContent content;
    content.Edit(c.file, c.change);
    ValidationReport r = ValidateContent(content.dir);
    ASSERT_FALSE(r.ok());
    bool found = false;
    std::string all;
    for (auto& p : r.problems) {
        all += p.ToString() + "\n";
        // One and the same problem must match all three parts. The file may be given as either
        // file or templateFile, and path and message need only contain the expected text; other
        // problems beside it are allowed.
        if ((p.file == c.expectFile || p.templateFile == c.expectFile) && p.objectPath.find(c.expectPath) != std::string::npos &&
            p.message.find(c.expectMessage) != std::string::npos)
            found = true;
    }
    EXPECT_TRUE(found) << "expected " << c.expectFile << ": ..." << c.expectPath << "...: ..." << c.expectMessage
                       << "...\ngot:\n"
                       << all;
}

// Each entry pairs an edit with the place and wording its report must have. In the edits {{"ref",
// "/Nowhere"}} builds a JSON object, while {30, 0, 10} builds an array.
const std::vector<Case> kCases = {
    {"waypoint_in_a_wall", "scenes/game.json",
     [](json& s) { Named(Level(s, 1)["children"], "Guard1")["children"][0]["children"][1]["position"] = {30, 0, 10}; },
     "scenes/game.json", "Level 2 - Quiet Gallery/Guard1/Patrol/WP1", "not on the navigation mesh"},
    {"reference_to_nothing", "scenes/game.json",
     [](json& s) { Named(s["objects"], "GameManager")["components"][0]["allDestinationPoints"] = {{"ref", "/Nowhere"}}; },
     "scenes/game.json", "GameManager", "names no object"},
    {"spray_row_missing", "scenes/game.json",
     [](json& s) {
         auto& rows = Named(s["objects"], "AudioManager")["components"][0]["sounds"];
         rows.erase(rows.begin() + 12);
     },
     "scenes/game.json", "AudioManager", "\"Spray\""},
    {"row_six_a_one_shot", "scenes/game.json",
     [](json& s) { Named(s["objects"], "AudioManager")["components"][0]["sounds"][6]["loop"] = false; },
     "scenes/game.json", "AudioManager", "row 6"},
    {"one_level_only", "scenes/game.json",
     [](json& s) {
         // Leaves a single level, one short of the minimum of 2.
         auto& levels = Named(s["objects"], "Levels")["children"];
         levels.erase(levels.begin() + 1, levels.end());
     },
     "scenes/game.json", "Levels", "at least 2 level roots"},
    {"zone_out_of_reach", "scenes/game.json",
     [](json& s) { Named(Level(s, 0)["children"], "Painting1")["position"] = {-30, 1.9, 9}; },
     "scenes/game.json", "Level 1 - First Heist/Painting1/Zone", "cannot be reached"},
    {"waiting_spot_inside_the_reach", "templates/exit_car.json",
     [](json& t) { Named(t["children"], "ExitSpot")["position"] = {0, 0.02, -0.9}; },
     "templates/exit_car.json", "Exit/ExitSpot", "hitDistance"},
    {"exit_hidden_from_the_reveal", "scenes/game.json",
     [](json& s) {
         // Adds a thin upright wall with a collider; the problem is expected on the wall that
         // blocks the view, not on the exit.
         auto& kids = Level(s, 0)["children"];
         kids.push_back({{"name", "Screen"},
                         {"position", {0, 5, 17}},
                         {"scale", {14, 10, 0.3}},
                         {"components", {{{"type", "BoxCollider"}}}}});
     },
     "scenes/game.json", "Level 1 - First Heist/Screen", "reveal point"},
    {"exhibit_of_few_pieces", "templates/exhibit_tower.json",
     [](json& t) {
         // Looks the component up by type, not by position, and keeps its first 10 pieces, well
         // under the 40 required.
         for (auto& c : t["components"])
             if (c["type"] == "GetObjects") c["_allBricks"].erase(c["_allBricks"].begin() + 10, c["_allBricks"].end());
     },
     "templates/exhibit_tower.json", "Tower", "at least 40 pieces"},
    {"unknown_field_in_a_template", "templates/guard.json",
     [](json& t) {
         // The misspelt key is the point of the case: it is added beside the guard's other fields
         // and must be reported by name.
         for (auto& c : t["components"])
             if (c["type"] == "Guard") c["hitDistanse"] = 1.0;
     },
     "templates/guard.json", "Guard", "unknown field \"hitDistanse\""},
    {"retry_button_calls_nothing", "templates/ui_canvas.json",
     [](json& t) {
         // The button may sit at any depth, so the walk visits the whole tree. It is a
         // std::function because a lambda held in an auto variable cannot call itself by that
         // name.
         std::function<void(json&)> walk = [&](json& n) {
             if (n.value("name", "") == "RetryButton")
                 for (auto& c : n["components"])
                     if (c["type"] == "Button") c["onClick"][0]["operation"] = "OnRestart";
             if (n.contains("children"))
                 for (auto& ch : n["children"]) walk(ch);
         };
         walk(t);
     },
     "templates/ui_canvas.json", "RetryButton", "OnRestart"},
};

INSTANTIATE_TEST_SUITE_P(Content, BrokenFixture, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

TEST(Validate, TheCommandExitsWithOneAndPrintsEveryProblem) {
    BrokenContent content;
    // The same edit as waypoint_in_a_wall, here checked through the printed line: file, full
    // object path, then the message.
    content.Edit("scenes/game.json", [](json& s) {
        Named(Level(s, 1)["children"], "Guard1")["children"][0]["children"][1]["position"] = {30, 0, 10};
    });
    Options o;
    o.validate = true;
    o.contentDir = content.dir;
    testing::internal::CaptureStdout();
    int rc = RunValidate(o, "havoc");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("scenes/game.json: Levels/Level 2 - Quiet Gallery/Guard1/Patrol/WP1: "), std::string::npos) << out;
    EXPECT_NE(out.find("1 problem"), std::string::npos) << out;

    Options good;
    good.contentDir = havoc_test::ContentDir();
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunValidate(good, "havoc"), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Content OK"), std::string::npos);

    Options missing;
    missing.contentDir = content.dir + "/nope";
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunValidate(missing, "havoc"), 1);
    // The text is not needed, but the call ends the capture and gives stdout back.
    testing::internal::GetCapturedStdout();
}

}  // namespace
