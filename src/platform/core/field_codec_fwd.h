// What headers need to declare a field type's codec or an enumeration's names without the JSON
// parser: the JSON type (forward declared), the state of one load, the codec's primary template
// and the enumeration name tables. The codecs themselves (and the parser) are in field_codec.h.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class GameObject;
class World;

using Json = nlohmann::json;

// State of one load (a scene file or a template instantiation): where we are, for messages,
// and the references still to resolve.
struct LoadContext {
    World* world = nullptr;
    std::string file;
    std::vector<std::string> pointer;  // JSON pointer segments of the value being read
    GameObject* self = nullptr;        // object whose component is being read ("./" paths)
    GameObject* root = nullptr;        // root of this instantiation ("~/" paths)
    std::vector<std::string> errors;
    std::vector<std::function<void(LoadContext&)>> deferred;

    std::string Pointer() const;
    // Records "file: /json/pointer: message" and returns false.
    bool Error(const std::string& message);
    struct Scope {
        LoadContext& c;
        Scope(LoadContext& ctx, std::string seg) : c(ctx) { c.pointer.push_back(std::move(seg)); }
        ~Scope() { c.pointer.pop_back(); }
    };
};

template <class T, class Enable = void>
struct FieldCodec;

// Enumerations: names and values declared once with DeclareEnum; content gives the name
// (or the number).
template <class E>
struct EnumNames {
    static std::vector<std::pair<std::string, int>>& Table() {
        static std::vector<std::pair<std::string, int>> t;
        return t;
    }
    static std::string& Name() {
        static std::string n;
        return n;
    }
};
template <class E>
void DeclareEnum(std::string name, std::vector<std::pair<std::string, int>> values) {
    EnumNames<E>::Name() = std::move(name);
    EnumNames<E>::Table() = std::move(values);
}
template <class E>
const char* EnumToString(E e) {
    for (auto& [n, v] : EnumNames<E>::Table())
        if (v == static_cast<int>(e)) return n.c_str();
    return "?";
}

}  // namespace engine
