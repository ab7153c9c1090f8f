// AnimatorPlayback controller definition: plain data describing a character's animation state machine
// (parameters, states with their clips, transitions with conditions, and timed events that name a
// game operation). Loaded from JSON content or built in code; one definition is shared by every
// AnimatorPlayback that plays it.
//
// Depends on engine_base (logging) and nlohmann_json (in the .cpp only).
//
// JSON layout (every field but the names is optional; units: seconds unless said otherwise):
//   { "name": "character", "defaultState": "Locomotion",
//     "parameters":  [ {"name": "Locomotion", "type": "float"|"bool"|"int"|"trigger", "default": 0} ],
//     "clips":       [ {"name": "Throw Left", "length": 1.2,
//                       "events": [ {"seconds": 0.45, "operation": "RuinPainting"} ]} ],
//     "states":      [ {"name": "Ruin Left", "clip": "Throw Left", "speed": 1, "loop": false,
//                       "blend": {"parameter": "Locomotion",
//                                 "motions": [ {"clip": "Idle", "threshold": 0} ]},
//                       "events": [ {"time": 0.5, "operation": "Step", "int": 1} ]} ],
//     "transitions": [ {"from": "Locomotion"|"any", "to": "Ruin Left",
//                       "conditions": [ {"parameter": "Ruin", "mode": "true"} ],
//                       "exitTime": 0.9, "duration": 0.1, "canTransitionToSelf": false} ] }
// Condition modes: "true", "false" (bool), "trigger" (trigger), "greater", "less" (float, int),
// "equals", "notEqual" (int). An event gives "time" (normalized 0..1) or "seconds", one operation
// name and at most one of "string", "float", "int" as its parameter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorParameterType { Float, Bool, Int, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;  // bool parameters only; triggers always start unset
};

enum class AnimatorConditionMode { True, False, Trigger, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::True;
    float threshold = 0;  // Greater/Less/Equals/NotEqual; compared as an int for int parameters
};

enum class AnimationEventParameter { None, String, Float, Int };

struct AnimationEventDef {
    float time = 0;              // normalized 0..1 of the state, or seconds when timeInSeconds
    bool timeInSeconds = false;  // seconds are measured against the state's clip length
    std::string operation;       // the game operation the event calls
    AnimationEventParameter parameterKind = AnimationEventParameter::None;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
};

// A clip known to the controller: its length and events that fire in every state that plays it
// as its own clip.
struct AnimationClipDef {
    std::string name;
    float length = 1;  // seconds, > 0
    std::vector<AnimationEventDef> events;
};

// One motion of a 1D blend: the clip and the blend parameter value at which it has full weight.
struct BlendMotion {
    std::string clip;
    float length = 0;  // seconds; 0 takes the length from the clips table
    float threshold = 0;
};

struct AnimatorStateDef {
    std::string name;
    std::string clip;            // empty for a blend state
    float length = 0;            // seconds; 0 takes the length from the clips table
    bool loop = false;           // a looping state wraps its time and fires its events on every pass
    float speed = 1;             // playback speed factor, >= 0
    std::string blendParameter;  // non-empty: a 1D blend of `motions` over this float parameter
    std::vector<BlendMotion> motions;
    std::vector<AnimationEventDef> events;
};

inline constexpr std::string_view kAnyState = "any";
inline constexpr size_t kMaxBlendMotions = 16;

struct AnimatorTransitionDef {
    std::string from;  // a state name, or "any" (checked first, from whatever state is playing)
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold; triggers used are consumed
    bool hasExitTime = false;
    float exitTime = 1;                // normalized time of `from` at which the transition may be taken
    float duration = 0;                // cross-fade, seconds; 0 switches at once
    bool canTransitionToSelf = false;  // "any" transitions only: may restart the playing state
};

struct AnimatorController {
    std::string name;
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimationClipDef> clips;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransitionDef> transitions;
};

struct AnimatorControllerLoad {
    AnimatorController controller;      // empty when there were errors
    std::vector<std::string> errors;    // "<file>: <json pointer>: expected ..., got ..."
    std::vector<std::string> warnings;  // unknown keys and other things that were skipped
    bool Ok() const { return errors.empty(); }
};

// Parses controller JSON; `sourceName` names the file in messages. On any error the controller is
// empty (no parameters, no states), every error is logged and returned. Never throws.
AnimatorControllerLoad ParseAnimatorController(std::string_view jsonText, std::string_view sourceName);
// Reads and parses a controller file; a missing or unreadable file is an error like any other.
AnimatorControllerLoad LoadAnimatorController(const std::string& path);
// Checks names, references and ranges of a controller built in code or parsed; returns one message
// per fault, each naming `sourceName` and the JSON pointer of the faulty field.
std::vector<std::string> ValidateAnimatorController(const AnimatorController& controller, std::string_view sourceName);

const char* ToString(AnimatorParameterType type);

}  // namespace engine
