/*
 * Loads the content without running the game and collects what is wrong as problems with file,
 * object and message. RunValidate finds the dir, calls ValidateContent and turns the report into
 * printed lines and an exit code. Validator first tries the files read on their own, then builds
 * the scene into a world and goes from the managers and the UI to the levels, down to finding ways
 * on their navigation meshes. The order matters: early steps fill sets and lists that later ones
 * read. A fault is noted and the pass goes on where it can, so one run reports many.
 */
#include "app/validate.h"

#include "platform/scene/services.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/paths.h"
#include "audio/AudioManager.h"
#include "audio/GameSettings.h"
#include "audio/SoundConstants.h"
#include "characters/Character.h"
#include "characters/Destination.h"
#include "characters/Guard.h"
#include "characters/People.h"
#include "exit/Lift.h"
#include "exit/MainCamera.h"
#include "flow/FacebookAnalytics.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "game_library.h"
#include "kit/SimpleEncryption.h"
#include "platform/animation/animator_controller.h"
#include "platform/animation/clip_player.h"
#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene_loader.h"
#include "platform/core/strings.h"
#include "platform/font/font.h"
#include "platform/core/world.h"
#include "platform/json/json_text.h"
#include "platform/scene/animation_components.h"
#include "platform/scene/audio_components.h"
#include "platform/render/procedural_meshes.h"
#include "platform/scene/effects_components.h"
#include "platform/scene/navigation_components.h"
#include "platform/scene/navigation_system.h"
#include "platform/scene/physics_components.h"
#include "platform/scene/physics_system.h"
#include "platform/scene/render_components.h"
#include "platform/synth/clip_library.h"
#include "platform/ui/ui.h"
#include "player/Player.h"
#include "props/CarSpray.h"
#include "props/DamageItems.h"
#include "props/GetObjects.h"
#include "props/MuseumItem.h"
#include "props/Painting.h"
#include "ui/LevelComplete.h"
#include "ui/UIManager.h"

using engine::GameObject;
using engine::Transform;
using engine::Vec3;
using nlohmann::json;

// Gives "file: object (from template): message" and leaves out the parts that are empty. File
// scenes/game.json, object Levels/Level 2/Guard1 and template templates/guard.json start the line
// "scenes/game.json: Levels/Level 2/Guard1 (from templates/guard.json): ". A template equal to the
// file is not named a second time, and a problem without a file starts with "(content)".
std::string ContentProblem::ToString() const {
    std::string s = file.empty() ? std::string("(content)") : file;
    if (!objectPath.empty()) s += ": " + objectPath;
    if (!templateFile.empty() && templateFile != file) s += " (from " + templateFile + ")";
    return s + ": " + message;
}

namespace {

// How the content should be laid out, beyond what the loader already checks.
constexpr int kMinLevels = 2;
constexpr int kMinExhibitPieces = 40;
// CheckSoundTable reads rows 6 and 12 directly, so 13 rows are the least that keep index 12 inside
// the table.
constexpr int kMinSoundRows = 13;
// Keeps the points tried by ExitReachable a body's radius clear of the exit's sides.
constexpr float kPlayerRadius = 0.35f;
constexpr float kRevealHeight = 8.0f;  // the tutorial's reveal point is (x, 8, 10)
constexpr float kRevealDepth = 10.0f;

// CheckSoundTable looks for a row for each name in this list. A sound that is not listed can
// vanish from the table without a problem being reported, so a new sound constant has to be
// entered here as well.
const char* const kSoundNames[] = {
    QUORIX::SoundConstants::Clip_Punches,       QUORIX::SoundConstants::Clip_PaintSplash,
    QUORIX::SoundConstants::Clip_Exclaim,       QUORIX::SoundConstants::Clip_Angry,
    QUORIX::SoundConstants::Clip_MaleLaughs,    QUORIX::SoundConstants::Clip_Themes,
    QUORIX::SoundConstants::Clip_Catching,      QUORIX::SoundConstants::Clip_ComboStar,
    QUORIX::SoundConstants::Clip_LevelComplete, QUORIX::SoundConstants::Clip_GameOver,
    QUORIX::SoundConstants::Clip_Fill,          QUORIX::SoundConstants::Clip_Spray,
    QUORIX::SoundConstants::Clip_CarStart,      QUORIX::SoundConstants::Clip_CarRun,
};

// Distance on the floor plane. Height is left out, so (0, 0, 0) and (3, 5, 4) are 5 apart.
float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::string Fmt(float v) {
    std::ostringstream o;
    // Counts significant digits, not decimals: 12.345 prints as 12.3 and 0.5 as 0.5.
    o.precision(3);
    o << v;
    return o.str();
}

// --- Loader messages ------------------------------------------------------------------------

// The text under `key` of a JSON object, or "" when there is none (or it is no text).
std::string TextAt(const json& object, const char* key) {
    if (!object.is_object()) return "";
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The names along a JSON pointer into a scene or template file ("Levels/Level 2/Guard1").
std::string ObjectPathAt(const json& doc, const std::string& pointer, bool isScene) {
    // Cuts the pointer at its slashes and drops empty pieces: "/objects/0/children/2/components/1"
    // gives objects, 0, children, 2, components, 1.
    std::vector<std::string> segs;
    for (size_t i = 0; i < pointer.size();) {
        if (pointer[i] == '/') {
            ++i;
            continue;
        }
        size_t j = pointer.find('/', i);
        segs.push_back(pointer.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j;
    }
    const json* node = &doc;
    std::string path;
    // An object goes by its own name, else by its template in parentheses, as an instance may
    // carry no name of its own. The "?" holds the place of a node that has neither, so the path
    // keeps its depth.
    auto nameOf = [](const json& n) -> std::string {
        if (n.is_object()) {
            if (auto it = n.find("name"); it != n.end() && it->is_string()) return it->get<std::string>();
            if (auto it = n.find("template"); it != n.end() && it->is_string()) {
                std::string s(1, '(');
                s += it->get<std::string>();
                s += ')';
                return s;
            }
        }
        return "?";
    };
    // k is the next segment to read. A template's document is itself the root object, so the path
    // starts there with nothing used up; a scene's roots lie under "objects", which uses up two
    // segments.
    size_t k = 0;
    if (!isScene) path = nameOf(doc);
    else if (segs.size() >= 2 && segs[0] == "objects") {
        if (!doc.contains("objects") || !doc["objects"].is_array()) return "";
        size_t idx = std::strtoul(segs[1].c_str(), nullptr, 10);
        // An index past the end gives an empty path, and so does a pointer that does not lead into
        // "objects"; LoaderMessage then shows the bare pointer instead.
        if (idx >= doc["objects"].size()) return "";
        node = &doc["objects"][idx];
        path = nameOf(*node);
        k = 2;
    } else {
        return "";
    }
    // Goes down one "children/N" pair at a time and stops at the first other segment, so a fault
    // in a component is named by the object that holds it. "/objects/0/children/2/components/1"
    // ends as "Levels/Level 2" when the two objects on the way have those names.
    while (k + 1 < segs.size() && segs[k] == "children" && node->is_object()) {
        auto kids = node->find("children");
        size_t idx = std::strtoul(segs[k + 1].c_str(), nullptr, 10);
        if (kids == node->end() || !kids->is_array() || idx >= kids->size()) break;
        node = &(*kids)[idx];
        path += '/';
        path += nameOf(*node);
        k += 2;
    }
    return path;
}

// Holds the state of a single pass: the world built from the content, the report, and what one
// check learns for another. CheckAnimationFiles fills controllers_ for CheckAnimators,
// CheckTemplates fills brokenTemplates_ for LoaderMessage, and CheckManagers fills levels_ and
// cameraOffset_ for the level checks, so the fillers have to run first. The report and these
// collections are not cleared at the start of Run; a second pass needs a new Validator.
class Validator {
public:
    explicit Validator(std::string contentDir) : contentDir_(std::move(contentDir)) {}

    ValidationReport Run();

private:
    void Problem(const std::string& file, const std::string& path, const std::string& message) {
        report_.problems.push_back({file, path, message});
    }
    // Pushes the entry under the scene file first and then writes the template into it; back() is
    // that entry only because nothing else is pushed in between.
    void Problem(const GameObject& go, const std::string& message) {
        Problem(sceneFile_, go.Path(), message);
        report_.problems.back().templateFile = TemplateOf(go);
    }
    void Problem(const engine::Component& c, const std::string& message) { Problem(c.gameObject(), message); }
    // The template file an object comes from: its own file when it was built from one, or the
    // template its scene node instantiates.
    std::string TemplateOf(const GameObject& go) const {
        // Without a source nothing is known of the object's origin; the empty result makes
        // ToString leave out the "from" part.
        const auto& src = go.source();
        if (!src) return "";
        std::string file = Relative(src->file);
        if (file != sceneFile_) return file;
        // The object stands in the scene file, but its node may still instantiate a template:
        // "template": "guard" gives "templates/guard.json".
        if (src->node && src->node->is_object())
            if (auto it = src->node->find("template"); it != src->node->end() && it->is_string())
                return "templates/" + it->get<std::string>() + ".json";
        return "";
    }
    std::string Relative(const std::string& file) const {
        std::error_code ec;
        auto rel = std::filesystem::relative(file, contentDir_, ec);
        if (ec || rel.empty() || rel.string().rfind("..", 0) == 0) return file;
        return rel.string();
    }
    // A loader's "file: /pointer: message" line as a problem with the object path. Lines about
    // instances of a template whose own file is broken are left to that file's problems, unless
    // they are about `ownTemplate` itself.
    void LoaderMessage(const std::string& line, const std::string& ownTemplate = "");
    bool PatchLevelRoots(json& doc);

    void CheckManagers();
    void CheckSoundTable(AudioManager& audio);
    void CheckUi();
    void CheckButtonCalls(GameObject* button, const std::string& what, std::vector<std::string> operations);
    void CheckLevel(int index, GameObject& level);
    void CheckPlayer(Player& p);
    void CheckItem(DamageItems& item, const Player* player);
    void CheckExit(Lift& lift);
    void CheckCharacter(Character& c);
    void CheckNavigation(int index, GameObject& level, Player* player, Lift* lift);
    void CheckReveal(GameObject& level, Lift& lift);
    void CheckTemplates();
    void CheckTexts();
    void CheckLooks();
    void RunChecks(engine::LogCapture& capture);
    void ReportLoggedContentFaults(const engine::LogCapture& capture);
    void CheckSettings();
    void CheckMaterials();
    void CheckSounds();
    void CheckAnimationFiles();
    void CheckAnimators(const std::vector<engine::Animator*>& animators);
    void CheckPhysics(const std::vector<engine::Rigidbody*>& bodies, const std::vector<engine::Collider*>& colliders);

    bool ZoneReachable(engine::NavMesh& mesh, Vec3 start, engine::BoxCollider& zone);
    bool ExitReachable(engine::NavMesh& mesh, Vec3 start, engine::BoxCollider& volume);
    std::optional<Vec3> OnMesh(engine::NavMesh& mesh, Vec3 p, float tolerance);

    std::string contentDir_;
    std::string sceneFile_ = "scenes/game.json";
    std::unique_ptr<engine::World> world_;
    std::vector<json> templateDocs_;
    size_t loggedFrom_ = 0;                  // log lines before this one are reported already
    std::set<std::string> controllers_;      // animation files that load as controllers
    std::set<std::string> brokenTemplates_;  // templates whose own file fails to load
    ValidationReport report_;
    // Borrowed from world_, in the order of the children of GameManager.levels, which also gives
    // the level index. The pointers are dead once Run resets the world.
    std::vector<GameObject*> levels_;
    // Stays zero when the scene has no MainCamera; CheckReveal then looks from the items' own x.
    Vec3 cameraOffset_{};
    std::vector<float> hitDistances_;
};

void Validator::LoaderMessage(const std::string& line, const std::string& ownTemplate) {
    // A broken template fails every instance; the check of its own file names the cause once.
    // A template that has no file is named at each instance.
    const std::string lead = ": template \"", tail = "\" could not be loaded: ";
    if (size_t at = line.find(lead), end = line.find(tail);
        at != std::string::npos && end != std::string::npos && end > at) {
        // The name is what stands between the two markers: in template "guard" could not be
        // loaded: it is guard. CheckTemplates passes the name of the template it reports on, which
        // keeps a line about that very file from being dropped as a mere consequence.
        std::string name = line.substr(at + lead.size(), end - at - lead.size());
        if (name != ownTemplate && brokenTemplates_.count(name)) return;
    }
    // "file: /json/pointer: message" (some messages carry no pointer).
    std::string file, pointer, message = line;
    if (auto sep = line.find(": /"); sep != std::string::npos) {
        // Takes "/c/scenes/game.json: /objects/3/active: wrong type" apart: the file ends at the
        // first ": /", the pointer /objects/3/active at the next ": ", and the rest is the
        // message. Stepping on by 2 skips colon and space but keeps the slash that starts the
        // pointer. Without a second ": " the remainder is all pointer and the message is empty.
        file = line.substr(0, sep);
        size_t end = line.find(": ", sep + 2);
        pointer = line.substr(sep + 2, end == std::string::npos ? std::string::npos : end - sep - 2);
        message = end == std::string::npos ? "" : line.substr(end + 2);
    } else if (auto colon = line.find(": "); colon != std::string::npos && line[0] == '/') {
        // An absolute path with no pointer after it. A line that fits neither form is kept whole
        // as the message, with no file.
        file = line.substr(0, colon);
        message = line.substr(colon + 2);
    }
    std::string path;
    if (!file.empty()) {
        std::string err;
        json doc;
        engine::ResourceStore store;
        store.SetContentDir(contentDir_);
        // The file is read a second time to turn the pointer into names that can be found in the
        // scene. When that fails, as it does for broken JSON, path stays empty and only the
        // pointer is shown.
        if (store.ReadJson(Relative(file), doc, err))
            path = ObjectPathAt(doc, pointer, doc.is_object() && doc.contains("objects"));
    }
    std::string where = path.empty() ? pointer : path + " (" + pointer + ")";
    Problem(file.empty() ? "" : Relative(file), where, message);
}

// The levels are stored inactive (the game shows one of them). For checking, every level root
// is built active so that each one's navigation mesh can be made from its colliders; no
// component runs either way.
bool Validator::PatchLevelRoots(json& doc) {
    // False tells RunChecks that no level was switched on; it reports that and still builds the
    // scene as it stands.
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) return false;
    std::string levelsPath;
    // Only components of root objects are searched. TextAt gives "" for anything but an object, so
    // once the type has matched, c is known to be an object and its members can be looked up.
    for (auto& o : doc["objects"])
        if (o.is_object() && o.contains("components") && o["components"].is_array())
            for (auto& c : o["components"])
                if (TextAt(c, "type") == "GameManager" && c.contains("levels") && c["levels"].is_object() &&
                    c["levels"].contains("ref") && c["levels"]["ref"].is_string())
                    levelsPath = c["levels"]["ref"].get<std::string>();
    if (levelsPath.empty() || levelsPath[0] != '/') return false;
    json* node = nullptr;
    json* list = &doc["objects"];
    // Follows the path one name at a time, each looked up among the children of the one before:
    // "/Museum/Levels" takes Museum from the scene's objects, then Levels from its children. node
    // and list point into doc, so what is set through them changes the document that gets built.
    std::stringstream ss(levelsPath.substr(1));
    std::string name;
    while (std::getline(ss, name, '/')) {
        node = nullptr;
        if (!list->is_array()) return false;
        for (auto& o : *list)
            if (TextAt(o, "name") == name) node = &o;
        if (!node) return false;
        // Gives a childless node an empty array, so that list has something to point at. At the
        // end of the path this leaves no level to switch on, and CheckManagers then finds too few
        // of them.
        if (!node->contains("children")) (*node)["children"] = json::array();
        list = &(*node)["children"];
    }
    if (!node) return false;
    for (auto& level : *list)
        if (level.is_object()) level["active"] = true;
    return true;
}

// The string table: readable, English and Spanish for every key with the same placeholders, and
// every character one the game's fonts draw.
void Validator::CheckTexts() {
    const std::string file = "text/strings.json";
    engine::StringTable table;
    std::vector<std::string> problems;
    // A load that fails without giving a reason still has to leave a problem; otherwise an
    // unreadable table could pass for a good one.
    if (!table.Load(world_->resources().Resolve(file), problems) && problems.empty())
        problems.push_back("cannot be read");
    for (const std::string& p : table.Check()) problems.push_back(p);
    for (std::string p : problems) {
        // "<path>: /strings/key: what" -> object "/strings/key", message "what".
        if (size_t at = p.find(": /"); at != std::string::npos) p = p.substr(at + 2);
        // The text is split only when it starts with a slash, since a plain message may contain a
        // colon of its own.
        size_t colon = p.find(": ");
        Problem(file, colon != std::string::npos && p[0] == '/' ? p.substr(0, colon) : "",
                colon != std::string::npos && p[0] == '/' ? p.substr(colon + 2) : p);
    }
    // The texts are tried in the regular and the bold font, as a character can be in one and not
    // in the other. One that both lack is reported twice, told apart by the font's path.
    for (bool bold : {false, true}) {
        engine::Font font;
        if (!font.Load(engine::DefaultFontPaths(bold))) continue;  // the UI check says so
        for (const auto& [key, texts] : table.Entries())
            for (const auto& [lang, text] : texts) {
                std::string missing;
                if (!font.CanDraw(text, &missing))
                    Problem(file, "/strings/" + key + "/" + lang,
                            "the font " + font.Path() + " cannot draw " + missing + " (shown as ?)");
            }
    }
}

ValidationReport Validator::Run() {
    engine::LogCapture capture;  // the loader's own lines go into the report, not to stderr
    // The caller's setting is remembered and put back at the end, so a log that was quiet before
    // stays quiet.
    bool wasQuiet = engine::log::IsQuiet();
    engine::log::SetQuiet(true);
    // Content that the checks below did not foresee must still end in a report, never an abort.
    try {
        RunChecks(capture);
    } catch (const std::exception& e) {
        // The report keeps what was found before the throw, and this entry makes sure that it
        // cannot come out empty.
        Problem("", "", std::string("the content could not be checked to the end: ") + e.what());
    }
    // Takes the world down while the log is still captured and quiet, so lines logged during the
    // teardown do not reach the terminal.
    world_.reset();
    engine::log::SetQuiet(wasQuiet);
    return report_;
}

// Does the whole pass. The world has to exist before the first check, because the checks read
// their files through its resource store. A scene that cannot be read or comes out empty ends the
// pass early, since there is nothing to look for managers or levels in.
void Validator::RunChecks(engine::LogCapture& capture) {
    RegisterGameTypes();
    // The UI types live in their own engine piece; make sure they are declared.
    if (!engine::Registry::Get().Has("Canvas")) engine::RegisterUiTypes();

    engine::WorldConfig cfg;
    cfg.contentDir = contentDir_;
    world_ = std::make_unique<engine::World>(cfg);
    engine::InstallEngineSystems(*world_);  // clips and textures by name

    // The files the game reads on its own, each with the loader the game uses.
    CheckSettings();
    CheckMaterials();
    CheckSounds();
    CheckAnimationFiles();
    loggedFrom_ = capture.Lines().size();  // what those loaders logged is reported already

    std::string err;
    json doc;
    if (!world_->resources().ReadJson(sceneFile_, doc, err)) {
        LoaderMessage(err);
        // There is no scene to resolve against, but the templates can still be tried, so that
        // their faults show up in the same report.
        CheckTemplates();
        return;
    }
    if (!PatchLevelRoots(doc))
        Problem(sceneFile_, "GameManager",
                "levels must name a scene object of this file (\"/Levels\") holding the level roots");
    std::vector<std::string> errors;
    std::vector<GameObject*> roots;
    {
        // The document is moved, not copied, and const from here on: the levels must have been
        // switched on before this, and doc must not be read after it.
        auto shared = std::make_shared<const json>(std::move(doc));
        roots = engine::BuildScene(*world_, shared, world_->resources().Resolve(sceneFile_), errors);
    }
    // Templates after the scene: their references to scene objects resolve against it.
    CheckTemplates();
    CheckTexts();
    // Counted after the templates and texts, so that only a problem about the scene itself can
    // make the fallback below unnecessary. LoaderMessage may drop every line it is given, which
    // would leave a scene without objects unreported.
    size_t before = report_.problems.size();
    // Has to follow CheckTemplates, which fills brokenTemplates_; before that, the instances of a
    // broken template would each be reported on their own.
    for (auto& e : errors) LoaderMessage(e);
    if (roots.empty()) {
        // Whatever the messages said, a scene that was not built is never sound.
        if (report_.problems.size() == before)
            Problem(sceneFile_, "",
                    errors.empty() ? "the scene has no objects" : "the scene could not be built: " + errors[0]);
        ReportLoggedContentFaults(capture);
        return;
    }
    CheckAnimators(world_->FindObjectsOfType<engine::Animator>(true));
    CheckPhysics(world_->FindObjectsOfType<engine::Rigidbody>(true), world_->FindObjectsOfType<engine::Collider>(true));
    // Fills levels_ and cameraOffset_, on which the loop over the levels and the reveal check
    // inside it depend.
    CheckManagers();
    CheckUi();
    CheckLooks();
    for (size_t i = 0; i < levels_.size(); ++i) CheckLevel(static_cast<int>(i), *levels_[i]);
    report_.levelCount = static_cast<int>(levels_.size());
    ReportLoggedContentFaults(capture);
}

// Warnings the loaders logged about content (unknown sprite names and the like). The sound
// recipes' own lines are reported by CheckSounds already.
void Validator::ReportLoggedContentFaults(const engine::LogCapture& capture) {
    // Starts at loggedFrom_ to pass over what the checks of the single files have reported. Of the
    // later lines it takes those that are not plain information and that mention a .json file,
    // which is how a line about content is told from others. rfind with position 0 tests only the
    // start of the text.
    const auto& lines = capture.Lines();
    for (size_t i = loggedFrom_; i < lines.size(); ++i)
        if (lines[i].level != engine::LogLevel::Info && lines[i].text.find(".json") != std::string::npos &&
            lines[i].text.rfind("Synth recipe ", 0) != 0)
            Problem("", "", lines[i].text);
}

// --- Files read on their own: settings, materials, sounds, animation --------------------------

void Validator::CheckSettings() {
    engine::ResourceStore& store = world_->resources();
    const std::string keyFile = QUORIX::kEncryptionSettingsFile;
    bool keyFileSeen = false;
    int gameSettings = 0;
    for (auto& n : store.List("settings", ".json")) {
        std::string rel = "settings/" + n + ".json";
        std::string err;
        json j;
        if (!store.ReadJson(rel, j, err)) {
            LoaderMessage(err);
            // A key file that is there but cannot be read must not be reported as missing as well.
            if (rel == keyFile) keyFileSeen = true;
            continue;
        }
        if (rel == keyFile) {
            keyFileSeen = true;
            std::string key, why;
            if (!QUORIX::ReadEncryptionSettings(contentDir_, key, why)) Problem(rel, "", why);
            continue;
        }
        // find is asked only of an object. For other JSON end() stands in, and the test below
        // gives a list or a number the same message as an object without "type".
        auto type = j.is_object() ? j.find("type") : j.end();
        if (!j.is_object() || type == j.end()) {
            Problem(rel, "",
                    "a settings asset needs \"type\": the name of its settings type (\"" +
                        std::string(QUORIX::GameSettings::kAssetType) + "\")");
            continue;
        }
        if (!type->is_string()) {
            Problem(rel, "/type",
                    "expected the name of a settings type (a string), found " + std::string(type->type_name()));
            continue;
        }
        if (type->get_ref<const std::string&>() != QUORIX::GameSettings::kAssetType) {
            Problem(rel, "/type",
                    "unknown settings type \"" + type->get<std::string>() + "\" (expected \"" +
                        std::string(QUORIX::GameSettings::kAssetType) + "\")");
            continue;
        }
        // Counted before the asset is loaded, so that one with faults in it is not reported as
        // absent too.
        ++gameSettings;
        // The asset reports its faults as warnings and keeps its defaults; here each is a problem.
        engine::LogCapture lines;
        QUORIX::GameSettings asset;
        asset.LoadFrom(j, store.Resolve(rel));
        for (auto& line : lines.Lines())
            if (line.level != engine::LogLevel::Info) Problem(rel, "", line.text);
    }
    if (!keyFileSeen) Problem(keyFile, "", "missing: the cipher key of the encrypted preferences lives here");
    if (gameSettings == 0)
        Problem("settings", "",
                "no settings asset of type \"" + std::string(QUORIX::GameSettings::kAssetType) +
                    "\": the game would run on default settings");
    else if (gameSettings > 1)
        Problem("settings", "",
                "more than one settings asset of type \"" + std::string(QUORIX::GameSettings::kAssetType) +
                    "\": only the first is used");
}

void Validator::CheckMaterials() {
    engine::ResourceStore& store = world_->resources();
    std::string err;
    json all;
    if (!store.ReadJson("materials.json", all, err)) {
        LoaderMessage(err);
        return;
    }
    if (!all.is_object()) {
        Problem("materials.json", "", "expected an object of materials by name, found " + std::string(all.type_name()));
        return;
    }
    for (auto& [name, value] : all.items()) {
        std::string why;
        // Getting each material through the store brings out faults inside an entry, which reading
        // the file as a whole does not show. The reason is a loader line, so LoaderMessage takes
        // it apart.
        if (!store.Get(engine::Material::kKind, name, why)) LoaderMessage(why);
    }
}

void Validator::CheckSounds() {
    engine::RecipeSet set = engine::LoadRecipeFolder(world_->resources().Resolve("audio"));
    // Recipe errors arrive with file, pointer and message already apart, so they need no
    // LoaderMessage; the pointer takes the place of the object path.
    for (auto& e : set.errors) Problem(Relative(e.file), e.pointer, e.message);
}

// A file of content/animation holding nothing but "clips" is a clip table; the others are
// animator controllers.
bool IsClipTable(const std::string& text) {
    // Text that does not parse is no clip table, so CheckAnimationFiles hands it to the controller
    // loader and takes the errors from there.
    json j;
    engine::JsonTextError fault;
    if (!engine::ParseJsonText(text, j, fault) || !j.is_object() || !j.contains("clips")) return false;
    // An object with "clips" and "comment" is a table. One more key, such as "states", makes it a
    // controller even though it has clips.
    for (auto& [k, v] : j.items())
        if (k != "clips" && k != "comment") return false;
    return true;
}

void Validator::CheckAnimationFiles() {
    engine::ResourceStore& store = world_->resources();
    for (auto& n : store.List("animation", ".json")) {
        std::string rel = "animation/" + n + ".json", text, err;
        if (!store.ReadText(rel, text, err)) {
            Problem(rel, "", err);
            continue;
        }
        std::vector<std::string> lines;
        if (IsClipTable(text)) {
            lines = engine::ParseClipTable(text, store.Resolve(rel)).errors;
        } else {
            engine::AnimatorControllerLoad load = engine::ParseAnimatorController(text, store.Resolve(rel));
            lines = load.errors;
            lines.insert(lines.end(), load.warnings.begin(), load.warnings.end());
            // Warnings are reported but do not keep a controller out of the set; only a failed
            // load does. The name goes in without folder and ending, the way Animator.controller
            // gives it.
            if (load.Ok()) controllers_.insert(n);
        }
        for (auto& line : lines) LoaderMessage(line);
    }
}

// Every body and collider is one the physics takes (finite, within its range, a usable shape).
void Validator::CheckPhysics(const std::vector<engine::Rigidbody*>& bodies,
                             const std::vector<engine::Collider*>& colliders) {
    // An empty fault text means that the object is acceptable. Scene objects and template
    // prototypes both come through here, so a body in a template is tested even when the scene
    // holds no instance of it.
    auto& physics = engine::PhysicsSystem::Of(*world_);
    for (engine::Rigidbody* rb : bodies)
        if (std::string fault = engine::PhysicsSystem::BodyFault(*rb); !fault.empty())
            Problem(*rb, "the physics would refuse this Rigidbody: " + fault);
    for (engine::Collider* c : colliders)
        if (std::string fault = physics.ColliderFault(*c); !fault.empty())
            Problem(*c, "the physics would refuse this collider: " + fault);
}

// Every animator names a controller file that loads (the game would run it without states).
void Validator::CheckAnimators(const std::vector<engine::Animator*>& animators) {
    // The tests go on from one another, so an animator gets one message at most. A clip table used
    // as a controller is caught by the last: its file exists, but CheckAnimationFiles enters only
    // controllers into controllers_. That check must have run before this one, or good controllers
    // would be refused as well.
    for (engine::Animator* a : animators) {
        const std::string& name = a->controller;
        std::string rel = "animation/" + name + ".json";
        if (name.empty()) {
            Problem(*a, "Animator.controller is not set");
        } else if (!std::filesystem::is_regular_file(world_->resources().Resolve(rel))) {
            Problem(*a, "Animator.controller \"" + name + "\" names " + rel + ", which does not exist");
        } else if (!controllers_.count(name)) {
            Problem(*a, "Animator.controller \"" + name + "\": " + rel + " does not load as an animator controller");
        }
    }
}

void Validator::CheckTemplates() {
    auto names = world_->resources().List("templates", ".json");
    report_.templateCount = static_cast<int>(names.size());
    // The first loop only collects. A template can contain others, so the set of broken ones has
    // to be complete before a message is judged: when a holds b and b is broken, a's line about b
    // is dropped and b's own line tells the cause, whichever of the two is listed first.
    std::vector<std::pair<std::string, std::string>> failures;
    for (auto& n : names) {
        std::string err;
        if (GameObject* proto = world_->TemplatePrototype(n, err)) {
            CheckAnimators(proto->GetComponentsInChildren<engine::Animator>(true));
            CheckPhysics(proto->GetComponentsInChildren<engine::Rigidbody>(true),
                         proto->GetComponentsInChildren<engine::Collider>(true));
        } else {
            brokenTemplates_.insert(n);
            failures.emplace_back(n, err);
        }
    }
    for (auto& [name, err] : failures) {
        // One failure may bring several loader lines; they become separate problems, and empty
        // lines are passed over.
        std::stringstream ss(err);
        std::string line;
        while (std::getline(ss, line))
            if (!line.empty()) LoaderMessage(line, name);
    }
}

// Every drawn shape is one the renderer knows, and every figure's look names known parts.
void Validator::CheckLooks() {
    for (engine::MeshRenderer* r : world_->FindObjectsOfType<engine::MeshRenderer>(true))
        if (!engine::IsKnownMeshName(r->mesh))
            Problem(*r, "no mesh named \"" + r->mesh + "\" (a primitive or one of the named prop meshes)");
    // Compares whole strings, case included, and does not accept an empty value: a figure without
    // a bag has to say "none". A new style, hair or bag must be added to the lists below, or
    // content that uses it is refused.
    auto oneOf = [](const std::string& v, std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (v == n) return true;
        return false;
    };
    for (engine::FigureRenderer* f : world_->FindObjectsOfType<engine::FigureRenderer>(true)) {
        if (!oneOf(f->style, {"prankster", "guard", "visitor"}))
            Problem(*f, "FigureRenderer.style \"" + f->style + "\" is not prankster, guard or visitor");
        if (!oneOf(f->hair, {"none", "short", "long", "bun", "curly"}))
            Problem(*f, "FigureRenderer.hair \"" + f->hair + "\" is not none, short, long, bun or curly");
        if (!oneOf(f->bag, {"none", "backpack", "handbag"}))
            Problem(*f, "FigureRenderer.bag \"" + f->bag + "\" is not none, backpack or handbag");
    }
}

// --- Managers, sound table, UI -------------------------------------------------------------

void Validator::CheckManagers() {
    auto gms = world_->FindObjectsOfType<GameManager>(true);
    // With several managers the first one stands for the rest and the checks go on; without any,
    // the method ends here and no level is checked.
    if (gms.size() != 1) {
        Problem(sceneFile_, "", "expected one GameManager, found " + std::to_string(gms.size()));
        if (gms.empty()) return;
    }
    GameManager& gm = *gms[0];
    if (!gm.levels) {
        Problem(gm, "GameManager.levels is not set");
    } else {
        // The direct children are the levels, whatever they are called; anything else placed there
        // would be checked as a level too. Their order is the level index, and CheckLevel treats
        // index 0 as the tutorial.
        for (Transform* t : gm.levels->children()) levels_.push_back(&t->gameObject());
        if (static_cast<int>(levels_.size()) < kMinLevels)
            Problem(gm.levels->gameObject(), "needs at least " + std::to_string(kMinLevels) +
                                                 " level roots (winning the last level goes back to index 1), found " +
                                                 std::to_string(levels_.size()));
    }
    if (!gm.allDestinationPoints) Problem(gm, "GameManager.allDestinationPoints is not set");
    if (!gm.planeColor) Problem(gm, "GameManager.planeColor (the floor material) is not set");
    if (!gm.thinWallColor) Problem(gm, "GameManager.thinWallColor is not set");
    if (!gm.thickWallColor) Problem(gm, "GameManager.thickWallColor is not set");

    for (const char* tag : {"Player", "RuinTransform", "Ground"})
        if (world_->FindGameObjectsWithTag(tag).empty()) {
            // FindGameObjectsWithTag may skip inactive objects; look through everything.
            bool found = false;
            // The lambda has to call itself to go down the tree, which it can do because it is
            // held in a std::function that has a name.
            std::function<void(GameObject&)> walk = [&](GameObject& go) {
                if (go.CompareTag(tag)) found = true;
                for (Transform* ch : go.transform().children()) walk(ch->gameObject());
            };
            for (GameObject* r : world_->Roots()) walk(*r);
            if (!found) Problem(sceneFile_, "", std::string("no object carries the tag \"") + tag + "\"");
        }

    auto audios = world_->FindObjectsOfType<AudioManager>(true);
    if (audios.size() != 1)
        Problem(sceneFile_, "", "expected one AudioManager, found " + std::to_string(audios.size()));
    if (!audios.empty()) CheckSoundTable(*audios[0]);

    auto cams = world_->FindObjectsOfType<MainCamera>(true);
    if (cams.size() != 1) Problem(sceneFile_, "", "expected one MainCamera, found " + std::to_string(cams.size()));
    if (!cams.empty()) {
        // CheckReveal adds this to the items' x to place the camera, so it has to be taken before
        // the levels are checked.
        cameraOffset_ = cams[0]->followOffset();
        if (!cams[0]->gameObject().GetComponent<engine::CameraShaker>())
            Problem(*cams[0], "the camera needs a CameraShaker (smashed exhibits shake it)");
        if (!cams[0]->gameObject().GetComponent<engine::Camera>())
            Problem(*cams[0], "the MainCamera object has no Camera");
    }
    if (world_->FindObjectsOfType<engine::Light>(true).empty()) Problem(sceneFile_, "", "the scene has no Light");
    // None at all is accepted here; only a second one is a problem.
    if (world_->FindObjectsOfType<FacebookAnalytics>(true).size() > 1)
        Problem(sceneFile_, "", "more than one FacebookAnalytics in the scene");
}

void Validator::CheckSoundTable(AudioManager& a) {
    for (const char* name : kSoundNames) {
        bool found = false;
        for (auto& row : a.sounds) found = found || row.name == name;
        if (!found) Problem(a, std::string("the sound table has no row \"") + name + "\"");
    }
    // A row is compared with the ones before it, so a pair is reported once, at the later row:
    // with "Fill" in rows 3 and 9, row 9 gets the message and row 3 is named as the one that
    // plays.
    for (size_t i = 0; i < a.sounds.size(); ++i) {
        if (!a.sounds[i].clip)
            Problem(a, "sound row " + std::to_string(i) + " (\"" + a.sounds[i].name + "\") has no clip");
        for (size_t j = 0; j < i; ++j)
            if (a.sounds[j].name == a.sounds[i].name)
                Problem(a, "sound row " + std::to_string(i) + " repeats the name \"" + a.sounds[i].name +
                               "\"; only row " + std::to_string(j) + " is ever played");
    }
    if (static_cast<int>(a.sounds.size()) < kMinSoundRows) {
        Problem(a, "the sound table needs at least " + std::to_string(kMinSoundRows) +
                       " rows (rows 6 and 12 are stopped by index), has " + std::to_string(a.sounds.size()));
    } else {
        // Reached only with 13 rows or more, which is what makes reading index 12 here and index 6
        // below valid.
        const auto& r12 = a.sounds[12];
        if (r12.name != QUORIX::SoundConstants::Clip_Spray)
            Problem(
                a, "row 12 of the sound table must be \"Spray\" (it is stopped when the player stops spraying), is \"" +
                       r12.name + "\"");
        else if (!r12.loop) Problem(a, "row 12 (\"Spray\") should loop: it plays for as long as the player sprays");
        // The name of row 6 is left open; only two names are ruled out, and the sound has to loop.
        // Moving rows about in the table can therefore break this check or the one for row 12,
        // even though no name has changed.
        const auto& r6 = a.sounds[6];
        if (r6.name == QUORIX::SoundConstants::Clip_Catching || r6.name == QUORIX::SoundConstants::Clip_Spray)
            Problem(a, "row 6 is stopped when the chase begins; it cannot be \"" + r6.name + "\"");
        else if (!r6.loop)
            Problem(a, "row 6 (\"" + r6.name +
                           "\") is stopped when the chase begins, so it should be a looping sound "
                           "(the calm theme), not a one-shot");
    }
    if (a.themes.empty()) Problem(a, "AudioManager.themes is empty (\"Theme\" draws from it)");
    if (a.catching.empty()) Problem(a, "AudioManager.catching is empty (\"Catching\" draws from it)");
    if (a.punches.empty()) Problem(a, "AudioManager.punches is empty (\"Punches\" draws from it)");
    if (a.maleLaughs.empty()) Problem(a, "AudioManager.maleLaughs is empty (\"MaleLaughs\" draws from it)");
    if (a.comboStar.size() < 3) Problem(a, "AudioManager.comboStar needs three clips (one per star)");
    // The pools share one type, so a single loop over their addresses covers them, and going by
    // address keeps the lists from being copied.
    for (auto* list : {&a.themes, &a.catching, &a.punches, &a.maleLaughs, &a.comboStar})
        for (auto& clip : *list)
            if (!clip) Problem(a, "a clip pool of the AudioManager holds an empty entry");
    // The size comes first in the test, so entries 0 and 1 are read only when both are there.
    if (a.soundButtons.size() != 2 || !a.soundButtons[0] || !a.soundButtons[1])
        Problem(a, "AudioManager.soundButtons must hold two buttons (on, off)");
    if (a.vibrationButtons.size() != 2 || !a.vibrationButtons[0] || !a.vibrationButtons[1])
        Problem(a, "AudioManager.vibrationButtons must hold two buttons (on, off)");
}

// Tells whether a button's call reaches the operation op: the call has to name op and have a
// target, and the target needs a component whose registered type offers op. When the call names a
// component, only a match for that name counts; otherwise the first component with the operation
// will do. CheckUi also passes a call's own operation, which finds calls that lead nowhere.
bool CallsOperation(const engine::UiCall& call, const std::string& op) {
    if (call.operation != op || !call.target) return false;
    for (auto& c : call.target->components()) {
        const engine::TypeInfo* t = engine::Registry::Get().TypeOf(*c);
        if (!t || !t->FindOp(op)) continue;
        if (call.component.empty() || engine::ComponentMatchesName(*c, call.component)) return true;
    }
    return false;
}

// Looks for a button on the object itself and then below it, so that a whole panel can be passed
// in. Each of the operations must be called by some entry of onClick, in no set order, and further
// calls are allowed. A null object is passed over without a message, as the callers have reported
// the unset reference by then.
void Validator::CheckButtonCalls(GameObject* go, const std::string& what, std::vector<std::string> operations) {
    if (!go) return;
    engine::Button* b = go->GetComponent<engine::Button>();
    if (!b) b = go->GetComponentInChildren<engine::Button>(true);
    if (!b) {
        Problem(*go, what + " has no Button");
        return;
    }
    for (auto& op : operations) {
        bool found = false;
        for (auto& c : b->onClick.calls) found = found || CallsOperation(c, op);
        if (!found) Problem(b->gameObject(), what + " does not call " + op + " on a component that has it");
    }
    for (auto& c : b->onClick.calls)
        if (!c.target) Problem(b->gameObject(), "a call of " + what + " has no target");
}

void Validator::CheckUi() {
    auto uis = world_->FindObjectsOfType<UIManager>(true);
    if (uis.size() != 1) {
        Problem(sceneFile_, "", "expected one UIManager, found " + std::to_string(uis.size()));
        if (uis.empty()) return;
    }
    UIManager& ui = *uis[0];
    // Pairing a name with its state lets one loop report all the unset references, so none of them
    // hides the next.
    struct Need {
        const char* name;
        bool set;
    };
    for (Need n :
         {Need{"mainPagePanel", bool(ui.mainPagePanel)}, Need{"tapToStartButton", bool(ui.tapToStartButton)},
          Need{"inGamePanel", bool(ui.inGamePanel)}, Need{"coinBG", bool(ui.coinBG)},
          Need{"gameoverPanel", bool(ui.gameoverPanel)}, Need{"levelCompletePanel", bool(ui.levelCompletePanel)},
          Need{"moneyBurst", bool(ui.moneyBurst)}, Need{"money", bool(ui.money)}, Need{"moneyText", bool(ui.moneyText)},
          Need{"levelCounter", bool(ui.levelCounter)}})
        if (!n.set) Problem(ui, std::string("UIManager.") + n.name + " is not set");
    if (ui.moneyBurst) {
        // Asks about the parents too: a burst that is active itself but lies under a hidden object
        // is still off.
        if (!ui.moneyBurst->activeInHierarchy())
            Problem(*ui.moneyBurst,
                    "the money burst must be active when the level starts (its coins are gathered then)");
        int coins = 0;
        // Counts active objects at any depth but does not go below an inactive one. Three active
        // coins, one of them with an active child, and a fourth that is hidden give 4. The burst
        // itself is not counted.
        std::function<void(GameObject&)> count = [&](GameObject& go) {
            for (Transform* ch : go.transform().children())
                if (ch->gameObject().activeSelf()) {
                    ++coins;
                    count(ch->gameObject());
                }
        };
        count(*ui.moneyBurst);
        if (coins == 0) Problem(*ui.moneyBurst, "the money burst has no coins");
    }
    if (ui.inGamePanel && ui.moneyBurst && ui.moneyBurst->transform().IsChildOf(&ui.inGamePanel->transform()))
        Problem(*ui.moneyBurst,
                "the money burst sits in the in-game panel, which is hidden when the coins are gathered");
    // Only the start of the text is compared, so "Level 1" passes as well. The space belongs to
    // it, because the number is put right behind.
    if (ui.levelCounter && ui.levelCounter->text.rfind("Level ", 0) != 0)
        Problem(*ui.levelCounter, "the level label should read \"Level \" (the number is appended)");
    CheckButtonCalls(ui.tapToStartButton.Get(), "the tap-to-start prompt", {"OnTapToStart"});
    // The panel is passed, not its button; CheckButtonCalls takes the first button it finds below.
    CheckButtonCalls(ui.gameoverPanel.Get(), "the game-over panel's retry button", {"OnRestartGame"});
    if (ui.levelCompletePanel) {
        LevelComplete* lc = ui.levelCompletePanel->GetComponent<LevelComplete>();
        if (!lc) {
            Problem(*ui.levelCompletePanel, "the level-complete panel carries no LevelComplete");
        } else {
            if (!lc->bg) Problem(*lc, "LevelComplete.bg is not set");
            if (!lc->_Slider) Problem(*lc, "LevelComplete._Slider is not set");
            if (!lc->totalDamageText) Problem(*lc, "LevelComplete.totalDamageText is not set");
            if (lc->stars.size() < 3) Problem(*lc, "LevelComplete.stars needs three images");
            for (auto& s : lc->stars)
                if (!s) Problem(*lc, "LevelComplete.stars holds an empty entry");
            if (!lc->continueButton) Problem(*lc, "LevelComplete.continueButton is not set");
            else
                CheckButtonCalls(lc->continueButton.Get(), "the continue button",
                                 {"OnLevelCompleted", "OnRestartGame"});
            if (lc->continueButton && lc->continueButton->activeSelf())
                Problem(*lc->continueButton,
                        "the continue button should start hidden (it is shown 3 s into the result screen)");
        }
        if (ui.levelCompletePanel->activeSelf())
            Problem(*ui.levelCompletePanel, "the level-complete panel should start hidden");
    }
    if (ui.gameoverPanel && ui.gameoverPanel->activeSelf())
        Problem(*ui.gameoverPanel, "the game-over panel should start hidden");

    auto scalers = world_->FindObjectsOfType<engine::CanvasScaler>(true);
    if (scalers.empty()) Problem(sceneFile_, "", "the UI has no CanvasScaler");
    // Half a unit of slack lets rounding through: a width of 1080.4 passes, 1081 does not.
    for (auto* s : scalers)
        if (std::fabs(s->referenceResolution.x - 1080) > 0.5f || std::fabs(s->referenceResolution.y - 1920) > 0.5f)
            Problem(*s, "the UI is laid out for 1080 x 1920; the scaler's reference resolution differs");
    // The leading slash asks for a root object, so an EventSystem further down the tree does not
    // count.
    if (!world_->Find("/EventSystem"))
        Problem(sceneFile_, "", "no root object named \"EventSystem\" (the UI needs one)");
    else if (!world_->Find("/EventSystem")->GetComponent<engine::EventSystem>())
        Problem(*world_->Find("/EventSystem"), "the EventSystem object has no EventSystem");
    if (!world_->Find("/Canvas")) Problem(sceneFile_, "", "no root object named \"Canvas\"");

    // Every call of every button names an operation its target has.
    for (auto* b : world_->FindObjectsOfType<engine::Button>(true))
        for (auto& c : b->onClick.calls)
            if (c.target && !CallsOperation(c, c.operation))
                Problem(b->gameObject(), "the button calls " + c.operation + " on " + c.target->Path() +
                                             ", which has no such operation");
}

// --- Levels ---------------------------------------------------------------------------------

template <class T>
std::vector<T*> InLevel(GameObject& level) {
    // Inactive objects are taken in, so parts that a level keeps hidden at first are checked as
    // well.
    return level.GetComponentsInChildren<T>(true);
}

// Checks one level root: first what it must hold, then its items, guards, visitors and zones, and
// last whether the places that matter can be walked to. With several players or exits the first is
// used from there on; with none, the tests that need one are left out, as its absence has been
// reported.
void Validator::CheckLevel(int index, GameObject& level) {
    if (!level.GetComponent<LevelManager>()) Problem(level, "a level root needs a LevelManager");
    if (!level.GetComponent<engine::NavMeshSurface>()) Problem(level, "a level root needs a NavMeshSurface");
    bool floor = false;
    // A trigger does not count, since it lets bodies through and would not carry anyone.
    for (auto* c : InLevel<engine::BoxCollider>(level))
        if (c->gameObject().CompareTag("Ground") && !c->isTrigger) floor = true;
    if (!floor) Problem(level, "the level has no floor: a BoxCollider on an object tagged \"Ground\"");

    auto players = InLevel<Player>(level);
    Player* player = players.empty() ? nullptr : players[0];
    if (players.size() != 1)
        Problem(level, "expected one Player in the level, found " + std::to_string(players.size()));
    if (player) CheckPlayer(*player);

    auto exits = InLevel<Lift>(level);
    Lift* lift = exits.empty() ? nullptr : exits[0];
    if (exits.size() != 1)
        Problem(level, "expected one exit (Lift) in the level, found " + std::to_string(exits.size()));
    if (lift) CheckExit(*lift);

    auto items = InLevel<DamageItems>(level);
    if (items.empty()) Problem(level, "the level has nothing to vandalise");
    for (auto* item : items) CheckItem(*item, player);

    hitDistances_.clear();
    auto guards = InLevel<Guard>(level);
    if (guards.empty()) Problem(level, "the level has no guard");
    for (auto* g : guards) {
        CheckCharacter(*g);
        hitDistances_.push_back(g->hitDistance);
        // The negated comparison refuses NaN along with zero and negative values; hitDistance <= 0
        // would let NaN pass.
        if (!(g->hitDistance > 0)) Problem(*g, "Guard.hitDistance must be above 0");
        if (g->emoji.empty() || !g->emoji[0]) Problem(*g, "Guard.emoji[0] (the angry face) is not set");
    }
    for (auto* p : InLevel<People>(level)) {
        CheckCharacter(*p);
        if (p->emoji.empty()) Problem(*p, "People.emoji is empty (a disturbed visitor plays one of them)");
        for (auto& e : p->emoji)
            if (!e) Problem(*p, "People.emoji holds an empty entry");
    }
    // Every zone leads to an item.
    std::function<void(GameObject&)> zones = [&](GameObject& go) {
        if (go.CompareTag("RuinTransform")) {
            auto* col = go.GetComponent<engine::Collider>();
            if (!col || !col->isTrigger) Problem(go, "a zone (tagged RuinTransform) needs a trigger collider");
            // A zone belongs either to the item that is its parent or to a car found by taking the
            // first child three times, from zone to stand, turntable and car. t turns null where a
            // step finds no child, and the loop ends there.
            bool item = go.transform().parent() && go.transform().parent()->gameObject().GetComponent<DamageItems>();
            Transform* t = &go.transform();
            for (int d = 0; d < 3 && t; ++d) t = t->childCount() > 0 ? t->GetChild(0) : nullptr;
            bool car = t && t->gameObject().GetComponent<CarSpray>();
            if (!item && !car)
                Problem(go,
                        "a zone must be a child of a Painting or MuseumItem, or hold a CarSpray three levels down "
                        "along first children");
        }
        for (Transform* ch : go.transform().children()) zones(ch->gameObject());
    };
    zones(level);

    CheckNavigation(index, level, player, lift);
    // The reveal point belongs to the tutorial, which is level 0; in other levels the exit may be
    // hidden from there.
    if (index == 0 && lift) CheckReveal(level, *lift);
}

// Tests the player's references one after another, so that a player with several gaps is reported
// in full. What lies behind a reference is looked at only where it is set.
void Validator::CheckPlayer(Player& p) {
    if (!p.gameObject().CompareTag("Player")) Problem(p, "the Player's object must be tagged \"Player\"");
    if (!p.rb) Problem(p, "Player.rb is not set");
    if (!p._Animator) Problem(p, "Player._Animator is not set");
    if (!p._Rig) Problem(p, "Player._Rig is not set");
    if (!p._RigTarget) Problem(p, "Player._RigTarget is not set");
    if (!p.carSpray) Problem(p, "Player.carSpray is not set");
    if (!p.brush) Problem(p, "Player.brush is not set");
    if (!p.stone) Problem(p, "Player.stone is not set");
    if (!p.stonePos) Problem(p, "Player.stonePos is not set");
    if (!p.throwEffect) Problem(p, "Player.throwEffect is not set");
    if (!p.poofEffect) Problem(p, "Player.poofEffect is not set");
    if (!p.spray) Problem(p, "Player.spray is not set");
    // The size is tested first, which keeps the two index reads within the list.
    if (p.emoji.size() < 2 || !p.emoji[0] || !p.emoji[1]) Problem(p, "Player.emoji needs the laugh and the cry face");
    for (auto& f : p.footSteps)
        if (!f) Problem(p, "Player.footSteps holds an empty entry");
    // Negated, as for the guards' distance, so that NaN is refused; the same goes for the speed
    // below.
    if (!(p.walkSpeed > 0)) Problem(p, "Player.walkSpeed must be above 0");
    if (!(p.runSpeed >= p.walkSpeed)) Problem(p, "Player.runSpeed should not be below walkSpeed");
    if (p._RigTarget) {
        auto& clips = p._RigTarget->clips;
        if (std::find(clips.begin(), clips.end(), "Spray 1") == clips.end())
            Problem(*p._RigTarget, "the player's ClipPlayer has no clip \"Spray 1\"");
    }
    if (auto* rb = p.gameObject().GetComponent<engine::Rigidbody>(); rb && rb->isKinematic)
        Problem(p, "the player's body must not start kinematic");
    if (!p.gameObject().GetComponent<engine::Collider>())
        Problem(p, "the player has no collider (zones and the exit need one)");
}

// Runs the tests that go for any item, then those of its kind, which dynamic_cast tells. Paintings
// and exhibits have their zone as a child, while a car hangs three levels below its zone, so the
// two are looked for in opposite directions. player may be null, and only the layer test needs it.
void Validator::CheckItem(DamageItems& item, const Player* player) {
    if (!item.arrow) Problem(item, "the item has no arrow");
    if (!item.damgePos) Problem(item, "the item has no zone marker (damgePos)");
    if (auto* painting = dynamic_cast<Painting*>(&item)) {
        if (!painting->splashPrefab) Problem(item, "Painting.splashPrefab is not set");
        else if (!painting->splashPrefab->isPrototype()) Problem(item, "Painting.splashPrefab should name a template");
    }
    if (dynamic_cast<Painting*>(&item) || dynamic_cast<MuseumItem*>(&item)) {
        bool zone = false;
        for (Transform* ch : item.transform().children()) {
            auto& z = ch->gameObject();
            if (z.CompareTag("RuinTransform") && z.GetComponent<engine::Collider>()) zone = true;
        }
        if (!zone) Problem(item, "no zone: a child tagged \"RuinTransform\" with a trigger collider");
    }
    if (auto* museum = dynamic_cast<MuseumItem*>(&item)) {
        if (!museum->stoneDestination) Problem(item, "MuseumItem.stoneDestination is not set");
        if (!museum->smokeEffect) Problem(item, "MuseumItem.smokeEffect is not set");
        GetObjects* pieces = item.gameObject().GetComponent<GetObjects>();
        if (!pieces) {
            Problem(item, "an exhibit needs GetObjects on the same object");
        } else {
            // Counts the pieces that are set, so empty entries cannot help to reach the minimum:
            // 45 entries with 6 empty ones make 39, one too few.
            int n = 0;
            for (auto& b : pieces->bricks()) {
                if (!b) {
                    Problem(item, "GetObjects._allBricks holds an empty entry");
                    continue;
                }
                ++n;
                if (!b->gameObject().GetComponent<engine::Collider>())
                    Problem(b->gameObject(), "an exhibit piece needs a collider, or it falls through the floor");
                if (b->gameObject().GetComponent<engine::Rigidbody>())
                    Problem(b->gameObject(), "an exhibit piece should not carry a Rigidbody before the collapse");
            }
            if (n < kMinExhibitPieces)
                Problem(item, "an exhibit should be built of at least " + std::to_string(kMinExhibitPieces) +
                                  " pieces, has " + std::to_string(n));
        }
    }
    if (auto* car = dynamic_cast<CarSpray*>(&item)) {
        // Three steps up from the car, over turntable and stand, lead to the zone; the result is
        // null when the chain is shorter.
        Transform* zone = &item.transform();
        for (int d = 0; d < 3 && zone; ++d) zone = zone->parent();
        if (!zone || !zone->gameObject().CompareTag("RuinTransform"))
            Problem(item, "a car's zone is its great-grandparent (Zone/Stand/Turntable/Car), tagged \"RuinTransform\"");
        else {
            // Going up is not enough. A car that is child 1 of the turntable has the right
            // great-grandparent, yet the way down along first children ends at its sibling.
            // CheckLevel finds the car from the zone by that way down, so both have to meet.
            Transform* t = zone;
            for (int d = 0; d < 3 && t; ++d) t = t->childCount() > 0 ? t->GetChild(0) : nullptr;
            if (t != &item.transform()) Problem(item, "the car must be child 0 of child 0 of child 0 of its zone");
        }
        auto* col = item.gameObject().GetComponent<engine::Collider>();
        if (!col || col->isTrigger) Problem(item, "the car needs a solid collider for the paint ray");
        // col may be null or another shape; the cast then gives null and the comparison is
        // skipped, as there is no box to compare with. Centre and size may each be off by up to
        // 0.1.
        if (auto* canvas = item.gameObject().GetComponent<engine::PaintCanvas>()) {
            // The paint lands where the ray meets the collider; the canvas must span the same box.
            if (auto* box = dynamic_cast<engine::BoxCollider*>(col))
                if (engine::Distance(canvas->boxCenter, box->center) > 0.1f ||
                    engine::Distance(canvas->boxSize, box->size) > 0.1f)
                    Problem(*canvas,
                            "the PaintCanvas box (boxCenter, boxSize) should match the car's BoxCollider, or the "
                            "paint lands away from where the spray hits");
        } else {
            Problem(item, "the car needs a PaintCanvas");
        }
        // The mask holds one bit per layer: a car on layer 8 needs bit 1 << 8, which is 256, set
        // in _LayerMask.
        if (player && !(player->_LayerMask & (1 << item.gameObject().layer)))
            Problem(item, "the car's layer " + std::to_string(item.gameObject().layer) +
                              " is not in the player's _LayerMask: the spray would not paint it");
        if (car->isRotate && !item.transform().parent()) Problem(item, "a car on a turntable needs a parent to turn");
    }
}

// Both kinds of exit need the volume, the waiting spot and the arrow. isCar decides which other
// parts are asked for, so an unset door is no fault on a car, nor an unset gate on a lift.
void Validator::CheckExit(Lift& lift) {
    auto* box = lift.gameObject().GetComponent<engine::BoxCollider>();
    if (!box) Problem(lift, "the exit needs a BoxCollider volume");
    else if (box->isTrigger)
        Problem(lift, "the exit's volume must start solid (it becomes a trigger when the exit opens)");
    if (!lift.exitSpot) Problem(lift, "Lift.exitSpot is not set");
    if (lift.isCar) {
        if (!lift.player) Problem(lift, "a getaway car needs its seat marker (Lift.player)");
        if (!lift.toonGate) Problem(lift, "a getaway car needs its gate (Lift.toonGate)");
        else if (lift.toonGate->childCount() < 2)
            Problem(lift.toonGate->gameObject(), "the gate needs two leaves (child 0 and 1)");
        if (!lift.transform().parent())
            Problem(lift, "a getaway car drives along its parent's z axis; it needs a parent");
    } else {
        if (!lift.door1 || !lift.door2) Problem(lift, "a lift needs both door leaves (door1, door2)");
    }
    if (!lift.arrow) Problem(lift, "the exit has no arrow");
}

// Holds what guards and visitors have in common; CheckLevel tests what only one of them needs.
void Validator::CheckCharacter(Character& c) {
    GameObject& go = c.gameObject();
    if (!go.GetComponent<engine::NavMeshAgent>()) Problem(c, "a character needs a NavMeshAgent");
    if (!go.GetComponent<engine::Animator>()) Problem(c, "a character needs an Animator");
}

// Gives the point of the mesh nearest to p, or nothing when it is farther than tolerance on the
// floor plane. The search covers a box, so the second test is needed to make it a circle: with a
// tolerance of 0.4, a point 0.4 off in both x and z is 0.57 away and refused. Height has its own,
// wider limit of 2, since an object's origin need not lie on the floor.
std::optional<Vec3> Validator::OnMesh(engine::NavMesh& mesh, Vec3 p, float tolerance) {
    auto q = mesh.FindNearestPoint(p, {tolerance, 2.0f, tolerance});
    if (!q || Horizontal(*q, p) > tolerance) return std::nullopt;
    return q;
}

// Some point of the zone's floor footprint lies on the mesh and can be walked to.
bool Validator::ZoneReachable(engine::NavMesh& mesh, Vec3 start, engine::BoxCollider& zone) {
    // Tries a grid of 9 by 9 points on the underside of the box, over the middle 90 percent of its
    // size. For a zone 2 wide, x runs from -0.9 to 0.9 in steps of 0.225. The points are laid out
    // in the zone's own space and then transformed, so a turned or scaled zone is covered
    // properly.
    const Transform& t = zone.transform();
    const int n = 9;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Vec3 local{zone.center.x + zone.size.x * (float(i) / (n - 1) - 0.5f) * 0.9f,
                       zone.center.y - zone.size.y / 2,
                       zone.center.z + zone.size.z * (float(j) / (n - 1) - 0.5f) * 0.9f};
            Vec3 w = t.TransformPoint(local);
            // Being on the mesh is not enough, as that stretch of floor may be cut off from the
            // player's start. One point that passes both tests settles it.
            if (auto q = OnMesh(mesh, w, 0.15f); q && mesh.IsReachable(start, *q)) return true;
        }
    return false;
}

// Some point just outside the exit's volume lies on the mesh and can be walked to.
bool Validator::ExitReachable(engine::NavMesh& mesh, Vec3 start, engine::BoxCollider& volume) {
    // Tries points on a rectangle around the volume, because a solid box leaves no floor to stand
    // on inside it. The distance from the middle is half the scaled width plus the player's radius
    // and a margin: a volume 2 wide at scale 1 gives 1 + 0.35 + 0.3 = 1.65. fabs keeps a mirrored,
    // negative scale from pulling the points inwards.
    const Transform& t = volume.transform();
    Vec3 s = t.lossyScale();
    float hx = std::fabs(volume.size.x * s.x) / 2 + kPlayerRadius + 0.3f;
    float hz = std::fabs(volume.size.z * s.z) / 2 + kPlayerRadius + 0.3f;
    const int n = 12;
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i <= n; ++i) {
            // Runs from -1 to 1 along the edge picked by side, 13 points for each of the four. The
            // corners are tried twice, which does no harm.
            float u = float(i) / n * 2 - 1;
            Vec3 off = side == 0   ? Vec3{u * hx, 0, -hz}
                       : side == 1 ? Vec3{u * hx, 0, hz}
                       : side == 2 ? Vec3{-hx, 0, u * hz}
                                   : Vec3{hx, 0, u * hz};
            Vec3 c = t.TransformPoint(volume.center);
            // Only the turn about the vertical axis is used, so the rectangle stays level on a
            // tilted exit. hx and hz already contain the scale, so the offset is rotated and
            // added; passing it through TransformPoint would scale it twice.
            engine::Quat r = engine::Quat::Euler(0, t.eulerAngles().y, 0);
            Vec3 w = c + r * off;
            // The centre of the box lies above the floor; the object's own height is used instead,
            // so that OnMesh searches near the ground.
            w.y = t.position().y;
            if (auto q = OnMesh(mesh, w, 0.35f); q && mesh.IsReachable(start, *q)) return true;
        }
    return false;
}

// Builds the level's mesh and asks of it what the player and the characters must be able to do:
// reach the zones, the exit and the waiting spot, and walk between waypoints. It also compares the
// distances at the exit with the guards' hitDistance. Without a surface or a player it returns
// silently, because CheckLevel has reported those already.
void Validator::CheckNavigation(int index, GameObject& level, Player* player, Lift* lift) {
    auto* surface = level.GetComponent<engine::NavMeshSurface>();
    if (!surface || !player) return;
    auto& nav = engine::NavigationSystem::Of(*world_);
    if (!nav.Build(*surface) || !nav.mesh()) {
        Problem(level, "no navigation mesh could be built for this level (is there a floor tagged \"Ground\"?)");
        return;
    }
    // The mesh is the navigation system's, not this method's; the questions below have to be asked
    // before the next level is built.
    engine::NavMesh& mesh = *nav.mesh();
    Vec3 start = player->transform().position();
    auto startOnMesh = OnMesh(mesh, start, 0.4f);
    // From a start off the mesh nothing would count as reachable, and a problem for each zone and
    // the exit would bury the real cause.
    if (!startOnMesh) {
        Problem(*player, "the player's start is not on the navigation mesh");
        return;
    }
    // From here on the start is the point on the mesh itself, which IsReachable gets as the
    // beginning of each way.
    start = *startOnMesh;
    for (auto* item : InLevel<DamageItems>(level)) {
        engine::BoxCollider* zone = nullptr;
        // Finds the zone as CheckItem does: three levels up for a car, otherwise the first child
        // with the tag that has a box. When there is none, zone stays null and the item is passed
        // over, since there is no footprint to try.
        if (dynamic_cast<CarSpray*>(item)) {
            Transform* z = &item->transform();
            for (int d = 0; d < 3 && z; ++d) z = z->parent();
            if (z) zone = z->gameObject().GetComponent<engine::BoxCollider>();
        } else {
            for (Transform* ch : item->transform().children())
                if (ch->gameObject().CompareTag("RuinTransform") && !zone)
                    zone = ch->gameObject().GetComponent<engine::BoxCollider>();
        }
        if (zone && !ZoneReachable(mesh, start, *zone))
            Problem(zone->gameObject(), "the zone cannot be reached on the navigation mesh from the player's start");
    }
    if (lift) {
        if (auto* vol = lift->gameObject().GetComponent<engine::BoxCollider>();
            vol && !ExitReachable(mesh, start, *vol))
            Problem(*lift, "the exit cannot be reached on the navigation mesh from the player's start");
        if (lift->exitSpot) {
            Vec3 spot = lift->exitSpot->transform().position();
            auto on = OnMesh(mesh, spot, 0.4f);
            if (!on) Problem(*lift->exitSpot, "the exit's waiting spot is not on the navigation mesh");
            else if (!mesh.IsReachable(start, *on))
                Problem(*lift->exitSpot, "the exit's waiting spot cannot be reached");
            // Where the player ends up: at the seat marker in a car, otherwise at the lift's own
            // position. The distances below are measured from here.
            Vec3 inside =
                lift->isCar && lift->player ? lift->player->transform().position() : lift->transform().position();
            // A guard at the waiting spot must not reach the player inside, so the distance has to
            // be greater than hitDistance; equal is already too close. With a hitDistance of 1.5,
            // a spot 1.5 away is reported and one 1.6 away passes. Each guard is tested, as their
            // distances may differ.
            for (auto* g : InLevel<Guard>(level))
                if (!(Horizontal(spot, inside) > g->hitDistance))
                    Problem(*lift->exitSpot, "the waiting spot is " + Fmt(Horizontal(spot, inside)) +
                                                 " m from the player inside the exit, not farther than " +
                                                 g->gameObject().Path() + "'s hitDistance " + Fmt(g->hitDistance));
            // Guards do not only stand at the waiting spot, so the same test is made for the
            // nearest place on the mesh within about 4 of the player. When the search finds none,
            // there is nothing to compare.
            if (auto nearest = mesh.FindNearestPoint(inside, {4, 2, 4}))
                for (auto* g : InLevel<Guard>(level))
                    if (!(Horizontal(*nearest, inside) > g->hitDistance))
                        Problem(*lift, "guards can stand " + Fmt(Horizontal(*nearest, inside)) +
                                           " m from the player inside the exit, within " + g->gameObject().Path() +
                                           "'s hitDistance " + Fmt(g->hitDistance));
        }
    }
    for (auto* c : InLevel<Character>(level)) {
        Vec3 from = c->transform().position();
        // Characters are tested from their own place, not from the player's start: a guard in a
        // room of its own is fine as long as its waypoints are there too.
        auto cOn = OnMesh(mesh, from, 0.4f);
        if (!cOn) {
            Problem(*c, "the character does not stand on the navigation mesh");
            continue;
        }
        // Waypoints come from two places: the destinations list, whose empty entries are skipped,
        // and the children of a child object that carries a Destination. One that is in both is
        // tested twice.
        std::vector<Transform*> wps;
        for (auto& d : c->destinations)
            if (d) wps.push_back(d.Get());
        for (Transform* ch : c->transform().children())
            if (ch->gameObject().GetComponent<Destination>())
                for (Transform* wp : ch->children()) wps.push_back(wp);
        // Only visitors must have somewhere to go; a guard without waypoints is accepted.
        if (dynamic_cast<People*>(c) && wps.empty()) Problem(*c, "the visitor has no waypoints to stroll to");
        for (Transform* wp : wps) {
            // Asks for the mesh within 0.3 of the waypoint, closer than the 0.4 allowed for the
            // character itself.
            auto on = OnMesh(mesh, wp->position(), 0.3f);
            if (!on) Problem(wp->gameObject(), "the waypoint is not on the navigation mesh");
            else if (!mesh.IsReachable(*cOn, *on))
                Problem(wp->gameObject(), "the waypoint cannot be reached from its character");
        }
    }
    (void)index;
}

// Whether the segment from a to b passes through the box of a collider.
bool SegmentHitsBox(Vec3 a, Vec3 b, const engine::BoxCollider& box) {
    // Works in the box's own space, where its sides line up with the axes, so turned and scaled
    // boxes need no special care. Fractions along the segment stay the same under that transform.
    // t0 and t1 bound the part of the segment that is inside the axes tested so far, starting with
    // all of it.
    const Transform& t = box.transform();
    Vec3 la = t.InverseTransformPoint(a), lb = t.InverseTransformPoint(b);
    Vec3 lo = box.center - box.size * 0.5f, hi = box.center + box.size * 0.5f;
    float t0 = 0, t1 = 1;
    // Reads the three coordinates by index from x on, which relies on Vec3 holding x, y and z next
    // to each other as floats.
    const float* pa = &la.x;
    const float* pb = &lb.x;
    const float* plo = &lo.x;
    const float* phi = &hi.x;
    for (int k = 0; k < 3; ++k) {
        float d = pb[k] - pa[k];
        // The segment runs along this pair of sides, so dividing by d would be useless. It either
        // lies between them all the way, and the axis sets no limit, or misses the box altogether.
        if (std::fabs(d) < 1e-7f) {
            if (pa[k] < plo[k] || pa[k] > phi[k]) return false;
            continue;
        }
        // Where the segment crosses the two sides: from -2 to 2 through a box from -1 to 1, d is 4
        // and the crossings are 0.25 and 0.75. In the opposite direction they come out the other
        // way round, hence the swap.
        float u0 = (plo[k] - pa[k]) / d, u1 = (phi[k] - pa[k]) / d;
        if (u0 > u1) std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
        // The stretches for the axes no longer overlap, so the segment is never inside on all of
        // them at once. Touching counts as a hit, as equal bounds go on, and so does starting
        // inside the box.
        if (t0 > t1) return false;
    }
    return true;
}

// The tutorial's first damage swings the camera to (x, 8, 10) and turns it to the exit: the
// exit must be in plain sight from there, wherever along x the player stood.
void Validator::CheckReveal(GameObject& level, Lift& lift) {
    // Aims 1.5 above the exit's origin, so that the line of sight does not run along the floor.
    Vec3 target = lift.transform().position() + Vec3{0, 1.5f, 0};
    std::vector<float> xs;
    // The camera's x depends on where the player stands when the damage is done, so the items'
    // places stand in for it: an item at x = 3 with an offset of 0.5 gives the eye (3.5, 8, 10). A
    // level without items leaves nothing to test.
    for (auto* item : InLevel<DamageItems>(level)) xs.push_back(item->transform().position().x + cameraOffset_.x);
    for (float x : xs) {
        Vec3 eye{x, kRevealHeight, kRevealDepth};
        if (target.z < kRevealDepth)
            Problem(lift,
                    "the exit lies behind the tutorial's reveal point (x, 8, 10): the camera would look backwards");
        for (auto* box : InLevel<engine::BoxCollider>(level)) {
            // Triggers cannot be seen, the exit's own boxes are what is looked at, and the ground
            // is skipped because the line of sight ends just above it.
            if (box->isTrigger || box->transform().IsChildOf(&lift.transform()) ||
                box->gameObject().CompareTag("Ground"))
                continue;
            if (SegmentHitsBox(eye, target, *box)) {
                Problem(box->gameObject(),
                        "blocks the view of the exit from the tutorial's reveal point (" + Fmt(x) + ", 8, 10)");
                // One obstacle per eye point is enough; another may show up behind it once this
                // one is out of the way.
                break;
            }
        }
    }
}

}  // namespace

// Uses a new Validator for each call, as it gathers its results in members that are not cleared.
ValidationReport ValidateContent(const std::string& contentDir) {
    Validator v(contentDir);
    return v.Run();
}

// Returns 0 only when no problem was found; 1 stands for problems as well as for a content dir
// that is missing. Everything it prints itself goes to the standard output, one line per problem
// and a closing line with the count.
int RunValidate(const Options& o, const char* argv0) {
    std::string dir = o.contentDir;
    if (dir.empty()) {
        ContentSearch found = FindContentDir(argv0);
        if (found.dir.empty()) {
            std::cout << ContentNotFoundMessage(found) << "\n";
            return 1;
        }
        dir = found.dir;
    }
    // Tested before the validator is made, so a mistyped path gives one clear line and not a
    // problem for each file that is not there.
    if (!std::filesystem::is_directory(dir)) {
        std::cout << dir << ": not a content directory\n";
        return 1;
    }
    ValidationReport r = ValidateContent(dir);
    for (auto& p : r.problems) std::cout << p.ToString() << "\n";
    if (r.ok()) {
        std::cout << "Content OK: " << r.levelCount << " levels, " << r.templateCount << " templates (" << dir << ")\n";
        return 0;
    }
    std::cout << r.problems.size() << " problem" << (r.problems.size() == 1 ? "" : "s") << " in " << dir << "\n";
    return 1;
}
