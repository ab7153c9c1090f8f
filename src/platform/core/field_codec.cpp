/*
 * Turns scene JSON into typed values, collecting readable errors in the LoadContext instead of
 * stopping at the first. Readers report through LoadContext::Error, which prefixes the file and
 * the position held in ctx.pointer, so that position must describe the value being read. Templates
 * are resolved on the spot, while object paths are queued in ctx.deferred and looked up by
 * ResolveObjectPath when the queue is run. Those queued steps write into the target fields later
 * and add their own errors to the same list.
 */
#include "platform/core/field_codec.h"

#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/core/world.h"

namespace engine {

// Escapes as JSON Pointer does, so a slash inside a key is not taken for a level: the keys "x" and
// "a/b" give "/x/a~1b".
std::string LoadContext::Pointer() const {
    std::string p;
    for (auto& s : pointer) {
        p += '/';
        for (char c : s) {
            if (c == '~') p += "~0";
            else if (c == '/') p += "~1";
            else p += c;
        }
    }
    return p.empty() ? "/" : p;
}

// Returns false in every case so that a reader can record the error and fail in one return
// statement.
bool LoadContext::Error(const std::string& message) {
    errors.push_back(file + ": " + Pointer() + ": " + message);
    return false;
}

bool ReadTextKey(const Json& j, std::string& out, LoadContext& ctx) {
    auto key = j.find("key");
    if (j.size() != 1 || key == j.end() || !key->is_string())
        return ctx.Error("expected a string or {\"key\": \"text key\"}, found " + j.dump());
    // Without a world, the text table is looked up under the default directory name.
    const std::string dir = ctx.world ? ctx.world->resources().ContentDir() : std::string("content");
    if (!TextsOf(dir).Find(key->get<std::string>(), out))
        return ctx.Error("no text \"" + key->get<std::string>() + "\" in text/strings.json");
    return true;
}

std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer";
        case Json::value_t::number_float: return "number";
        case Json::value_t::string: {
            // Long texts are cut (at a character boundary) so that one message stays one line.
            const std::string& s = j.get_ref<const std::string&>();
            // Up to 48 bytes are shown whole; longer texts keep at most 45 plus three dots. If
            // byte 45 continues a UTF-8 character that began at byte 44, n steps back to 44.
            size_t n = s.size() <= 48 ? s.size() : 45;
            while (n < s.size() && n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
            return "string \"" + s.substr(0, n) + (n < s.size() ? "...\"" : "\"");
        }
        case Json::value_t::array: return "array";
        case Json::value_t::object: return "object";
        default: return "value";
    }
}

// Takes an array of exactly n numbers or an object with the first n of x, y, z, w, whose other
// keys are ignored. The caller must supply n contiguous floats, with n at most 4. On failure,
// elements read before the bad one have already been written.
bool ReadFloats(const Json& j, float* out, int n, const char* what, LoadContext& ctx) {
    if (j.is_array() && static_cast<int>(j.size()) == n) {
        for (int i = 0; i < n; ++i) {
            const Json& e = j[static_cast<size_t>(i)];
            if (!e.is_number())
                return ctx.Error(std::string("expected ") + what + ", element " + std::to_string(i) + " is " +
                                 JsonTypeName(e));
            // The element is known to be a number by now, so a failed conversion is reported as a
            // range error.
            if (!JsonToFloat(e, out[i]))
                return ctx.Error(std::string("expected ") + what + ", element " + std::to_string(i) + " (" + e.dump() +
                                 ") is beyond the float range");
        }
        return true;
    }
    if (j.is_object()) {
        static const char* keys[] = {"x", "y", "z", "w"};
        for (int i = 0; i < n; ++i) {
            auto it = j.find(keys[i]);
            if (it == j.end() || !JsonToFloat(*it, out[i])) return ctx.Error(std::string("expected ") + what);
        }
        return true;
    }
    return ctx.Error(std::string("expected ") + what + ", found " + JsonTypeName(j));
}

static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool FieldCodec<Color>::Read(const Json& j, Color& out, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            // Alpha starts at 1, so a colour given with three channels is opaque.
            float v[4] = {1, 1, 1, 1};
            // Each pass reads one pair of digits: three for 7 characters, four for 9. "#FF8000"
            // gives 1, 128 / 255 (about 0.502) and 0.
            for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
                int hi = Hex(s[1 + i * 2]), lo = Hex(s[2 + i * 2]);
                if (hi < 0 || lo < 0) return ctx.Error("bad colour \"" + s + "\" (expected #RRGGBB or #RRGGBBAA)");
                v[i] = (hi * 16 + lo) / 255.f;
            }
            out = {v[0], v[1], v[2], v[3]};
            return true;
        }
        return ctx.Error("bad colour \"" + s + "\" (expected #RRGGBB or #RRGGBBAA)");
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float v[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!JsonToFloat(j[i], v[i])) return ctx.Error("expected colour [r, g, b, a]");
        }
        // Array channels are not clamped to 0..1. As in the text form, out is assigned only after
        // every channel has been read, so an error leaves it unchanged.
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    return ctx.Error("expected colour [r, g, b, a] or \"#RRGGBB\", found " + JsonTypeName(j));
}

// An unregistered name, or a type registered without an instance test, matches nothing.
bool ComponentMatchesName(const Component& c, const std::string& typeName) {
    const TypeInfo* want = Registry::Get().Find(typeName);
    if (!want) return false;
    return want->isInstance && want->isInstance(c);
}

bool ReadRefTarget(const Json& j, LoadContext& ctx, std::function<bool(GameObject*, const std::string&)> assign,
                   const std::string& expected) {
    // Null succeeds without calling assign; the Ref codec has already reset its field, so the
    // reference stays empty.
    if (j.is_null()) return true;
    if (!j.is_object())
        return ctx.Error("expected " + expected + " ({\"ref\": \"/path\"} or {\"template\": \"name\"}), found " +
                         JsonTypeName(j));
    std::string component;
    if (auto c = j.find("component"); c != j.end()) {
        if (!c->is_string()) return ctx.Error("\"component\" must be a type name");
        component = c->get<std::string>();
        // Checked at once, so a mistyped component name is reported even if the path would also
        // fail later.
        if (!Registry::Get().Has(component)) return ctx.Error("unknown component type \"" + component + "\"");
    }
    // When both "template" and "ref" are present, the template wins and "ref" is not looked at.
    if (auto t = j.find("template"); t != j.end()) {
        if (!t->is_string()) return ctx.Error("\"template\" must be a template name");
        std::string err;
        GameObject* proto = ResolveTemplate(*ctx.world, t->get<std::string>(), err);
        if (!proto) return ctx.Error("template \"" + t->get<std::string>() + "\" could not be loaded: " + err);
        if (!assign(proto, component))
            return ctx.Error("template \"" + t->get<std::string>() + "\" has no " +
                             (component.empty() ? expected : component));
        return true;
    }
    auto r = j.find("ref");
    if (r == j.end() || !r->is_string()) return ctx.Error("expected " + expected + " with a \"ref\" path");
    std::string path = r->get<std::string>();
    GameObject* self = ctx.self;
    GameObject* root = ctx.root;
    // Position and file are copied now because ctx.pointer will have moved on when the queued step
    // runs.
    std::string where = ctx.Pointer();
    std::string file = ctx.file;
    // Everything is captured by value, but assign may hold a pointer to the field being filled, as
    // the Ref codec's does. That field must therefore stay at the same address until the queue has
    // run.
    ctx.deferred.push_back([=](LoadContext& c) {
        GameObject* go = ResolveObjectPath(*c.world, path, self, root);
        if (!go) {
            c.errors.push_back(file + ": " + where + ": reference \"" + path + "\" names no object (expected " +
                               expected + ")");
            return;
        }
        if (!assign(go, component))
            c.errors.push_back(file + ": " + where + ": object \"" + path + "\" has no " +
                               (component.empty() ? expected : component + " component"));
    });
    // True here means only that the lookup was queued; a missing object shows up later in the
    // error list.
    return true;
}

GameObject* ResolveObjectPath(World& world, const std::string& path, GameObject* self, GameObject* root) {
    auto findChild = [](GameObject* from, std::string_view rest) -> GameObject* {
        if (!from) return nullptr;
        Transform* t = from->transform().Find(rest);
        return t ? &t->gameObject() : nullptr;
    };
    if (path.empty()) return nullptr;
    if (path == ".") return self;
    if (path == "~") return root;
    if (path.rfind("./", 0) == 0) return findChild(self, std::string_view(path).substr(2));
    // Only one ".." is handled here; whatever follows "../" goes to the parent's Find. An object
    // without a parent gives null.
    if (path.rfind("../", 0) == 0 || path == "..") {
        if (!self || !self->transform().parent()) return nullptr;
        GameObject* parent = &self->transform().parent()->gameObject();
        return path == ".." ? parent : findChild(parent, std::string_view(path).substr(3));
    }
    if (path.rfind("~/", 0) == 0) return findChild(root, std::string_view(path).substr(2));
    // Any other path starts at the scene roots, and the leading slash is optional: "/Root/Child"
    // and "Root/Child" name the same object.
    std::string_view p = path;
    if (p[0] == '/') p.remove_prefix(1);
    size_t slash = p.find('/');
    std::string_view first = p.substr(0, slash);
    // Roots may share a name, so a root lacking the requested child does not end the search. Roots
    // waiting to be destroyed are passed over.
    for (GameObject* r : world.Roots()) {
        if (r->name != first || r->IsDestroyPending()) continue;
        if (slash == std::string_view::npos) return r;
        if (GameObject* g = findChild(r, p.substr(slash + 1))) return g;
    }
    return nullptr;
}

GameObject* ResolveTemplate(World& world, const std::string& name, std::string& error) {
    return world.TemplatePrototype(name, error);
}

// The result is untyped, and the codec casts it to its resource type without a check, so the kind
// must match the type stored under it.
std::shared_ptr<void> LoadResourceByName(World& world, const std::string& kind, const std::string& name,
                                         std::string& error) {
    return world.resources().Get(kind, name, error);
}

}  // namespace engine
