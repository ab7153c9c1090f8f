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
    // All problems are gathered into one string, so a failure lists everything wrong with the
    // content at once.
    std::string all;
    for (auto& p : r.problems) all += p.ToString() + "\n";
    EXPECT_TRUE(r.ok()) << all;
    EXPECT_EQ(r.levelCount, gametest::ShippedLevelCount());
    // The comparison above would also hold if both counts came out far too low, so this sets a
    // floor of its own.
    EXPECT_GE(r.levelCount, 20);
    EXPECT_GT(r.templateCount, 0);
}

// A copy of the shipped content with one file changed.
struct BrokenContent {
    havoc_test::TempDir tmp;
    std::string dir;
    BrokenContent() {
        // The copy lives below tmp and is removed with it, so each test breaks its own content and
        // the shipped files stay as they are.
        dir = (tmp.path / "content").string();
        std::filesystem::copy(havoc_test::ContentDir(), dir, std::filesystem::copy_options::recursive);
    }
    // Parses the file, lets the caller change the tree and writes all of it back. Key order and
    // spacing may change, but array order is kept, so cases may pick elements by index. The output
    // stream is a temporary and closes at once, so the validator reads a finished file.
    void Edit(const std::string& rel, const std::function<void(json&)>& change) {
        std::string path = dir + "/" + rel;
        json j = json::parse(std::ifstream(path));
        change(j);
        std::ofstream(path) << j.dump(1);
    }
    // Edits the text itself, for what no JSON library writes (1e999, nesting 100,000 deep).
    void EditText(const std::string& rel, const std::function<void(std::string&)>& change) {
        std::string path = dir + "/" + rel;
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::string s = text.str();
        change(s);
        std::ofstream(path, std::ios::trunc) << s;
    }
};

// Returns a reference into the list, so assigning through it edits the document itself. A missing
// name throws: a case whose object was renamed fails loudly instead of validating content it never
// changed.
json& Named(json& list, const std::string& name) {
    for (auto& o : list)
        if (o.value("name", "") == name) return o;
    throw std::runtime_error("no object " + name);
}
// The index counts from 0 while the names count from 1: Level(s, 1) is "Level 2 - Quiet Gallery".
// The order of the children under "Levels" decides, not the name.
json& Level(json& scene, int index) {
    return Named(scene["objects"], "Levels")["children"][static_cast<size_t>(index)];
}

struct Case {
    std::string name;
    std::string file;  // content file to edit
    std::function<void(json&)> change;
    // Can differ from the edited file, since a fault in one file may show up where another one
    // uses it.
    std::string expectFile;
    std::string expectPath;     // a part of the object path
    std::string expectMessage;  // a part of the message
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The report holds a problem of `file` (or of the template it names) whose object path and
// message hold the given parts.
void ExpectProblem(const ValidationReport& r, const std::string& file, const std::string& path,
                   const std::string& message) {
    bool found = false;
    std::string all;
    for (auto& p : r.problems) {
        all += p.ToString() + "\n";
        // A problem inside a template may be reported against the scene that places it, so either
        // file name will do. File names must match in full, but path and message need only contain
        // the given part. All three have to hold for the same problem.
        if ((p.file == file || p.templateFile == file) && p.objectPath.find(path) != std::string::npos &&
            p.message.find(message) != std::string::npos)
            found = true;
    }
    // Other problems are allowed beside the expected one, because one edit can upset several
    // checks. On failure the whole report is printed, to show what the validator said instead.
    EXPECT_TRUE(found) << "expected " << file << ": ..." << path << "...: ..." << message << "...\ngot:\n" << all;
}

class BrokenFixture : public ::testing::TestWithParam<Case> {};

TEST_P(BrokenFixture, IsReportedWithFileAndObjectPath) {
    const Case& c = GetParam();
    BrokenContent content;
    content.Edit(c.file, c.change);
    ValidationReport r = ValidateContent(content.dir);
    // Checked first, so an edit that the validator misses altogether is told apart from one
    // reported with the wrong path or words.
    ASSERT_FALSE(r.ok());
    ExpectProblem(r, c.expectFile, c.expectPath, c.expectMessage);
}

// Each case makes one edit to an otherwise good copy. The edits reach objects by name where they
// can and by index elsewhere, so reordering children, components or sound rows in the content
// calls for a look at the indices here.
const std::vector<Case> kCases = {
    {"waypoint_in_a_wall", "scenes/game.json",
     [](json& s) {
         // Guard1's first child is its patrol and the second child of that is WP1, as the expected
         // path shows. Only this point moves, so the guard itself still stands where it should.
         Named(Level(s, 1)["children"], "Guard1")["children"][0]["children"][1]["position"] = {30, 0, 10};
     },
     "scenes/game.json", "Level 2 - Quiet Gallery/Guard1/Patrol/WP1", "not on the navigation mesh"},
    {"reference_to_nothing", "scenes/game.json",
     [](json& s) {
         // The doubled braces make an object, {"ref": "/Nowhere"}: the JSON library reads a list
         // of pairs that start with a string as keys and values.
         Named(s["objects"], "GameManager")["components"][0]["allDestinationPoints"] = {{"ref", "/Nowhere"}};
     },
     "scenes/game.json", "GameManager", "names no object"},
    {"spray_row_missing", "scenes/game.json",
     [](json& s) {
         auto& rows = Named(s["objects"], "AudioManager")["components"][0]["sounds"];
         // Removes the row at index 12, so the rows behind it move up by one. The message is
         // expected to name the sound that is gone.
         rows.erase(rows.begin() + 12);
     },
     "scenes/game.json", "AudioManager", "\"Spray\""},
    {"row_six_a_one_shot", "scenes/game.json",
     [](json& s) { Named(s["objects"], "AudioManager")["components"][0]["sounds"][6]["loop"] = false; },
     "scenes/game.json", "AudioManager", "row 6"},
    {"one_level_only", "scenes/game.json",
     [](json& s) {
         auto& levels = Named(s["objects"], "Levels")["children"];
         // Erases from the second child to the end and keeps one level, one fewer than the minimum
         // of two.
         levels.erase(levels.begin() + 1, levels.end());
     },
     "scenes/game.json", "Levels", "at least 2 level roots"},
    {"zone_out_of_reach", "scenes/game.json",
     [](json& s) {
         // The zone is a child of the painting and moves along with it, which is why the expected
         // path ends in Zone although the edit names only Painting1.
         Named(Level(s, 0)["children"], "Painting1")["position"] = {-30, 1.9, 9};
     },
     "scenes/game.json", "Level 1 - First Heist/Painting1/Zone", "cannot be reached"},
    {"waiting_spot_inside_the_reach", "templates/exit_car.json",
     [](json& t) {
         Named(t["children"], "ExitSpot")["position"] = {0, 0.02, -0.9};
     },
     "templates/exit_car.json", "Exit/ExitSpot", "hitDistance"},
    {"exit_hidden_from_the_reveal", "scenes/game.json",
     [](json& s) {
         auto& kids = Level(s, 0)["children"];
         // Adds a collider between the reveal's view and the exit. The problem is expected on the
         // Screen, the object in the way, not on the exit it hides. The extra braces around the
         // component make a list holding one object.
         kids.push_back({{"name", "Screen"},
                         {"position", {0, 5, 17}},
                         {"scale", {14, 10, 0.3}},
                         {"components", {{{"type", "BoxCollider"}}}}});
     },
     "scenes/game.json", "Level 1 - First Heist/Screen", "reveal point"},
    {"exhibit_of_few_pieces", "templates/exhibit_statue.json",
     [](json& t) {
         // Keeps the first 10 pieces, well short of the 40 the validator asks for. The piece
         // objects stay in the template; only the list that refers to them is cut.
         for (auto& c : t["components"])
             if (c["type"] == "GetObjects") c["_allBricks"].erase(c["_allBricks"].begin() + 10, c["_allBricks"].end());
     },
     "templates/exhibit_statue.json", "Statue", "at least 40 pieces"},
    {"a_mesh_nobody_draws", "templates/bench.json",
     [](json& t) { Named(t["children"], "Seat")["components"][0]["mesh"] = "bench_seet"; }, "templates/bench.json",
     "/Seat", "no mesh named \"bench_seet\""},
    {"a_bag_nobody_draws", "templates/guard.json",
     [](json& t) {
         for (auto& c : t["components"])
             if (c["type"] == "FigureRenderer") c["bag"] = "suitcase";
     },
     "templates/guard.json", "Guard", "FigureRenderer.bag \"suitcase\""},
    {"paint_canvas_off_the_car", "templates/car_standing.json",
     [](json& t) {
         // The component's depth in the template is not fixed here, so the whole tree is searched.
         // A std::function is needed for the lambda to call itself.
         std::function<void(json&)> walk = [&](json& n) {
             if (n.contains("components"))
                 for (auto& c : n["components"])
                     if (c["type"] == "PaintCanvas") c["boxSize"] = {1, 1, 1};
             if (n.contains("children"))
                 for (auto& k : n["children"]) walk(k);
         };
         walk(t);
     },
     "templates/car_standing.json", "Car", "PaintCanvas box"},
    {"unknown_field_in_a_template", "templates/guard.json",
     [](json& t) {
         // The misspelled name is deliberate and is added as a new field. The validator must
         // report it, since a typo that is merely ignored would leave the default in force unseen.
         for (auto& c : t["components"])
             if (c["type"] == "Guard") c["hitDistanse"] = 1.0;
     },
     "templates/guard.json", "Guard", "unknown field \"hitDistanse\""},
    {"retry_button_calls_nothing", "templates/ui_canvas.json",
     [](json& t) {
         std::function<void(json&)> walk = [&](json& n) {
             // Only the operation's name changes. The button keeps its target, so the problem has
             // to come from looking the operation up.
             if (n.value("name", "") == "RetryButton")
                 for (auto& c : n["components"])
                     if (c["type"] == "Button") c["onClick"][0]["operation"] = "OnRestart";
             if (n.contains("children"))
                 for (auto& ch : n["children"]) walk(ch);
         };
         walk(t);
     },
     "templates/ui_canvas.json", "RetryButton", "OnRestart"},
    // The physics takes no body or shape beyond 1000 km, nor a shape over 10 km.
    {"collider_centre_far_off", "templates/guard.json", [](json& t) { t["components"][2]["center"][0] = 1e30; },
     "templates/guard.json", "Guard", "the physics would refuse this collider: local position must be finite"},
    {"exhibit_piece_far_off", "templates/exhibit_statue.json",
     [](json& t) { t["children"][1]["children"][15]["position"][2] = 1e30; }, "templates/exhibit_statue.json", "P15",
     "the physics would refuse this collider: position must be finite"},
    {"floor_too_large", "scenes/game.json", [](json& s) { Named(Level(s, 0)["children"], "Floor")["scale"][0] = 1e5; },
     "scenes/game.json", "Level 1 - First Heist/Floor", "the physics would refuse this collider: box half extents"},
};

// The case name becomes part of the test name, so names in the table must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Content, BrokenFixture, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

// Content that used to abort the loaders or slip through validate: each is reported with its file.
struct TextCase {
    std::string name;
    std::string file;  // content file to edit
    // Works on the raw text of the file, not on a parsed tree as in Case, so it can write what a
    // JSON library would refuse or round.
    std::function<void(std::string&)> change;
    std::string expectFile;
    std::string expectPath;
    std::string expectMessage;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Replaces the first `from` (which must be there) by `to`.
std::function<void(std::string&)> Replace(std::string from, std::string to) {
    // Captures both strings by value, because the function runs long after the parameters of
    // Replace are gone.
    return [from, to](std::string& s) {
        size_t at = s.find(from);
        // Without this check, a content file that was reworded would be validated unchanged, and
        // the failure would look like the validator's doing.
        if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" in the file");
        s.replace(at, from.size(), to);
    };
}
std::function<void(std::string&)> Whole(std::string text) {
    // Ignores what was in the file, for cases where the whole document is wrong and not just one
    // value.
    return [text](std::string& s) { s = text; };
}
// The brackets balance, so the text is well formed and the depth limit alone can refuse it. Must
// stay above kTextCases, which uses it while the globals of this file are being initialized in
// order.
const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

class HostileContent : public ::testing::TestWithParam<TextCase> {};

// Reaching the first ASSERT at all is half of the test: content like this must come back as a
// problem in the report, not as an exception or a crash.
TEST_P(HostileContent, IsReportedNotFatal) {
    const TextCase& c = GetParam();
    BrokenContent content;
    content.EditText(c.file, c.change);
    ValidationReport r = ValidateContent(content.dir);
    ASSERT_FALSE(r.ok()) << "validate passed " << c.file << " after the edit";
    ExpectProblem(r, c.expectFile, c.expectPath, c.expectMessage);
}

// Many edits slip a value in front of the old one and keep the rest well formed. "gain": 0.5 would
// become "gain": 1e999, "x": 0.5, with the old number moved to a key of its own. In the same way
// [1e999, goes in before a position's first number, so the problem is expected at position/0.
// Edits hit the first match in the file, so the expected paths depend on what comes first there.
const std::vector<TextCase> kTextCases = {
    {"missing_template", "scenes/game.json", Replace("\"template\": \"guard\"", "\"template\": \"ghost\""),
     "scenes/game.json", "Guard1", "template \"ghost\" could not be loaded"},
    {"null_component_type", "scenes/game.json", Replace("\"type\": \"GameManager\"", "\"type\": null"),
     "scenes/game.json", "/objects/", "expected a component object with a \"type\""},
    {"number_overflow_in_the_scene", "scenes/game.json", Replace("\"position\": [", "\"position\": [1e999, "),
     "scenes/game.json", "position/0", "the number 1e999 is out of range"},
    {"number_overflow_in_a_template", "templates/guard.json",
     Replace("\"hitDistance\": ", "\"hitDistance\": -1e999, \"x\": "), "templates/guard.json", "hitDistance",
     "out of range"},
    {"number_overflow_in_the_materials", "materials.json", Replace("0.93", "1e999"), "materials.json",
     "/Floor/_BaseColor/0", "out of range"},
    {"number_overflow_in_a_controller", "animation/character.json", Replace("\"default\": 0", "\"default\": 1e999"),
     "animation/character.json", "/parameters/0/default", "out of range"},
    {"number_overflow_in_a_sound_recipe", "audio/impacts.json", Replace("\"gain\": ", "\"gain\": 1e999, \"x\": "),
     "audio/impacts.json", "/gain", "out of range"},
    {"number_overflow_in_the_settings", "settings/game_settings.json", Replace("120000", "1e999"),
     "settings/game_settings.json", "/developerPassword/iterations", "out of range"},
    {"controller_nested_too_deep", "animation/character.json", Whole(kDeep), "animation/character.json", "/0/0/0",
     "nested deeper than 64 levels"},
    {"template_nested_too_deep", "templates/plant.json", Whole("{\"name\": \"Plant\", \"children\": " + kDeep + "}"),
     "templates/plant.json", "/children/0/0", "nested deeper than 64 levels"},
    {"settings_type_not_text", "settings/game_settings.json", Replace("\"type\": \"GameSettings\"", "\"type\": 7"),
     "settings/game_settings.json", "/type", "expected the name of a settings type"},
    {"settings_field_of_the_wrong_kind", "settings/game_settings.json",
     Replace("\"canShowAds\": false", "\"canShowAds\": \"no\""), "settings/game_settings.json", "",
     "/canShowAds: expected bool"},
    {"cipher_key_too_short", "settings/encryption.json", Whole("{\"cipherKey\": \"short\"}"),
     "settings/encryption.json", "", "32 ASCII characters"},
    {"controller_with_a_bad_parameter", "animation/prankster.json",
     Replace("\"type\": \"float\"", "\"type\": \"double\""), "animation/prankster.json", "/parameters/0/type",
     "\"float\", \"bool\", \"int\" or \"trigger\""},
    {"controller_file_missing", "templates/guard.json",
     Replace("\"controller\": \"character\"", "\"controller\": \"nobody\""), "templates/guard.json", "Guard",
     "animation/nobody.json, which does not exist"},
    {"sound_recipe_with_a_bad_wave", "audio/voices.json", Replace("\"wave\": \"", "\"wave\": \"sinus"),
     "audio/voices.json", "/wave", "unknown waveform"},
    {"material_colour_of_text", "materials.json", Replace("0.93", "\"beige\""), "materials.json", "/Floor/_BaseColor",
     "expected colour numbers"},
};

INSTANTIATE_TEST_SUITE_P(Content, HostileContent, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& i) { return i.param.name; });

TEST(Validate, TheCommandExitsWithOneAndPrintsEveryProblem) {
    BrokenContent content;
    content.Edit("scenes/game.json", [](json& s) {
        // The same edit as waypoint_in_a_wall above, this time to see how the command prints it.
        Named(Level(s, 1)["children"], "Guard1")["children"][0]["children"][1]["position"] = {30, 0, 10};
    });
    Options o;
    o.validate = true;
    o.contentDir = content.dir;
    // GoogleTest allows one stdout capture at a time, so each one is ended by GetCapturedStdout
    // before the next begins.
    testing::internal::CaptureStdout();
    int rc = RunValidate(o, "havoc");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 1);
    // Here the full path from Levels down is required, with the file in front and a colon after
    // each, as a reader of the console needs it to find the object.
    EXPECT_NE(out.find("scenes/game.json: Levels/Level 2 - Quiet Gallery/Guard1/Patrol/WP1: "), std::string::npos)
        << out;
    EXPECT_NE(out.find("1 problem"), std::string::npos) << out;

    // The validate flag is left unset: calling RunValidate runs the check whatever the flag says,
    // and the exit code is 0 for good content.
    Options good;
    good.contentDir = havoc_test::ContentDir();
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunValidate(good, "havoc"), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Content OK"), std::string::npos);

    Options missing;
    // A directory that does not exist has to end in exit code 1 like broken content, not in an
    // exception.
    missing.contentDir = content.dir + "/nope";
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunValidate(missing, "havoc"), 1);
    // The text is not checked; the call is there to end the capture so that later tests print
    // normally.
    testing::internal::GetCapturedStdout();
}

}  // namespace
