/*
 * Turns JSON text into an animator controller definition and checks it, collecting messages that
 * give the source, the JSON pointer, what was expected and what was found. The work runs in gated
 * steps: text to JSON, JSON to the plain definition through Reader, then range and cross-reference
 * checks in ValidateAnimatorController; a step runs only when the earlier ones left no errors.
 * Reader and ParseAnimatorController share one AnimatorControllerLoad, and its error list decides
 * the outcome: a single error replaces the whole controller with an empty one, while warnings are
 * only logged. The validator needs nothing but the plain definition, so it also serves controllers
 * that were not read from JSON.
 */
#include "platform/animation/animator_controller.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/json/json_number.h"
#include "platform/json/json_text.h"

namespace engine {

using nlohmann::json;

// Gives the same words that ReadParameter accepts for "type", so the two lists have to change
// together.
const char* ToString(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    // Reached only by a value outside the enum, for instance one made by a cast.
    return "?";
}

namespace {

// For messages only: quotes or backslashes inside the text are not escaped.
std::string Quoted(std::string_view s) {
    std::string out = "\"";
    out += s;
    out += '"';
    return out;
}

// Short rendering of what the content held, for messages.
std::string Describe(const json* value) {
    if (!value) return "nothing";
    std::string text = value->dump();
    // Keeps 45 bytes and adds three dots, so a shortened text is exactly 48 bytes long, the same
    // as the longest text that is left whole.
    if (text.size() > 48) text = text.substr(0, 45) + "...";
    return text;
}

// Builds the one message shape used for errors here, for example: hero.json: /states/2/speed:
// expected a speed factor >= 0, got -1.
std::string Message(std::string_view source, std::string_view pointer, std::string_view expected,
                    std::string_view got) {
    std::string m;
    m += source;
    m += ": ";
    // The root's pointer is the empty string, which would leave a gap in the message, so it is
    // shown as a slash.
    m += pointer.empty() ? std::string_view("/") : pointer;
    m += ": expected ";
    m += expected;
    m += ", got ";
    m += got;
    return m;
}

// Reads the JSON into the plain definition, one field at a time, so that every fault can name the
// exact place in the file.
class Reader {
public:
    // Keeps a view and a reference, not copies: the source name and the load result must both
    // outlive the reader.
    Reader(std::string_view source, AnimatorControllerLoad& out) : source_(source), out_(out) {}

    // Records the fault and returns, so reading goes on and one pass can report several faults. A
    // null `got` means the field is absent and is printed as "nothing".
    void Fail(const std::string& pointer, std::string_view expected, const json* got) {
        out_.errors.push_back(Message(source_, pointer, expected, Describe(got)));
    }

    // Warns about keys the reader does not know: usually a typo that would otherwise be silent.
    void CheckKeys(const json& obj, const std::string& pointer, std::initializer_list<const char*> known) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool found = false;
            for (const char* k : known) found = found || it.key() == k;
            if (!found) {
                out_.warnings.push_back(std::string(source_) + ": " + pointer + "/" + JsonPointerSegment(it.key()) +
                                        ": unknown key, ignored");
            }
        }
    }

    // Returns null only when the key is absent. A key holding JSON null yields a pointer to that
    // null value, so it does not count as left out and fails the type check of whichever reader
    // asked for it. The pointer refers into `obj`.
    const json* Field(const json& obj, const char* key) {
        auto it = obj.find(key);
        return it == obj.end() ? nullptr : &*it;
    }

    // The result says whether the field is acceptable, not whether it was present: an absent
    // optional field returns true and leaves `out` at its default. An empty string is a fault even
    // for an optional field, so leaving the key out is the only way to say "none".
    bool ReadString(const json& obj, const char* key, const std::string& pointer, std::string& out, bool required,
                    std::string_view expected = "a non-empty string") {
        const json* v = Field(obj, key);
        std::string p = pointer + "/" + key;
        if (!v) {
            if (required) Fail(p, expected, nullptr);
            return !required;
        }
        if (!v->is_string() || v->get_ref<const std::string&>().empty()) {
            Fail(p, expected, v);
            return false;
        }
        out = v->get<std::string>();
        return true;
    }

    bool ReadNumber(const json& obj, const char* key, const std::string& pointer, float& out, bool required,
                    std::string_view expected = "a number") {
        const json* v = Field(obj, key);
        std::string p = pointer + "/" + key;
        if (!v) {
            if (required) Fail(p, expected, nullptr);
            return !required;
        }
        // Converted into a local first, so `out` keeps its default when JsonToFloat rejects the
        // value.
        float f = 0;
        if (!JsonToFloat(*v, f)) {
            Fail(p, expected, v);
            return false;
        }
        out = f;
        return true;
    }

    // Absence is always fine here, and `out` then keeps the value it came with. A caller that
    // needs the key has to test for it with Field first.
    bool ReadInt(const json& obj, const char* key, const std::string& pointer, int& out) {
        const json* v = Field(obj, key);
        if (!v) return true;
        if (!JsonToInt32(*v, out)) {
            Fail(pointer + "/" + key, "a 32-bit integer", v);
            return false;
        }
        return true;
    }

    bool ReadBool(const json& obj, const char* key, const std::string& pointer, bool& out) {
        const json* v = Field(obj, key);
        if (!v) return true;
        if (!v->is_boolean()) {
            Fail(pointer + "/" + key, "true or false", v);
            return false;
        }
        out = v->get<bool>();
        return true;
    }

    // Runs `each` on every element of an optional array field.
    template <typename F>
    void ReadArray(const json& obj, const char* key, const std::string& pointer, F each) {
        // An absent array means the same as an empty one. Where the array is mandatory, as with a
        // blend's motions, the caller has to check for the key itself.
        const json* v = Field(obj, key);
        if (!v) return;
        std::string p = pointer + "/" + key;
        if (!v->is_array()) {
            Fail(p, "an array", v);
            return;
        }
        for (size_t i = 0; i < v->size(); ++i) {
            std::string ip = p + "/" + std::to_string(i);
            const json& item = (*v)[i];
            if (!item.is_object()) {
                Fail(ip, "an object", &item);
                // Skipping the item leaves the definition's vector one shorter than the file's
                // array. The validator's pointers, built from vector indexes, still match the
                // file, because validation does not run once an error has been recorded.
                continue;
            }
            // Catching per element confines a library exception to that element; the following
            // ones are still read and reported.
            try {
                each(item, ip);
            } catch (const json::exception& e) {
                // Every field is checked before it is read; this is the last line of defence.
                Fail(ip, "a readable object (" + JsonLibraryMessage(e) + ")", &item);
            }
        }
    }

    // Reads the event's time in one of two units and at most one parameter. Only the JSON types
    // are settled here; whether the time lies in range is left to ValidateEvents, since a limit in
    // seconds depends on a clip length that may stand elsewhere in the file.
    void ReadEvent(const json& j, const std::string& p, AnimationEventDef& e) {
        CheckKeys(j, p, {"time", "seconds", "operation", "string", "float", "int"});
        const json* time = Field(j, "time");
        const json* seconds = Field(j, "seconds");
        if (time && seconds) {
            // With both keys given neither is read, as there is no rule for which one would win.
            Fail(p + "/seconds", "either \"time\" or \"seconds\", not both", seconds);
        } else if (seconds) {
            e.timeInSeconds = true;
            ReadNumber(j, "seconds", p, e.time, true, "a time in seconds");
        } else if (time) {
            ReadNumber(j, "time", p, e.time, true, "a normalized time from 0 to 1");
        } else {
            Fail(p + "/time", "a normalized time from 0 to 1 (or \"seconds\")", nullptr);
        }
        ReadString(j, "operation", p, e.operation, true, "the name of an operation");
        // Each parameter key found sets parameterKind, so with several keys the last one tested
        // would win. The count turns that case into an error instead.
        int kinds = 0;
        if (Field(j, "string")) {
            ++kinds;
            e.parameterKind = AnimationEventParameter::String;
            const json* v = Field(j, "string");
            // Read directly and not through ReadString, because an empty string is a legitimate
            // argument for an operation.
            if (!v->is_string()) Fail(p + "/string", "a string", v);
            else e.stringParameter = v->get<std::string>();
        }
        if (Field(j, "float")) {
            ++kinds;
            e.parameterKind = AnimationEventParameter::Float;
            ReadNumber(j, "float", p, e.floatParameter, true);
        }
        if (Field(j, "int")) {
            ++kinds;
            e.parameterKind = AnimationEventParameter::Int;
            ReadInt(j, "int", p, e.intParameter);
        }
        if (kinds > 1) Fail(p, "at most one of \"string\", \"float\", \"int\"", &j);
    }

    void ReadParameter(const json& j, const std::string& p, AnimatorParameter& par) {
        CheckKeys(j, p, {"name", "type", "default"});
        ReadString(j, "name", p, par.name, true);
        std::string type;
        const char* typeExpected = "\"float\", \"bool\", \"int\" or \"trigger\"";
        // The type must be known before "default" can be read, since it selects both the JSON type
        // expected and the field filled. An unusable type therefore ends the parameter here, and
        // its default is not looked at.
        if (!ReadString(j, "type", p, type, true, typeExpected)) return;
        if (type == "float") par.type = AnimatorParameterType::Float;
        else if (type == "bool") par.type = AnimatorParameterType::Bool;
        else if (type == "int") par.type = AnimatorParameterType::Int;
        else if (type == "trigger") par.type = AnimatorParameterType::Trigger;
        else {
            Fail(p + "/type", typeExpected, Field(j, "type"));
            return;
        }
        const json* d = Field(j, "default");
        if (!d) return;
        switch (par.type) {
            case AnimatorParameterType::Float: ReadNumber(j, "default", p, par.defaultFloat, true); break;
            case AnimatorParameterType::Int: ReadInt(j, "default", p, par.defaultInt); break;
            case AnimatorParameterType::Bool: ReadBool(j, "default", p, par.defaultBool); break;
            case AnimatorParameterType::Trigger:
                // Even "default": false is refused for a trigger; the key must be left out.
                Fail(p + "/default", "no default (a trigger always starts unset)", d);
                break;
        }
    }

    void ReadClip(const json& j, const std::string& p, AnimationClipDef& c) {
        CheckKeys(j, p, {"name", "length", "events"});
        ReadString(j, "name", p, c.name, true);
        ReadNumber(j, "length", p, c.length, true, "a clip length in seconds");
        ReadArray(j, "events", p, [&](const json& ej, const std::string& ep) {
            // The entry is added first and filled in place. The reference from back() stays valid
            // because ReadEvent adds nothing to this vector.
            c.events.emplace_back();
            ReadEvent(ej, ep, c.events.back());
        });
    }

    void ReadState(const json& j, const std::string& p, AnimatorStateDef& s) {
        CheckKeys(j, p, {"name", "clip", "length", "loop", "speed", "blend", "events"});
        ReadString(j, "name", p, s.name, true);
        ReadString(j, "clip", p, s.clip, false, "the name of a clip");
        // Optional because ResolveLength can take the length from the clips table when the state
        // gives none of its own.
        ReadNumber(j, "length", p, s.length, false, "a clip length in seconds");
        ReadBool(j, "loop", p, s.loop);
        ReadNumber(j, "speed", p, s.speed, false, "a speed factor >= 0");
        if (const json* b = Field(j, "blend")) {
            std::string bp = p + "/blend";
            if (!b->is_object()) {
                Fail(bp, "an object with \"parameter\" and \"motions\"", b);
            } else {
                CheckKeys(*b, bp, {"parameter", "motions"});
                ReadString(*b, "parameter", bp, s.blendParameter, true, "the name of a float parameter");
                // ReadArray accepts a missing array in silence, so the missing key is reported
                // here. An empty array passes this test and is caught by the validator's "at least
                // one motion".
                if (!Field(*b, "motions")) Fail(bp + "/motions", "an array of motions", nullptr);
                ReadArray(*b, "motions", bp, [&](const json& mj, const std::string& mp) {
                    CheckKeys(mj, mp, {"clip", "length", "threshold"});
                    BlendMotion m;
                    ReadString(mj, "clip", mp, m.clip, true, "the name of a clip");
                    ReadNumber(mj, "length", mp, m.length, false, "a clip length in seconds");
                    ReadNumber(mj, "threshold", mp, m.threshold, true);
                    s.motions.push_back(std::move(m));
                });
            }
        }
        ReadArray(j, "events", p, [&](const json& ej, const std::string& ep) {
            s.events.emplace_back();
            ReadEvent(ej, ep, s.events.back());
        });
    }

    void ReadCondition(const json& j, const std::string& p, AnimatorCondition& c) {
        CheckKeys(j, p, {"parameter", "mode", "threshold"});
        ReadString(j, "parameter", p, c.parameter, true, "the name of a parameter");
        std::string mode;
        const char* modeExpected =
            "\"true\", \"false\", \"trigger\", \"greater\", \"less\", \"equals\" or \"notEqual\"";
        if (ReadString(j, "mode", p, mode, true, modeExpected)) {
            if (mode == "true") c.mode = AnimatorConditionMode::True;
            else if (mode == "false") c.mode = AnimatorConditionMode::False;
            else if (mode == "trigger") c.mode = AnimatorConditionMode::Trigger;
            else if (mode == "greater") c.mode = AnimatorConditionMode::Greater;
            else if (mode == "less") c.mode = AnimatorConditionMode::Less;
            else if (mode == "equals") c.mode = AnimatorConditionMode::Equals;
            else if (mode == "notEqual") c.mode = AnimatorConditionMode::NotEqual;
            else Fail(p + "/mode", modeExpected, Field(j, "mode"));
        }
        // The four comparing modes are meaningless without a number, so the threshold is mandatory
        // for them. For "true", "false" and "trigger" it may be left out, but if it is given it
        // must still be a number.
        bool needsThreshold = c.mode == AnimatorConditionMode::Greater || c.mode == AnimatorConditionMode::Less ||
                              c.mode == AnimatorConditionMode::Equals || c.mode == AnimatorConditionMode::NotEqual;
        ReadNumber(j, "threshold", p, c.threshold, needsThreshold, "a number to compare with");
    }

    void ReadTransition(const json& j, const std::string& p, AnimatorTransitionDef& t) {
        CheckKeys(j, p, {"from", "to", "conditions", "exitTime", "hasExitTime", "duration", "canTransitionToSelf"});
        ReadString(j, "from", p, t.from, true, "the name of a state or \"any\"");
        ReadString(j, "to", p, t.to, true, "the name of a state");
        ReadArray(j, "conditions", p, [&](const json& cj, const std::string& cp) {
            t.conditions.emplace_back();
            ReadCondition(cj, cp, t.conditions.back());
        });
        // Giving an exit time is what asks for one; "hasExitTime": false can switch it off again.
        if (Field(j, "exitTime")) {
            t.hasExitTime = true;
            ReadNumber(j, "exitTime", p, t.exitTime, true, "a normalized exit time >= 0");
        }
        // Has to follow the exitTime block, so that an explicit value has the last word. With
        // "exitTime": 0.9 and "hasExitTime": false the flag ends up false although 0.9 is stored;
        // without the key the flag keeps what the block above set.
        ReadBool(j, "hasExitTime", p, t.hasExitTime);
        ReadNumber(j, "duration", p, t.duration, false, "a duration in seconds >= 0");
        ReadBool(j, "canTransitionToSelf", p, t.canTransitionToSelf);
    }

    // The order of the sections does not matter, because references between them are resolved only
    // by the validator; a state may name a clip whose own entry failed to read without a second
    // message about it.
    void ReadController(const json& root) {
        AnimatorController& c = out_.controller;
        if (!root.is_object()) {
            Fail("", "an object with \"parameters\", \"states\" and \"transitions\"", &root);
            return;
        }
        CheckKeys(root, "", {"name", "defaultState", "parameters", "clips", "states", "transitions"});
        ReadString(root, "name", "", c.name, false);
        ReadString(root, "defaultState", "", c.defaultState, false, "the name of a state");
        ReadArray(root, "parameters", "", [&](const json& j, const std::string& p) {
            c.parameters.emplace_back();
            ReadParameter(j, p, c.parameters.back());
        });
        ReadArray(root, "clips", "", [&](const json& j, const std::string& p) {
            c.clips.emplace_back();
            ReadClip(j, p, c.clips.back());
        });
        ReadArray(root, "states", "", [&](const json& j, const std::string& p) {
            c.states.emplace_back();
            ReadState(j, p, c.states.back());
        });
        ReadArray(root, "transitions", "", [&](const json& j, const std::string& p) {
            c.transitions.emplace_back();
            ReadTransition(j, p, c.transitions.back());
        });
    }

private:
    std::string_view source_;
    AnimatorControllerLoad& out_;
};

// Linear search that returns the first match, or null. The pointer refers into the controller's
// vector and is good only until that vector changes.
const AnimatorParameter* FindParameter(const AnimatorController& c, std::string_view name) {
    for (const AnimatorParameter& p : c.parameters)
        if (p.name == name) return &p;
    return nullptr;
}

const AnimationClipDef* FindClip(const AnimatorController& c, std::string_view name) {
    for (const AnimationClipDef& clip : c.clips)
        if (clip.name == name) return &clip;
    return nullptr;
}

bool HasState(const AnimatorController& c, std::string_view name) {
    for (const AnimatorStateDef& s : c.states)
        if (s.name == name) return true;
    return false;
}

// Decides which comparisons make sense for a parameter type. Floats get no equality modes, since a
// computed float rarely hits a value exactly, and a trigger accepts True as another way to ask
// whether it is set.
bool ModeFits(AnimatorConditionMode mode, AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Bool:
            return mode == AnimatorConditionMode::True || mode == AnimatorConditionMode::False;
        case AnimatorParameterType::Trigger:
            return mode == AnimatorConditionMode::Trigger || mode == AnimatorConditionMode::True;
        case AnimatorParameterType::Float:
            return mode == AnimatorConditionMode::Greater || mode == AnimatorConditionMode::Less;
        case AnimatorParameterType::Int:
            return mode == AnimatorConditionMode::Greater || mode == AnimatorConditionMode::Less ||
                   mode == AnimatorConditionMode::Equals || mode == AnimatorConditionMode::NotEqual;
    }
    return false;
}

// Supplies the "expected" part of the message when ModeFits refuses a mode, so a change to the
// accepted modes belongs in both functions.
const char* ModesFor(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Bool: return "mode \"true\" or \"false\" for a bool parameter";
        case AnimatorParameterType::Trigger: return "mode \"trigger\" for a trigger parameter";
        case AnimatorParameterType::Float: return "mode \"greater\" or \"less\" for a float parameter";
        case AnimatorParameterType::Int:
            return "mode \"equals\", \"notEqual\", \"greater\" or \"less\" for an int parameter";
    }
    return "";
}

// Checks seconds against `length` and normalized times against 1, both ends included. With a
// length of 2, an event at 1.5 seconds passes and one at 2.5 is refused; a normalized 1.5 is
// refused whatever the length. `pointer` is the path of the events array, to which the index is
// added.
void ValidateEvents(const std::vector<AnimationEventDef>& events, float length, const std::string& pointer,
                    std::string_view source, std::vector<std::string>& errors) {
    for (size_t i = 0; i < events.size(); ++i) {
        const AnimationEventDef& e = events[i];
        std::string p = pointer + "/" + std::to_string(i);
        if (e.operation.empty())
            errors.push_back(Message(source, p + "/operation", "the name of an operation", "\"\""));
        if (e.timeInSeconds) {
            // Written as a negated range so that NaN fails too: every comparison with NaN is
            // false, which makes the negation true.
            if (!(e.time >= 0 && e.time <= length)) {
                std::ostringstream exp;
                exp << "a time in seconds from 0 to the clip length " << length;
                std::ostringstream got;
                got << e.time;
                errors.push_back(Message(source, p + "/seconds", exp.str(), got.str()));
            }
        } else if (!(e.time >= 0 && e.time <= 1)) {
            std::ostringstream got;
            got << e.time;
            errors.push_back(Message(source, p + "/time", "a normalized time from 0 to 1", got.str()));
        }
    }
}

// Length in seconds of a clip named by a state or a motion: its own, else the clips table's.
float ResolveLength(const AnimatorController& c, std::string_view clip, float own) {
    // The caller's own length wins when it is positive. Zero, negative and NaN values fall through
    // to the table: own 0 with a table entry of 1.2 gives 1.2. A result of 0 means that neither
    // source had a length, and callers treat it as a fault.
    if (own > 0) return own;
    if (const AnimationClipDef* def = FindClip(c, clip)) return def->length;
    return 0;
}

}  // namespace

// Gathers every fault it finds instead of stopping at the first; an empty result means the
// controller is valid. It repeats some of the reader's checks, such as empty names, because a
// definition built in code has not been through the reader. `source` is used only in messages.
std::vector<std::string> ValidateAnimatorController(const AnimatorController& c, std::string_view source) {
    std::vector<std::string> errors;
    auto fail = [&](const std::string& pointer, std::string_view expected, std::string_view got) {
        errors.push_back(Message(source, pointer, expected, got));
    };
    auto number = [](float v) {
        std::ostringstream s;
        s << v;
        return s.str();
    };

    // One set serves parameters, clips and states in turn and is cleared in between, so names must
    // be unique within a group but may repeat across groups: a parameter and a state can both be
    // called "run".
    std::set<std::string, std::less<>> names;
    for (size_t i = 0; i < c.parameters.size(); ++i) {
        std::string p = "/parameters/" + std::to_string(i) + "/name";
        const std::string& n = c.parameters[i].name;
        // Empty names are reported as empty and never enter the set, so two of them are not also
        // reported as duplicates.
        if (n.empty()) fail(p, "a non-empty string", "\"\"");
        else if (!names.insert(n).second) fail(p, "a parameter name not used before", Quoted(n));
    }

    names.clear();
    for (size_t i = 0; i < c.clips.size(); ++i) {
        const AnimationClipDef& clip = c.clips[i];
        std::string p = "/clips/" + std::to_string(i);
        if (clip.name.empty()) fail(p + "/name", "a non-empty string", "\"\"");
        else if (!names.insert(clip.name).second) fail(p + "/name", "a clip name not used before", Quoted(clip.name));
        // The negated comparison catches zero, negative and NaN lengths, and isfinite adds
        // infinity. Events are checked only under a good length, because a bad one would give
        // their seconds a meaningless limit.
        if (!(clip.length > 0) || !std::isfinite(clip.length)) {
            fail(p + "/length", "a clip length in seconds > 0", number(clip.length));
        } else {
            ValidateEvents(clip.events, clip.length, p + "/events", source, errors);
        }
    }

    names.clear();
    for (size_t i = 0; i < c.states.size(); ++i) {
        const AnimatorStateDef& s = c.states[i];
        std::string p = "/states/" + std::to_string(i);
        if (s.name.empty()) fail(p + "/name", "a non-empty string", "\"\"");
        else if (s.name == kAnyState) fail(p + "/name", "a state name other than the reserved \"any\"", Quoted(s.name));
        else if (!names.insert(s.name).second) fail(p + "/name", "a state name not used before", Quoted(s.name));
        // Zero is allowed.
        if (!(s.speed >= 0) || !std::isfinite(s.speed)) fail(p + "/speed", "a speed factor >= 0", number(s.speed));

        // Ends up as the length in seconds that limits the state's own events; 0 means not known.
        float length = 0;
        if (s.blendParameter.empty()) {
            // Motions without a parameter have nothing to choose their weights by. The state is
            // then still checked as a plain one, so a missing clip is reported as well.
            if (!s.motions.empty()) fail(p + "/blend/parameter", "the name of a float parameter", "nothing");
            if (s.clip.empty()) {
                fail(p + "/clip", "the name of a clip", "nothing");
                continue;
            }
            length = ResolveLength(c, s.clip, s.length);
            if (!(length > 0) || !std::isfinite(length)) {
                fail(p + "/length", "a clip length in seconds > 0 (the clip " + Quoted(s.clip) + " is not in /clips)",
                     number(s.length));
                // Skips the event checks for this state, as they would only repeat the length
                // fault in other words.
                continue;
            }
        } else {
            // A blend parameter makes this a blend state: from here on its motions are checked and
            // its own clip name is not looked at.
            const AnimatorParameter* par = FindParameter(c, s.blendParameter);
            if (!par || par->type != AnimatorParameterType::Float)
                fail(p + "/blend/parameter", "the name of a float parameter", Quoted(s.blendParameter));
            if (s.motions.empty()) fail(p + "/blend/motions", "at least one motion", "none");
            if (s.motions.size() > kMaxBlendMotions)
                fail(p + "/blend/motions", "at most " + std::to_string(kMaxBlendMotions) + " motions",
                     std::to_string(s.motions.size()));
            for (size_t m = 0; m < s.motions.size(); ++m) {
                const BlendMotion& mo = s.motions[m];
                std::string mp = p + "/blend/motions/" + std::to_string(m);
                if (mo.clip.empty()) fail(mp + "/clip", "the name of a clip", "\"\"");
                // Each motion needs a usable length of its own or from the clips table, even when
                // the state gives a length for the whole blend.
                float ml = ResolveLength(c, mo.clip, mo.length);
                if (!(ml > 0) || !std::isfinite(ml))
                    fail(mp + "/length",
                         "a clip length in seconds > 0 (the clip " + Quoted(mo.clip) + " is not in /clips)",
                         number(mo.length));
                if (!std::isfinite(mo.threshold)) fail(mp + "/threshold", "a number", number(mo.threshold));
                // The first motion in file order lends the state its length unless the state has
                // one. With motions of 1.0 and 0.6 seconds the limit for events is 1.0; with a
                // state length of 0.8 it is 0.8.
                if (m == 0) length = ml;
            }
            if (s.length > 0) length = s.length;
            // Getting here without a length means there are no motions or the first one's length
            // is bad, and both have been reported above.
            if (!(length > 0)) continue;
        }
        ValidateEvents(s.events, length, p + "/events", source, errors);
    }

    // An empty default state is accepted; only a name that matches no state is a fault.
    if (!c.defaultState.empty() && !HasState(c, c.defaultState))
        fail("/defaultState", "the name of a state", Quoted(c.defaultState));

    for (size_t i = 0; i < c.transitions.size(); ++i) {
        const AnimatorTransitionDef& t = c.transitions[i];
        std::string p = "/transitions/" + std::to_string(i);
        if (t.from != kAnyState && !HasState(c, t.from))
            fail(p + "/from", "the name of a state or \"any\"", Quoted(t.from));
        // "any" is not accepted as a target, since a transition has to end in one particular
        // state.
        if (!HasState(c, t.to)) fail(p + "/to", "the name of a state", Quoted(t.to));
        // An exit time alone is enough, because it already makes the transition wait.
        if (!t.hasExitTime && t.conditions.empty())
            fail(p + "/conditions", "at least one condition or an exit time (a bare transition would fire every frame)",
                 "none");
        // Looked at only while the flag is on, so a leftover value on a switched-off exit time
        // does no harm. There is no upper limit: normalized time counts completed loops, so 2.5
        // means halfway through the third pass.
        if (t.hasExitTime && (!(t.exitTime >= 0) || !std::isfinite(t.exitTime)))
            fail(p + "/exitTime", "a normalized exit time >= 0", number(t.exitTime));
        if (!(t.duration >= 0) || !std::isfinite(t.duration))
            fail(p + "/duration", "a duration in seconds >= 0", number(t.duration));
        for (size_t k = 0; k < t.conditions.size(); ++k) {
            const AnimatorCondition& cond = t.conditions[k];
            std::string cp = p + "/conditions/" + std::to_string(k);
            const AnimatorParameter* par = FindParameter(c, cond.parameter);
            if (!par) {
                fail(cp + "/parameter", "the name of a parameter", Quoted(cond.parameter));
                // Without the parameter there is no type to hold the mode against.
                continue;
            }
            if (!ModeFits(cond.mode, par->type)) fail(cp + "/mode", ModesFor(par->type), "another mode");
        }
    }
    return errors;
}

// Always returns a usable controller object; callers learn of a failure from `errors`, not from
// the controller. All messages are logged here, so a caller need not log them again.
AnimatorControllerLoad ParseAnimatorController(std::string_view jsonText, std::string_view sourceName) {
    AnimatorControllerLoad out;
    json root;
    JsonTextError fault;
    if (!ParseJsonText(jsonText, root, fault))
        out.errors.push_back(Message(sourceName, fault.pointer, "valid JSON", fault.message));
    if (out.errors.empty()) {
        Reader reader(sourceName, out);
        try {
            reader.ReadController(root);
        } catch (const json::exception& e) {
            // Catches library exceptions thrown outside the array elements, which have their own
            // handler in ReadArray.
            out.errors.push_back(Message(sourceName, "/", "a readable animator controller", JsonLibraryMessage(e)));
        }
    }
    // Assigning over the list loses nothing, because it is known to be empty at this point. The
    // guard also spares the reader of the log follow-up faults caused by fields that were never
    // read.
    if (out.errors.empty()) out.errors = ValidateAnimatorController(out.controller, sourceName);
    for (const std::string& w : out.warnings) log::Warning(w);
    if (!out.errors.empty()) {
        for (const std::string& e : out.errors) log::Error(e);
        log::Error(std::string(sourceName) + ": animator controller not loaded, using an empty one");
        // Saved before the reset below wipes it, so that the empty controller can still be
        // recognised by its name, or by the source name if none was read. Resetting everything
        // keeps a half-read definition from being played.
        std::string name = out.controller.name;
        out.controller = AnimatorController{};
        out.controller.name = name.empty() ? std::string(sourceName) : name;
    }
    return out;
}

// Reads the whole file into memory and hands it on, with the path as the source name in messages.
// A file that cannot be opened gives the same kind of result as a faulty one: one logged error and
// an empty controller, here named after the path.
AnimatorControllerLoad LoadAnimatorController(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        AnimatorControllerLoad out;
        out.errors.push_back(path + ": /: expected a readable animator controller file, got no file");
        log::Error(out.errors.back());
        out.controller.name = path;
        return out;
    }
    std::ostringstream text;
    // An empty file inserts nothing and sets the failbit of `text`, but str() still returns an
    // empty string, which goes to the parser like other content.
    text << file.rdbuf();
    return ParseAnimatorController(text.str(), path);
}

}  // namespace engine
