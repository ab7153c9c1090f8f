/*
 * Turns parsed JSON into object trees, going on after a bad value so that one load can report many
 * errors. BuildScene and BuildObject each open a build scope, fill a LoadContext and call
 * BuildNode, which makes an object, or first builds its template, and then applies placement,
 * components, children and overrides, recursing for children. The context is the shared state: it
 * carries the errors, the current pointer, root and self, and work deferred until the trees exist.
 * Deferred work runs next, and only if no error was recorded are the trees finished; otherwise
 * they are destroyed.
 */
#include "platform/core/scene_loader.h"

#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/json/json_text.h"

namespace engine {

// The loader's way into the world's build hooks (World keeps them private).
class SceneBuild {
public:
    static GameObject* Create(World& w, std::string name, Transform* parent, bool prototype) {
        return w.CreateForBuild(std::move(name), parent, prototype);
    }
    static void Finish(World& w, GameObject* root) { w.FinishBuild(root); }
    // Keeps a World::BuildScope open for as long as it lives. Both entry points create one first,
    // so it spans building, deferred work, clean-up and finishing, and closes on whichever return
    // is taken.
    class Scope {
    public:
        explicit Scope(World& w) : scope_(w) {}

    private:
        World::BuildScope scope_;
    };
};

namespace {

using nlohmann::json;

// BuildNode reports keys outside this list, and ApplyOverrides checks "GameObject" entries against
// it. "comment" is accepted and then ignored. A new object key must be added here as well as where
// it is read.
const char* const kObjectKeys[] = {"name",  "tag",        "layer",    "active",   "position",  "rotation",
                                   "scale", "components", "children", "template", "overrides", "comment"};

// The field's codec checks each value's type; should the JSON library still throw, the field is
// reported like any other bad value.
bool ReadField(LoadContext& ctx, const FieldInfo& f, Component& c, const json& v) {
    try {
        return f.read(c, v, ctx);
    } catch (const json::exception& e) {
        return ctx.Error("expected " + f.typeName + " (" + JsonLibraryMessage(e) + ")");
    }
}

// Reads the fields of one component and carries on after a bad one, so that the rest are still
// checked. skipType is true for entries of a "components" list, where "type" and "comment" sit
// beside the fields; overrides pass false because there the type is in the key.
bool ReadComponentFields(LoadContext& ctx, Component& c, const TypeInfo& info, const json& j, bool skipType) {
    bool ok = true;
    for (auto& [key, v] : j.items()) {
        if (skipType && (key == "type" || key == "comment")) continue;
        LoadContext::Scope s(ctx, key);
        // "enabled" is handled before the field lookup, so it works for each component type
        // without being registered as a field.
        if (key == "enabled") {
            if (!v.is_boolean()) {
                ok = ctx.Error("expected bool");
                continue;
            }
            c.SetEnabled(v.get<bool>());
            continue;
        }
        const FieldInfo* f = info.FindField(key);
        if (!f) {
            std::string known;
            // Walks up the base types so that the message lists inherited fields too.
            for (const TypeInfo* t = &info; t; t = t->base)
                for (auto& fi : t->fields) known += (known.empty() ? "" : ", ") + fi.name;
            ok = ctx.Error("unknown field \"" + key + "\" of " + info.name +
                           (known.empty() ? "" : " (fields: " + known + ")"));
            continue;
        }
        if (!ReadField(ctx, *f, c, v)) ok = false;
    }
    return ok;
}

// Adds the listed components in order. A bad entry is reported and skipped, and the later ones are
// still added.
bool AddComponents(LoadContext& ctx, GameObject* go, const json& list) {
    if (!list.is_array()) return ctx.Error("expected an array of components");
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i) {
        LoadContext::Scope s(ctx, std::to_string(i));
        const json& cj = list[i];
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            ok = ctx.Error("expected a component object with a \"type\"");
            continue;
        }
        std::string type = cj["type"].get<std::string>();
        const TypeInfo* info = Registry::Get().Find(type);
        if (!info) {
            ok = ctx.Error("unknown component type \"" + type + "\"");
            continue;
        }
        // A type without an add function is known to the registry but cannot be created by itself.
        // It can still be named in an override, which looks for an existing component.
        if (!info->add) {
            ok = ctx.Error("component type \"" + type + "\" cannot be added (abstract)");
            continue;
        }
        Component* c = info->add(*go);
        // While the fields are read, ctx.self names the object that owns them. The previous value
        // is put back because builds nest.
        GameObject* prevSelf = ctx.self;
        ctx.self = go;
        // The call stands before "&& ok" on purpose: the other way round, one earlier error would
        // skip reading the fields of the components after it.
        ok = ReadComponentFields(ctx, *c, *info, cj, true) && ok;
        ctx.self = prevSelf;
    }
    return ok;
}

// Changes only what the JSON names, so a template instance keeps the template's values for absent
// keys. It serves both an object's own keys and "GameObject" overrides, and a bad value leaves
// that property as it was.
bool ApplyPlacement(LoadContext& ctx, GameObject* go, const json& j) {
    bool ok = true;
    if (auto it = j.find("name"); it != j.end()) {
        LoadContext::Scope s(ctx, "name");
        if (it->is_string()) go->name = it->get<std::string>();
        else ok = ctx.Error("expected string");
    }
    if (auto it = j.find("tag"); it != j.end()) {
        LoadContext::Scope s(ctx, "tag");
        if (it->is_string()) go->tag = it->get<std::string>();
        else ok = ctx.Error("expected string");
    }
    if (auto it = j.find("layer"); it != j.end()) {
        LoadContext::Scope s(ctx, "layer");
        // Layers 0 to 31 are accepted; 32, -1 or a value that does not convert to an integer is
        // reported and the layer stays unchanged.
        int32_t layer = -1;
        if (JsonToInt32(*it, layer) && layer >= 0 && layer < 32) go->layer = layer;
        else ok = ctx.Error("expected a layer number 0 to 31");
    }
    if (auto it = j.find("active"); it != j.end()) {
        LoadContext::Scope s(ctx, "active");
        if (it->is_boolean()) go->SetActive(it->get<bool>());
        else ok = ctx.Error("expected bool");
    }
    if (auto it = j.find("position"); it != j.end()) {
        LoadContext::Scope s(ctx, "position");
        Vec3 v;
        if (FieldCodec<Vec3>::Read(*it, v, ctx)) go->transform().SetLocalPosition(v);
        else ok = false;
    }
    if (auto it = j.find("rotation"); it != j.end()) {
        LoadContext::Scope s(ctx, "rotation");
        Quat q;
        if (FieldCodec<Quat>::Read(*it, q, ctx)) go->transform().SetLocalRotation(q);
        else ok = false;
    }
    if (auto it = j.find("scale"); it != j.end()) {
        LoadContext::Scope s(ctx, "scale");
        Vec3 v;
        float uniform = 0;
        // A single number scales all axes alike: 2 gives (2, 2, 2). Anything else must read as a
        // Vec3.
        if (it->is_number()) {
            if (JsonToFloat(*it, uniform)) go->transform().SetLocalScale(Vec3::One() * uniform);
            else ok = ctx.Error("expected a scale within the float range, found " + it->dump());
        } else if (FieldCodec<Vec3>::Read(*it, v, ctx)) go->transform().SetLocalScale(v);
        else ok = false;
    }
    return ok;
}

// Declared ahead because BuildNode and BuildChildren call each other.
GameObject* BuildNode(LoadContext& ctx, const SourceNode& src, const json& j, Transform* parent, bool prototype);

// Builds each entry under go. A child that fails does not stop its siblings, so their errors show
// up in the same load.
bool BuildChildren(LoadContext& ctx, const SourceNode& src, GameObject* go, const json& list, bool prototype) {
    if (!list.is_array()) return ctx.Error("expected an array of objects");
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i) {
        // The index becomes part of the error pointer, as in /objects/0/children/2.
        LoadContext::Scope s(ctx, std::to_string(i));
        if (!BuildNode(ctx, src, list[i], &go->transform(), prototype)) ok = false;
    }
    return ok;
}

// Sets fields on components that already exist, in go or below it; it adds none. BuildNode calls
// it last, so it can also reach components and children that the instance itself added.
bool ApplyOverrides(LoadContext& ctx, GameObject* go, const json& ov) {
    if (!ov.is_object()) return ctx.Error("expected an object of \"[child/path:]Component\" -> fields");
    bool ok = true;
    for (auto& [key, fields] : ov.items()) {
        LoadContext::Scope s(ctx, key);
        std::string path, type = key;
        // "Body/Head:MeshRenderer" splits into the path "Body/Head" and the type "MeshRenderer".
        // Without a colon, as in "Guard", the path stays empty and the target is go itself.
        if (auto colon = key.find(':'); colon != std::string::npos) {
            path = key.substr(0, colon);
            type = key.substr(colon + 1);
        }
        GameObject* target = go;
        if (!path.empty()) {
            Transform* t = go->transform().Find(path);
            if (!t) {
                ok = ctx.Error("the template has no child \"" + path + "\"");
                continue;
            }
            target = &t->gameObject();
        }
        if (!fields.is_object()) {
            ok = ctx.Error("expected an object of field values");
            continue;
        }
        // "GameObject" is not looked up as a component type here: it stands for the target's own
        // name, flags and placement.
        if (type == "GameObject") {
            // Placement and flags of a child of the template.
            for (auto& [k, v] : fields.items())
                if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), k) == std::end(kObjectKeys) ||
                    k == "components" || k == "children" || k == "template" || k == "overrides") {
                    LoadContext::Scope s2(ctx, k);
                    // The loop only reports, and the valid keys are still applied below. The
                    // recorded error makes the whole build fail in the end.
                    ok = ctx.Error("only name, tag, layer, active, position, rotation and scale can be overridden");
                }
            ok = ApplyPlacement(ctx, target, fields) && ok;
            continue;
        }
        const TypeInfo* info = Registry::Get().Find(type);
        if (!info) {
            ok = ctx.Error("unknown component type \"" + type + "\"");
            continue;
        }
        Component* comp = nullptr;
        // Takes the first component that is an instance of the named type, so a base type can
        // match a derived component. The fields are then looked up through the named type, not the
        // type of the component found.
        for (auto& c : target->components())
            if (info->isInstance && info->isInstance(*c)) {
                comp = c.get();
                break;
            }
        if (!comp) {
            ok = ctx.Error("object \"" + target->name + "\" has no " + type + " component");
            continue;
        }
        GameObject* prevSelf = ctx.self;
        ctx.self = target;
        ok = ReadComponentFields(ctx, *comp, *info, fields, false) && ok;
        ctx.self = prevSelf;
    }
    return ok;
}

// Returns null only if the description is not an object or its template cannot be named, loaded or
// built. Other errors are just recorded and the object is still returned, so callers must check
// ctx.errors as well as the result.
GameObject* BuildNode(LoadContext& ctx, const SourceNode& src, const json& j, Transform* parent, bool prototype) {
    if (!j.is_object()) {
        ctx.Error("expected an object description, found " + JsonTypeName(j));
        return nullptr;
    }
    for (auto& [key, v] : j.items())
        if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) == std::end(kObjectKeys)) {
            LoadContext::Scope s(ctx, key);
            ctx.Error("unknown key \"" + key +
                      "\" (expected name, tag, layer, active, position, rotation, scale, "
                      "components, children, template, overrides)");
        }
    GameObject* go = nullptr;
    // With no root set, this object becomes the root for everything built below it, until the old
    // value is restored at the end.
    bool isRoot = ctx.root == nullptr;
    if (auto t = j.find("template"); t != j.end()) {
        LoadContext::Scope s(ctx, "template");
        if (!t->is_string()) {
            ctx.Error("expected a template name");
            return nullptr;
        }
        std::string err;
        // The prototype is used only for its source: the instance is built afresh from the
        // template's JSON, not copied from the live prototype.
        GameObject* proto = ctx.world->TemplatePrototype(t->get<std::string>(), err);
        if (!proto || !proto->source()) {
            ctx.Error("template \"" + t->get<std::string>() + "\" could not be loaded: " + err);
            return nullptr;
        }
        // Build the template's own tree with its own file and root for messages and "~/" paths.
        const SourceNode& ts = *proto->source();
        LoadContext tctx;
        tctx.world = ctx.world;
        tctx.file = ts.file;
        // Builds directly under the final parent. If the template is itself an instance of another
        // template, the same branch runs again inside this call.
        go = BuildNode(tctx, ts, *ts.node, parent, prototype);
        // The inner context is about to go away. Errors left in it would let a broken template
        // pass, and deferred work left in it would never run.
        for (auto& e : tctx.errors) ctx.errors.push_back(e);
        for (auto& d : tctx.deferred) ctx.deferred.push_back(std::move(d));
        if (!go) return nullptr;
    } else {
        // The name "GameObject" stays unless the JSON gives another.
        go = SceneBuild::Create(*ctx.world, "GameObject", parent, prototype);
    }
    // Records where this object came from. For an instance this replaces the source set while its
    // template was built, so rebuilding from it includes the instance's own placement and
    // overrides. The node is a raw pointer into the document, which the shared doc keeps alive.
    auto shared = std::make_shared<SourceNode>(SourceNode{src.doc, &j, ctx.file, ctx.Pointer()});
    go->SetSource(shared);
    GameObject* prevRoot = ctx.root;
    if (isRoot) ctx.root = go;
    GameObject* prevSelf = ctx.self;
    ctx.self = go;
    try {
        // The template's own values are already in place, so the instance's win: a template named
        // "Guard" placed with the name "Guard1" ends up as "Guard1".
        ApplyPlacement(ctx, go, j);
        if (auto it = j.find("components"); it != j.end()) {
            LoadContext::Scope s(ctx, "components");
            AddComponents(ctx, go, *it);
        }
        if (auto it = j.find("children"); it != j.end()) {
            LoadContext::Scope s(ctx, "children");
            BuildChildren(ctx, src, go, *it, prototype);
        }
        if (auto it = j.find("overrides"); it != j.end()) {
            LoadContext::Scope s(ctx, "overrides");
            if (!j.contains("template")) ctx.Error("\"overrides\" only applies to a template instance");
            else ApplyOverrides(ctx, go, *it);
        }
    } catch (const json::exception& e) {
        // The object stays (the load fails on this error) so that it is destroyed with the rest.
        ctx.Error("expected an object description (" + JsonLibraryMessage(e) + ")");
    }
    // Reached after a caught JSON error too, so the caller's self and root are restored and the
    // next sibling does not inherit this object's.
    ctx.self = prevSelf;
    ctx.root = prevRoot;
    return go;
}

// Runs the deferred work in the order it was added, once BuildNode has put root and self back, so
// a function cannot take its object from those two.
void RunDeferred(LoadContext& ctx) {
    // Resolving may load templates, which add their own deferred work.
    for (size_t i = 0; i < ctx.deferred.size(); ++i) {
        // Moved out before the call because new entries may reallocate the vector while the
        // function runs. The loop reads the size afresh: with three entries, of which one adds
        // another, four run.
        auto fn = std::move(ctx.deferred[i]);
        fn(ctx);
    }
    ctx.deferred.clear();
}

// Splits a pointer into its parts: "/objects/2" gives "objects" and "2", and an empty pointer
// gives an empty list.
std::vector<std::string> SplitPointer(const std::string& p) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < p.size()) {
        if (p[i] == '/') {
            ++i;
            continue;
        }
        size_t j = p.find('/', i);
        out.push_back(p.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j;
    }
    return out;
}

}  // namespace

GameObject* BuildObject(World& world, const SourceNode& source, Transform* parent, bool prototype,
                        std::vector<std::string>& errors) {
    SceneBuild::Scope building(world);
    LoadContext ctx;
    ctx.world = &world;
    ctx.file = source.file;
    // Starts from the place of the source in its file, so that errors give the full pointer and
    // not one relative to this node.
    ctx.pointer = SplitPointer(source.pointer);
    GameObject* go = BuildNode(ctx, source, *source.node, parent, prototype);
    RunDeferred(ctx);
    // Checked after the deferred work, which can add errors of its own. A partly built tree is
    // destroyed without being finished.
    if (!ctx.errors.empty() || !go) {
        for (auto& e : ctx.errors) errors.push_back(e);
        if (go) world.DestroyImmediate(go);
        return nullptr;
    }
    SceneBuild::Finish(world, go);
    return go;
}

std::vector<GameObject*> BuildScene(World& world, std::shared_ptr<const nlohmann::json> doc, const std::string& file,
                                    std::vector<std::string>& errors) {
    SceneBuild::Scope building(world);
    LoadContext ctx;
    ctx.world = &world;
    ctx.file = file;
    std::vector<GameObject*> roots;
    const json& d = *doc;
    if (!d.is_object()) {
        ctx.Error("expected a scene object {\"objects\": [...]}, found " + JsonTypeName(d));
        for (auto& e : ctx.errors) errors.push_back(e);
        return {};
    }
    for (auto& [key, v] : d.items())
        if (key != "objects" && key != "comment") {
            LoadContext::Scope s(ctx, key);
            ctx.Error("unknown key \"" + key + "\" (expected \"objects\")");
        }
    auto objs = d.find("objects");
    if (objs == d.end() || !objs->is_array()) {
        ctx.Error("expected \"objects\": an array of scene objects");
    } else {
        // Each root built below shares this document, so the nodes their sources point to outlive
        // this call.
        SourceNode src{doc, &d, file, ""};
        LoadContext::Scope s(ctx, "objects");
        for (size_t i = 0; i < objs->size(); ++i) {
            LoadContext::Scope si(ctx, std::to_string(i));
            // Each scene object is its own root.
            ctx.root = nullptr;
            if (GameObject* go = BuildNode(ctx, src, (*objs)[i], nullptr, false)) roots.push_back(go);
        }
        ctx.root = nullptr;
    }
    // Waits until all roots are built, so that deferred work can find objects that come later in
    // the file.
    RunDeferred(ctx);
    if (!ctx.errors.empty()) {
        for (auto& e : ctx.errors) errors.push_back(e);
        for (GameObject* go : roots) world.DestroyImmediate(go);
        return {};
    }
    // A separate pass, so no root is finished until the whole scene has built without errors.
    for (GameObject* go : roots) SceneBuild::Finish(world, go);
    return roots;
}

}  // namespace engine
