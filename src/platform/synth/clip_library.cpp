/*
 * Turns sound recipes on disk into rendered clips, from a single file or a whole folder. Loading
 * comes first and gathers recipes and errors side by side; rendering then takes whatever loaded,
 * so a faulty recipe does not cost the caller the others.
 */
#include "platform/synth/clip_library.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/base/log.h"

namespace engine {

const SynthClip* ClipLibrary::Find(const std::string& name) const {
    // The pointer refers into the clips vector, so adding or removing clips can leave it dangling.
    for (const SynthClip& c : clips) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

std::vector<SynthClip> RenderRecipes(const std::vector<SynthRecipe>& recipes, int sampleRate) {
    std::vector<SynthClip> out;
    out.reserve(recipes.size());
    for (const SynthRecipe& r : recipes) out.push_back(RenderRecipe(r, sampleRate));
    return out;
}

ClipLibrary RenderRecipeFile(const std::string& path, int sampleRate) {
    RecipeSet set = LoadRecipeFile(path);
    ClipLibrary lib;
    lib.clips = RenderRecipes(set.recipes, sampleRate);
    lib.errors = std::move(set.errors);
    return lib;
}

RecipeSet LoadRecipeFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    RecipeSet out;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Subfolders are not searched.
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    }
    // A failure partway through the listing also ends here, and the files found so far are not
    // loaded.
    if (ec) {
        RecipeError e{folder, "", "the sound recipe folder cannot be read: " + ec.message()};
        log::Error("Synth recipe " + e.Text());
        out.errors.push_back(std::move(e));
        return out;
    }
    // Directory order is unspecified; sorting fixes which duplicate wins. If a.json and b.json
    // both define "hit", the one in a.json is kept.
    std::sort(files.begin(), files.end());
    std::set<std::string> names;
    for (const fs::path& file : files) {
        RecipeSet set = LoadRecipeFile(file.string());
        for (RecipeError& e : set.errors) out.errors.push_back(std::move(e));
        for (SynthRecipe& r : set.recipes) {
            // The set spans all files, so recipe names are unique in the result.
            if (!names.insert(r.name).second) {
                RecipeError e{file.string(), "",
                              "the clip \"" + r.name + "\" is already defined in an earlier file; ignored"};
                log::Error("Synth recipe " + e.Text());
                out.errors.push_back(std::move(e));
                continue;
            }
            out.recipes.push_back(std::move(r));
        }
    }
    return out;
}

ClipLibrary RenderRecipeFolder(const std::string& folder, int sampleRate) {
    RecipeSet set = LoadRecipeFolder(folder);
    ClipLibrary lib;
    // Duplicates are already gone, so no time is spent rendering them.
    lib.clips = RenderRecipes(set.recipes, sampleRate);
    lib.errors = std::move(set.errors);
    return lib;
}

}  // namespace engine
