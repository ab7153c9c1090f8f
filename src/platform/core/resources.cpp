/*
 * Holds textures and materials in memory and finds, reads and caches content by kind and name.
 * ResourceStore::Get answers from the cache first and otherwise runs the loader registered for the
 * kind; the material loader calls back into Get for its textures. File access goes through
 * Resolve, which places relative paths under the content folder, and failures come back as an
 * empty result with a message in the error argument. Texture pixels may be drawn late, so the
 * pixel methods call EnsureDrawn before touching rgba.
 */
#include "platform/core/resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/json/json_number.h"
#include "platform/json/json_text.h"

namespace engine {

namespace fs = std::filesystem;

// Clamping keeps out-of-range channels from wrapping, and adding 0.5 rounds to the nearest byte:
// 0.5 becomes 127.5 + 0.5 = 128.
static uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

Texture::Texture(std::string n, int w, int h, Color fill)
    : name(std::move(n)), width(std::max(0, w)), height(std::max(0, h)) {
    rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    Fill(fill);
}

// Only the size is set at once. The buffer stays empty until EnsureDrawn runs the callback, so
// code that reads rgba directly must have it drawn first.
void Texture::DrawOnFirstUse(int w, int h, std::function<std::vector<uint8_t>()> draw) {
    width = std::max(0, w);
    height = std::max(0, h);
    rgba.clear();
    draw_ = std::move(draw);
}

void Texture::EnsureDrawn() const {
    if (!draw_) return;
    // The callback is taken out and cleared before it runs, so it runs once, and a call back into
    // this texture from inside it returns at the guard instead of recursing.
    auto draw = std::move(draw_);
    draw_ = nullptr;
    std::vector<uint8_t> px = draw();
    auto& self = const_cast<Texture&>(*this);
    // A buffer of the wrong size is replaced by opaque white, because the pixel methods index rgba
    // by width and height: a 2 x 2 texture needs 16 bytes.
    if (px.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        px.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
    self.rgba = std::move(px);
    ++self.version;
}

void Texture::Fill(Color c) {
    // A pending callback must run first; otherwise a later EnsureDrawn would overwrite the fill.
    EnsureDrawn();
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        rgba[i] = ToByte(c.r);
        rgba[i + 1] = ToByte(c.g);
        rgba[i + 2] = ToByte(c.b);
        rgba[i + 3] = ToByte(c.a);
    }
    ++version;
}

void Texture::SetPixel(int x, int y, Color c) {
    EnsureDrawn();
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // Rows follow one another with four bytes per pixel: at width 4, pixel (1, 2) starts at (2 * 4
    // + 1) * 4 = 36.
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    rgba[i] = ToByte(c.r);
    rgba[i + 1] = ToByte(c.g);
    rgba[i + 2] = ToByte(c.b);
    rgba[i + 3] = ToByte(c.a);
}

Color Texture::GetPixel(int x, int y) const {
    EnsureDrawn();
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i] / 255.f, rgba[i + 1] / 255.f, rgba[i + 2] / 255.f, rgba[i + 3] / 255.f};
}

Color Material::GetColor(const std::string& p, Color fallback) const {
    auto it = colors.find(p);
    return it == colors.end() ? fallback : it->second;
}

float Material::GetFloat(const std::string& p, float fallback) const {
    auto it = floats.find(p);
    return it == floats.end() ? fallback : it->second;
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& p) const {
    auto it = textures.find(p);
    return it == textures.end() ? nullptr : it->second;
}

Color Material::MainColor() const {
    // _BaseColor wins when a material has both colours; with neither the result is white.
    if (auto it = colors.find("_BaseColor"); it != colors.end()) return it->second;
    if (auto it = colors.find("_Color"); it != colors.end()) return it->second;
    return Color::White();
}

std::shared_ptr<Material> Material::Clone(const std::string& suffix) const {
    // The copy gets its own property maps, but the texture pointers in them are shared, so drawing
    // into a texture shows in both materials.
    auto m = std::make_shared<Material>(*this);
    m->name = name + suffix;
    m->version = 0;
    return m;
}

// Only the material loader is installed here; Get on another kind needs RegisterKind or Put first.
ResourceStore::ResourceStore() { RegisterKind(Material::kKind, LoadMaterialFromContent); }

std::string ResourceStore::Resolve(const std::string& relative) const {
    fs::path p(relative);
    if (p.is_absolute()) return relative;
    return (fs::path(contentDir_) / p).string();
}

bool ResourceStore::ReadText(const std::string& relative, std::string& out, std::string& error) const {
    std::string path = Resolve(relative);
    // Binary mode keeps the bytes as they are on disk, with no line-ending translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open file";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool ResourceStore::ReadJson(const std::string& relative, nlohmann::json& out, std::string& error) const {
    std::string text;
    if (!ReadText(relative, text, error)) return false;
    JsonTextError fault;
    if (!ParseJsonText(text, out, fault)) {
        error = fault.Text(Resolve(relative));
        return false;
    }
    return true;
}

std::shared_ptr<const nlohmann::json> ResourceStore::ReadJsonCached(const std::string& relative, std::string& error) {
    std::string path = Resolve(relative);
    std::error_code ec;
    // Stamp and size are taken before the file is read. If it changes in between, the entry
    // carries the older values and no longer matches, so the next call parses again.
    auto stamp = fs::last_write_time(path, ec).time_since_epoch().count();
    auto size = fs::file_size(path, ec);
    auto it = jsonCache_.find(path);
    if (!ec && it != jsonCache_.end() && it->second.stamp == stamp && it->second.size == size) return it->second.doc;
    nlohmann::json j;
    if (!ReadJson(relative, j, error)) return nullptr;
    // The document is shared and const: callers still holding an earlier one keep it unchanged
    // after a newer version replaces it in the cache.
    auto doc = std::make_shared<const nlohmann::json>(std::move(j));
    if (!ec) jsonCache_[path] = {static_cast<long long>(stamp), size, doc};
    return doc;
}

std::vector<std::string> ResourceStore::List(const std::string& folder, const std::string& ext) const {
    std::vector<std::string> out;
    std::error_code ec;
    fs::path dir = Resolve(folder);
    // A folder that cannot be opened sets ec and gives an empty list rather than an exception.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ext) out.push_back(it->path().stem().string());
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

void ResourceStore::RegisterKind(const std::string& kind, Loader loader) { loaders_[kind] = std::move(loader); }

std::shared_ptr<void> ResourceStore::Get(const std::string& kind, const std::string& name, std::string& error) {
    auto& bucket = cache_[kind];
    // Cached entries are tried before the loader, so resources stored with Put need no loader for
    // their kind.
    if (auto it = bucket.find(name); it != bucket.end()) return it->second;
    auto l = loaders_.find(kind);
    if (l == loaders_.end()) {
        error = "no " + kind + " named \"" + name + "\"";
        return nullptr;
    }
    auto r = l->second(*this, name, error);
    // A failed load is not remembered, so the next Get for that name runs the loader again.
    if (r) cache_[kind][name] = r;
    return r;
}

// Replaces an entry of the same name; holders of the old pointer keep the old resource. The void
// pointer carries no type, so the kind alone tells callers what to cast to.
void ResourceStore::Put(const std::string& kind, const std::string& name, std::shared_ptr<void> r) {
    cache_[kind][name] = std::move(r);
}

bool ResourceStore::Has(const std::string& kind, const std::string& name) const {
    auto it = cache_.find(kind);
    return it != cache_.end() && it->second.count(name);
}

std::vector<std::pair<std::string, nlohmann::json>> ResourceStore::LoadAllSettings(const std::string& type) const {
    std::vector<std::pair<std::string, nlohmann::json>> out;
    for (auto& n : List("settings", ".json")) {
        nlohmann::json j;
        std::string err;
        std::string rel = "settings/" + n + ".json";
        if (!ReadJson(rel, j, err)) {
            log::Warning(err);
            continue;
        }
        if (!j.is_object()) continue;
        auto t = j.find("type");
        // A file without a type is passed over silently, while one whose type is not a string gets
        // a warning.
        if (t == j.end()) continue;
        if (!t->is_string()) {
            log::Warning(Resolve(rel) + ": /type: expected the name of a settings type (a string), found " +
                         std::string(t->type_name()) + "; the file is not used");
            continue;
        }
        if (t->get_ref<const std::string&>() == type) out.emplace_back(Resolve(rel), std::move(j));
    }
    return out;
}

// Reads and parses materials.json on each call and picks out one entry; the cache in Get spares
// materials already loaded from this.
std::shared_ptr<void> LoadMaterialFromContent(ResourceStore& store, const std::string& name, std::string& error) {
    nlohmann::json all;
    if (!store.ReadJson("materials.json", all, error)) return nullptr;
    std::string file = store.Resolve("materials.json");
    if (!all.is_object() || !all.contains(name)) {
        error = file + ": no material named \"" + name + "\"";
        return nullptr;
    }
    // Sets the error and returns null, so callers can return its result directly. Material "Stone"
    // with key "_Color" is reported at /Stone/_Color; an empty key points at the material itself.
    auto fail = [&](const std::string& key, const std::string& message) {
        error = file;
        error += ": /";
        error += JsonPointerSegment(name);
        if (!key.empty()) {
            error += '/';
            error += JsonPointerSegment(key);
        }
        error += ": ";
        error += message;
        return nullptr;
    };
    const auto& j = all[name];
    auto m = std::make_shared<Material>();
    m->name = name;
    if (!j.is_object()) return fail("", "expected an object of material properties");
    for (auto& [key, v] : j.items()) {
        // The shader key is tested first, since its string would otherwise be taken for a texture
        // name.
        if (key == "shader") {
            if (!v.is_string()) return fail(key, "expected string");
            m->shader = v.get<std::string>();
        } else if (v.is_number()) {
            float f = 0;
            if (!JsonToFloat(v, f)) return fail(key, "expected a number within the float range, found " + v.dump());
            m->floats[key] = f;
        } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            // Alpha starts at 1, so a three-number colour such as [1, 0, 0] becomes opaque red.
            float c[4] = {1, 1, 1, 1};
            for (size_t i = 0; i < v.size(); ++i)
                if (!JsonToFloat(v[i], c[i])) return fail(key, "expected colour numbers");
            m->colors[key] = {c[0], c[1], c[2], c[3]};
        } else if (v.is_string()) {
            std::string terr;
            auto tex = store.Get(Texture::kKind, v.get<std::string>(), terr);
            if (!tex) return fail(key, terr);
            // The cast is unchecked: whatever is stored under Texture::kKind must really be a
            // Texture.
            m->textures[key] = std::static_pointer_cast<Texture>(tex);
        } else {
            return fail(key, "expected a colour, number or texture name");
        }
    }
    return m;
}

}  // namespace engine
