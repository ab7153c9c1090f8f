// Renders every recipe of the game's sound content (content/audio/*.json) into clips at start-up.
// Files are read in name order; a clip name that appears in two files keeps the first and logs an
// error. Bad recipes come back as short silences (see recipe_json.h), so the list always holds
// one clip per name the content tried to define.
#pragma once

#include <string>
#include <vector>

#include "platform/synth/recipe_json.h"
#include "platform/synth/synth_render.h"

namespace engine {

struct ClipLibrary {
    std::vector<SynthClip> clips;
    std::vector<RecipeError> errors;
    const SynthClip* Find(const std::string& name) const;
};

std::vector<SynthClip> RenderRecipes(const std::vector<SynthRecipe>& recipes, int sampleRate = kDefaultSynthRate);
ClipLibrary RenderRecipeFile(const std::string& path, int sampleRate = kDefaultSynthRate);
// The recipes of every .json file of `folder` in name order, without rendering them (errors
// are logged as they are found). A missing folder logs an error and gives none.
RecipeSet LoadRecipeFolder(const std::string& folder);
// A missing folder logs an error and gives an empty library.
ClipLibrary RenderRecipeFolder(const std::string& folder, int sampleRate = kDefaultSynthRate);

}  // namespace engine
