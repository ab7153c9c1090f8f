// The resource store: assets packed with the game under the content dir (content/ next to the
// binary, or --content DIR), listed and loaded by kind and name, and cached. Shared materials and
// textures live here so that every renderer using a material sees its colour change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/math.h"

namespace engine {

// An RGBA8 picture that code can paint into (the car's paint canvas) and the renderer uploads
// again whenever `version` changes.
class Texture {
public:
    static constexpr const char* kKind = "texture";
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // a texture drawn on first use is empty until EnsureDrawn()
    uint32_t version = 0;

    Texture() = default;
    Texture(std::string n, int w, int h, Color fill = Color::White());
    void Fill(Color c);
    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;
    void Touch() { ++version; }

    // A texture drawn by code when its pixels are first needed (a run that never draws it, such
    // as a headless one, never pays for it). `draw` gives width * height RGBA8 pixels.
    void DrawOnFirstUse(int w, int h, std::function<std::vector<uint8_t>()> draw);
    // Draws the pixels now if they are still to be drawn; safe to call again.
    void EnsureDrawn() const;

private:
    mutable std::function<std::vector<uint8_t>()> draw_;
};

// A shared rendering material: named colour, float and texture properties ("_BaseColor",
// "_Color", "_ShadowTex", ...) and the shading model the renderer uses.
class Material {
public:
    static constexpr const char* kKind = "material";
    std::string name;
    std::string shader = "lit";  // lit, unlit, transparent, decal
    std::map<std::string, Color> colors;
    std::map<std::string, float> floats;
    std::map<std::string, std::shared_ptr<Texture>> textures;
    uint32_t version = 0;

    bool HasProperty(const std::string& p) const { return colors.count(p) || floats.count(p) || textures.count(p); }
    Color GetColor(const std::string& p, Color fallback = Color::White()) const;
    void SetColor(const std::string& p, Color c) {
        colors[p] = c;
        ++version;
    }
    float GetFloat(const std::string& p, float fallback = 0) const;
    void SetFloat(const std::string& p, float v) {
        floats[p] = v;
        ++version;
    }
    std::shared_ptr<Texture> GetTexture(const std::string& p) const;
    void SetTexture(const std::string& p, std::shared_ptr<Texture> t) {
        textures[p] = std::move(t);
        ++version;
    }
    // The colour the renderer draws with: "_BaseColor", else "_Color", else white.
    Color MainColor() const;
    std::shared_ptr<Material> Clone(const std::string& suffix = " (Instance)") const;
};

class ResourceStore {
public:
    using Loader = std::function<std::shared_ptr<void>(ResourceStore&, const std::string& name, std::string& error)>;

    ResourceStore();
    void SetContentDir(std::string dir) { contentDir_ = std::move(dir); }
    const std::string& ContentDir() const { return contentDir_; }
    // A content-relative path made absolute (absolute paths stay as they are).
    std::string Resolve(const std::string& relative) const;
    bool ReadText(const std::string& relative, std::string& out, std::string& error) const;
    // Parses a JSON file of the content; false with "file: reason" in `error`.
    bool ReadJson(const std::string& relative, nlohmann::json& out, std::string& error) const;
    // The parsed file, shared and kept until the file changes on disk (scene reloads parse once).
    std::shared_ptr<const nlohmann::json> ReadJsonCached(const std::string& relative, std::string& error);
    // Names (without extension) of the files with `ext` in a content folder, sorted.
    std::vector<std::string> List(const std::string& folder, const std::string& ext) const;

    void RegisterKind(const std::string& kind, Loader loader);
    // The cached resource, loading it on first use; null with the reason in `error`.
    std::shared_ptr<void> Get(const std::string& kind, const std::string& name, std::string& error);
    template <class R>
    std::shared_ptr<R> Get(const std::string& name) {
        std::string err;
        return std::static_pointer_cast<R>(Get(R::kKind, name, err));
    }
    void Put(const std::string& kind, const std::string& name, std::shared_ptr<void> r);
    bool Has(const std::string& kind, const std::string& name) const;
    // Every settings asset (content/settings/*.json) whose "type" is `type`, in file-name order,
    // as (file, json) pairs.
    std::vector<std::pair<std::string, nlohmann::json>> LoadAllSettings(const std::string& type) const;
    void Clear() { cache_.clear(); }

private:
    std::string contentDir_ = "content";
    std::map<std::string, Loader> loaders_;
    std::map<std::string, std::map<std::string, std::shared_ptr<void>>> cache_;
    struct CachedJson {
        long long stamp = 0;
        std::uintmax_t size = 0;
        std::shared_ptr<const nlohmann::json> doc;
    };
    std::map<std::string, CachedJson> jsonCache_;
};

// Loads content/materials.json (name -> {"shader", "_BaseColor": [r,g,b,a], ...}).
std::shared_ptr<void> LoadMaterialFromContent(ResourceStore& store, const std::string& name, std::string& error);

}  // namespace engine
