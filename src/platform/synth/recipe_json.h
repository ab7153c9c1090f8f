// Reads synthesiser recipes from JSON (the format is described in content/audio/README.md).
// A file holds one clip object or {"clips": [...]}. Each clip is read on its own: a clip with a
// mistake is logged as an error naming the file and the JSON pointer of the bad value, and comes
// back as an empty recipe of the same name (it renders as a short silence). A file that is not
// JSON at all yields one empty recipe named after the file. Depends on nlohmann_json (in the .cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/synth/synth_recipe.h"

namespace engine {

struct RecipeError {
    std::string file;
    std::string pointer;  // JSON pointer of the offending value, "" for the whole document
    std::string message;
    std::string Text() const;  // "file: pointer: message"
};

struct RecipeSet {
    std::vector<SynthRecipe> recipes;
    std::vector<RecipeError> errors;  // also logged
};

// `fileName` is only used in messages and for the fallback name.
RecipeSet ParseRecipes(std::string_view jsonText, std::string_view fileName);
RecipeSet LoadRecipeFile(const std::string& path);

}  // namespace engine
