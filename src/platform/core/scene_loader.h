// Building scene objects from JSON content: scene files (content/scenes/*.json), stored
// templates (content/templates/<name>.json) and copies of objects made from either.
//
// An object:
//   {"name": "Guard", "tag": "Untagged", "layer": 0, "active": true,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z] or s,
//    "components": [{"type": "Guard", "enabled": true, "hitDistance": 1.2, ...}],
//    "children": [ ... ]}
// or an instance of a template, with its own placement and field overrides:
//   {"template": "guard", "name": "Guard1", "position": [...],
//    "overrides": {"Guard": {"hitDistance": 1.5}, "Body/Head:MeshRenderer": {...}},
//    "children": [...], "components": [...]}
// A scene file: {"objects": [ ... ]} (materials live in content/materials.json).
// Errors name the file, the JSON pointer and what was expected; a scene with errors is not built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/field_codec.h"

namespace engine {

struct SourceNode {
    std::shared_ptr<const nlohmann::json> doc;
    const nlohmann::json* node = nullptr;
    std::string file;
    std::string pointer;
};

// Builds every object of a scene document as roots (no lifecycle hooks run yet). Returns the
// new roots; on errors (appended to `errors`) builds nothing and returns an empty list.
std::vector<GameObject*> BuildScene(World& world, std::shared_ptr<const nlohmann::json> doc, const std::string& file,
                                    std::vector<std::string>& errors);
// Builds one object tree under `parent` (no lifecycle hooks run yet); null on errors.
GameObject* BuildObject(World& world, const SourceNode& source, Transform* parent, bool prototype,
                        std::vector<std::string>& errors);

}  // namespace engine
