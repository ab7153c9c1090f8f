// The content rule: whenever `havoc validate` says a content folder is sound, the game starts on
// it and plays every level without a content error. Held against mutated copies of the shipped
// content: one value of one file changed (dropped, doubled, nulled, emptied, another kind, an
// edge number, a misspelt name), the same mutations on every run. Each mutation is a case named
// after what it changes. Validate and the game run as the built executable, as a person runs
// them; the game's log must hold no error and no warning about a content file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "support/test_world.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// How many mutations a run tries (HAVOC_MUTATIONS=N tries another number, for a longer hunt); the
// sanitizer build, five times slower, tries the first half.
#ifndef HAVOC_MUTATIONS_DEFAULT
#define HAVOC_MUTATIONS_DEFAULT 48
#endif
int MutationCount() {
    const char* n = std::getenv("HAVOC_MUTATIONS");
    return n ? std::max(1, std::atoi(n)) : HAVOC_MUTATIONS_DEFAULT;
}

struct Mutation {
    std::string name;     // the case name: file, place and change
    std::string file;     // content-relative
    std::string pointer;  // JSON pointer of the changed value
    std::string change;   // what was done, in words
    std::string text;     // the whole mutated file
};

void PrintTo(const Mutation& m, std::ostream* os) { *os << m.file << " " << m.pointer << ": " << m.change; }

std::string Slug(const std::string& s) {
    std::string out;
    for (char c : s) {
        bool word = std::isalnum(static_cast<unsigned char>(c));
        if (word) out += c;
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

void Pointers(const json& j, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
    if (!at.empty()) out.push_back(at);
    if (j.is_object())
        for (auto& [k, v] : j.items()) Pointers(v, at / k, out);
    else if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i) Pointers(j[i], at / i, out);
}

// One change to the value at `p` of `doc`, chosen by `pick`; false when it cannot apply there.
bool Mutate(json& doc, const json::json_pointer& p, unsigned pick, std::string& change) {
    json& v = doc[p];
    json& parent = doc[p.parent_pointer()];
    switch (pick % 11) {
        case 0:  // drop
            if (parent.is_object()) parent.erase(p.back());
            else parent.erase(static_cast<size_t>(std::stoul(p.back())));
            change = "dropped";
            return true;
        case 1:  // double
            if (!parent.is_array()) return false;
            parent.insert(parent.begin() + static_cast<long>(std::stoul(p.back())), json(v));
            change = "doubled";
            return true;
        case 2:
            v = nullptr;
            change = "null";
            return true;
        case 3:  // another kind of value
            if (v.is_string()) v = 1;
            else if (v.is_number()) v = "1";
            else if (v.is_boolean()) v = 0;
            else if (v.is_array()) v = json::object();
            else v = json::array();
            change = "another kind";
            return true;
        case 4:  // empty
            if (v.is_array()) v = json::array();
            else if (v.is_object()) v = json::object();
            else if (v.is_string()) v = "";
            else return false;
            change = "emptied";
            return true;
        case 5:  // misspelt name
            if (!v.is_string()) return false;
            v = v.get<std::string>() + "x";
            change = "misspelt";
            return true;
        case 6:
            if (!v.is_number()) return false;
            v = -v.get<double>() - 1;
            change = "negative";
            return true;
        case 7:
            if (!v.is_number()) return false;
            v = v.is_number_integer() ? json(2147483648LL) : json(1e30);
            change = "huge";
            return true;
        case 9:  // large, yet a number of its kind
            if (!v.is_number()) return false;
            v = v.is_number_integer() ? json(100000) : json(1e6);
            change = "large";
            return true;
        case 10:
            if (!v.is_number()) return false;
            v = v.is_number_integer() ? json(1) : json(1e-6);
            change = "tiny";
            return true;
        default:
            if (v.is_boolean()) {
                v = !v.get<bool>();
                change = "flipped";
                return true;
            }
            if (!v.is_number()) return false;
            v = 0;
            change = "zero";
            return true;
    }
}

std::vector<Mutation> MakeMutations() {
    std::vector<std::string> files;
    const fs::path root = havoc_test::ContentDir();
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".json")
            files.push_back(fs::relative(e.path(), root).string());
    std::sort(files.begin(), files.end());
    // HAVOC_MUTATION_SEED=N draws another set of mutations, for a longer hunt.
    const char* seed = std::getenv("HAVOC_MUTATION_SEED");
    std::mt19937 rng(seed ? static_cast<unsigned>(std::atoi(seed)) : 20240501u);
    std::vector<Mutation> out;
    std::vector<std::string> names;
    const int count = MutationCount();
    while (static_cast<int>(out.size()) < count) {
        // The scene holds every level: a third of the changes go there.
        const std::string& file = rng() % 3 == 0 ? std::string("scenes/game.json") : files[rng() % files.size()];
        json doc = json::parse(std::ifstream(root / file));
        std::vector<json::json_pointer> all;
        Pointers(doc, json::json_pointer(), all);
        if (all.empty()) continue;
        json::json_pointer p = all[rng() % all.size()];
        std::string change;
        if (!Mutate(doc, p, static_cast<unsigned>(rng()), change)) continue;
        Mutation m;
        m.file = file;
        m.pointer = p.to_string();
        m.change = change;
        m.text = doc.dump(1);
        m.name = Slug(file.substr(0, file.size() - 5) + "_" + m.pointer + "_" + change);
        if (std::find(names.begin(), names.end(), m.name) != names.end()) continue;
        names.push_back(m.name);
        out.push_back(std::move(m));
    }
    return out;
}

struct Outcome {
    int status = -1;  // exit code, or -1 when the process did not exit normally
    std::string output;
};

Outcome Havoc(const std::string& args, const std::string& logFile) {
    std::string cmd = std::string(HAVOC_BINARY_DIR) + "/havoc " + args + " > '" + logFile + "' 2>&1";
    int raw = std::system(cmd.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(logFile);
    std::stringstream text;
    text << in.rdbuf();
    r.output = text.str();
    return r;
}

// Lines of a game log that are content errors: any error, and any warning naming a content file.
std::string ContentFaults(const std::string& log) {
    std::stringstream in(log);
    std::string faults;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[error]", 0) == 0 ||
            (line.rfind("[warning]", 0) == 0 && line.find(".json") != std::string::npos))
            faults += line + "\n";
    return faults;
}

int LevelCount(const std::string& validateOutput) {
    auto at = validateOutput.find("Content OK: ");
    return at == std::string::npos ? 0 : std::atoi(validateOutput.c_str() + at + 12);
}

class MutatedContent : public ::testing::TestWithParam<Mutation> {};

TEST_P(MutatedContent, ValidateOkMeansTheGamePlaysEveryLevelWithoutAContentError) {
    const Mutation& m = GetParam();
    havoc_test::TempDir tmp;
    const std::string content = tmp.str() + "/content";
    fs::copy(havoc_test::ContentDir(), content, fs::copy_options::recursive);
    std::ofstream(content + "/" + m.file, std::ios::trunc) << m.text;

    Outcome validate = Havoc("validate --content '" + content + "'", tmp.str() + "/validate.log");
    ASSERT_NE(validate.status, -1) << "validate died:\n" << validate.output;
    if (validate.status != 0) {
        // Refused: every problem names its file.
        EXPECT_EQ(validate.status, 1) << validate.output;
        EXPECT_NE(validate.output.find(" problem"), std::string::npos) << validate.output;
        return;
    }
    const int levels = LevelCount(validate.output);
    ASSERT_GT(levels, 0) << validate.output;
    for (int level = 0; level < levels; ++level) {
        SCOPED_TRACE("level root " + std::to_string(level));
        const std::string data = tmp.str() + "/data" + std::to_string(level);
        Outcome game = Havoc("--headless --autoplay win --attempts 1 --max-seconds 25 --level-index " +
                                 std::to_string(level) + " --content '" + content + "' --data-dir '" + data + "'",
                             tmp.str() + "/game.log");
        EXPECT_EQ(game.status, 0) << "validate passed the content, but the game failed:\n" << game.output;
        EXPECT_EQ(ContentFaults(game.output), "") << "validate passed the content, but the game reported it";
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Content, MutatedContent, ::testing::ValuesIn(MakeMutations()),
                         [](const ::testing::TestParamInfo<Mutation>& i) { return i.param.name; });

}  // namespace
