// Loading animator controllers from JSON: a good file loads, every kind of bad file fails with a
// message that names the file, the place in it and what was expected, and leaves an empty
// controller behind.
#include <gtest/gtest.h>

#include "platform/animation/animator.h"
#include "platform/animation/animator_controller.h"
#include "platform/base/log.h"

using namespace engine;

namespace {

// Set-up for the plain tests and, through BadController, for the table of bad files. Quiet logging
// does not hide messages from LogCapture, which the tests use to count errors and warnings.
class ControllerLoad : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        log::ResetOnce();
    }
};

// Covers the main variants in one file. There is a parameter of each type, and the trigger has no
// default because giving one is an error. "Start" comes first although "Idle" is the default
// state, so picking the first state would be noticed. The "Throw" state has no length of its own
// and may leave it out because its clip is listed under "clips". One event is placed by "time", a
// fraction from 0 to 1, the other by "seconds". One transition depends on a condition, the other
// on an exit time.
const char* kGood = R"({
  "name": "test",
  "defaultState": "Idle",
  "parameters": [
    {"name": "Speed", "type": "float", "default": 0.25},
    {"name": "Go", "type": "trigger"},
    {"name": "Flag", "type": "bool", "default": true},
    {"name": "Pose", "type": "int", "default": 3}
  ],
  "clips": [ {"name": "Throw", "length": 2.0, "events": [ {"seconds": 0.5, "operation": "Hit", "int": 7} ]} ],
  "states": [
    {"name": "Start", "clip": "Idle", "length": 1},
    {"name": "Idle", "clip": "Idle", "length": 1, "loop": true,
     "events": [ {"time": 0.25, "operation": "Step", "string": "left"} ]},
    {"name": "Throw", "clip": "Throw", "speed": 2}
  ],
  "transitions": [
    {"from": "Idle", "to": "Throw", "conditions": [ {"parameter": "Go", "mode": "trigger"} ]},
    {"from": "Throw", "to": "Idle", "exitTime": 1.0, "duration": 0.1}
  ]
})";

TEST_F(ControllerLoad, GoodFileLoadsEveryField) {
    LogCapture capture;
    AnimatorControllerLoad load = ParseAnimatorController(kGood, "good.json");
    // The message after the assertion is evaluated only when it fails, so front() is not called on
    // the empty error list of a good load.
    ASSERT_TRUE(load.Ok()) << load.errors.front();
    EXPECT_TRUE(load.warnings.empty());
    EXPECT_EQ(capture.Count(LogLevel::Error), 0);
    const AnimatorController& c = load.controller;
    EXPECT_EQ(c.name, "test");
    ASSERT_EQ(c.parameters.size(), 4u);
    EXPECT_EQ(c.parameters[0].type, AnimatorParameterType::Float);
    EXPECT_FLOAT_EQ(c.parameters[0].defaultFloat, 0.25f);
    EXPECT_EQ(c.parameters[1].type, AnimatorParameterType::Trigger);
    EXPECT_TRUE(c.parameters[2].defaultBool);
    EXPECT_EQ(c.parameters[3].defaultInt, 3);
    ASSERT_EQ(c.states.size(), 3u);
    EXPECT_TRUE(c.states[1].loop);
    EXPECT_EQ(c.states[1].events[0].parameterKind, AnimationEventParameter::String);
    EXPECT_EQ(c.states[1].events[0].stringParameter, "left");
    EXPECT_FLOAT_EQ(c.states[2].speed, 2.0f);
    EXPECT_EQ(c.clips[0].events[0].parameterKind, AnimationEventParameter::Int);
    // This event was given in "seconds", and the flag records it. Code that reads event times must
    // check the flag, since 0.5 here means half a second into a clip of 2.0, not half of the clip.
    EXPECT_TRUE(c.clips[0].events[0].timeInSeconds);
    ASSERT_EQ(c.transitions.size(), 2u);
    EXPECT_FALSE(c.transitions[0].hasExitTime);
    EXPECT_TRUE(c.transitions[1].hasExitTime);
    EXPECT_FLOAT_EQ(c.transitions[1].duration, 0.1f);

    // The default state is the named one, not the first.
    AnimatorPlayback a(c);
    // No Update has run yet: building the playback is enough to enter the default state and to
    // give the parameters their default values.
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.25f);
    EXPECT_TRUE(a.GetBool("Flag"));
    EXPECT_EQ(a.GetInt("Pose"), 3);
}

// One broken input and what its error must say. The label becomes part of the test name, so it has
// to be unique and use only letters, digits and underscores.
struct BadCase {
    const char* label;
    // An owned string, because some inputs are put together at run time by With or by joining long
    // runs of brackets.
    std::string json;
    // The place in the document as keys and zero-based indexes, so /states/1/name is the name of
    // the second state. The root is written as "/", which is also found inside longer pointers;
    // the root cases therefore depend mostly on the expected text.
    const char* pointer;   // must appear in the message
    const char* expected;  // must appear in the message
};

// One parameter of each type, so a case picks a type by its name. It is a bare member without
// outer braces, which With adds.
const char* kParams = R"("parameters": [ {"name": "F", "type": "float"}, {"name": "B", "type": "bool"},
                                         {"name": "T", "type": "trigger"}, {"name": "I", "type": "int"} ])";

// Puts the parameters in front of the body and wraps both in braces. The body must be one or more
// members without braces or a leading comma, such as "states": [], and must not bring its own
// "parameters" key.
std::string With(const char* body) { return std::string("{") + kParams + "," + body + "}"; }

// gtest finds this through the namespace of BadCase, so the two must stay together. Printing the
// label keeps the JSON out of the output, which for the nesting case is 200000 characters.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.label; }

// ControllerLoad is already a gtest Test, so the parameter comes in through the interface class;
// TestWithParam would add a second Test base.
class BadController : public ControllerLoad, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadController, FailsWithPointerAndLeavesEmptyController) {
    const BadCase& c = GetParam();
    LogCapture capture;
    AnimatorControllerLoad load = ParseAnimatorController(c.json, "bad.json");
    ASSERT_FALSE(load.Ok());
    bool found = false;
    for (const std::string& e : load.errors) {
        // One message has to meet all three demands: start with the file name, and hold both the
        // pointer and the expected text. Further errors are allowed, so a loader that reports
        // several problems still passes.
        found = found || (e.find("bad.json: ") == 0 && e.find(c.pointer) != std::string::npos &&
                          e.find(c.expected) != std::string::npos);
    }
    EXPECT_TRUE(found) << "first error: " << load.errors.front();
    // Loading is all or nothing. In the duplicate_state case the first state is valid by itself,
    // yet it must not be kept either.
    EXPECT_TRUE(load.controller.states.empty());
    EXPECT_TRUE(load.controller.parameters.empty());
    EXPECT_GE(capture.Count(LogLevel::Error, "bad.json"), 1);

    // An animator on the safe default runs without states and ignores parameters.
    AnimatorPlayback a(load.controller);
    a.SetFloat("F", 1);
    // With no states there is nothing to advance or sample, so both the state name and the pose
    // have to stay empty.
    a.Update(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "");
    EXPECT_TRUE(a.SamplePose().empty());
}

// Several numbers sit just past a limit of their own. 1e999 is too large for a double, while 1e300
// fits a double but not a float, so the two fail with different messages. 4294967297 is 2 to the
// power 32 plus 1 and would turn into 1 if it were cut to 32 bits. The 100000 nested arrays must
// be refused at 64 levels, before deep recursion could exhaust the stack. The state name "any" is
// refused because transitions use it in "from" to mean every state.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadController,
    ::testing::Values(
        BadCase{"syntax", R"({"states": [ {"name": "A", )", "/", "valid JSON"}, BadCase{"empty", "", "/", "valid JSON"},
        BadCase{"root_array", "[1, 2]", "/", "an object"},
        BadCase{"states_not_array", R"({"states": {"name": "A"}})", "/states", "an array"},
        BadCase{"state_not_object", R"({"states": [ 3 ]})", "/states/0", "an object"},
        BadCase{"state_without_name", R"({"states": [ {"clip": "A", "length": 1} ]})", "/states/0/name",
                "a non-empty string"},
        BadCase{"state_name_number", R"({"states": [ {"name": 5, "clip": "A", "length": 1} ]})", "/states/0/name",
                "a non-empty string"},
        BadCase{"state_without_length", R"({"states": [ {"name": "A", "clip": "Nowhere"} ]})", "/states/0/length",
                "not in /clips"},
        BadCase{"negative_speed", R"({"states": [ {"name": "A", "clip": "A", "length": 1, "speed": -1} ]})",
                "/states/0/speed", ">= 0"},
        BadCase{"loop_string", R"({"states": [ {"name": "A", "clip": "A", "length": 1, "loop": "yes"} ]})",
                "/states/0/loop", "true or false"},
        BadCase{"duplicate_state", R"({"states": [ {"name": "A", "clip": "A", "length": 1},
                                                  {"name": "A", "clip": "A", "length": 1} ]})",
                "/states/1/name", "not used before"},
        BadCase{"reserved_any", R"({"states": [ {"name": "any", "clip": "A", "length": 1} ]})", "/states/0/name",
                "reserved"},
        BadCase{"parameter_type", R"({"parameters": [ {"name": "X", "type": "double"} ]})", "/parameters/0/type",
                "\"float\", \"bool\", \"int\" or \"trigger\""},
        BadCase{"parameter_default_type", R"({"parameters": [ {"name": "X", "type": "bool", "default": 1} ]})",
                "/parameters/0/default", "true or false"},
        BadCase{"trigger_default", R"({"parameters": [ {"name": "X", "type": "trigger", "default": true} ]})",
                "/parameters/0/default", "a trigger always starts unset"},
        BadCase{"duplicate_parameter",
                R"({"parameters": [ {"name": "X", "type": "bool"}, {"name": "X", "type": "int"} ]})",
                "/parameters/1/name", "not used before"},
        BadCase{"event_time_range", R"({"states": [ {"name": "A", "clip": "A", "length": 1,
                                                    "events": [ {"time": 1.5, "operation": "Op"} ]} ]})",
                "/states/0/events/0/time", "from 0 to 1"},
        BadCase{"event_seconds_past_clip", R"({"clips": [ {"name": "C", "length": 1.2,
                                                           "events": [ {"seconds": 2, "operation": "Op"} ]} ]})",
                "/clips/0/events/0/seconds", "clip length 1.2"},
        BadCase{"event_without_operation", R"({"states": [ {"name": "A", "clip": "A", "length": 1,
                                                           "events": [ {"time": 0.5} ]} ]})",
                "/states/0/events/0/operation", "the name of an operation"},
        BadCase{"event_two_parameters", R"({"states": [ {"name": "A", "clip": "A", "length": 1,
                                                        "events": [ {"time": 0.5, "operation": "Op", "int": 1, "float": 2} ]} ]})",
                "/states/0/events/0", "at most one of"},
        BadCase{"event_both_times", R"({"states": [ {"name": "A", "clip": "A", "length": 1,
                                                    "events": [ {"time": 0.5, "seconds": 0.5, "operation": "Op"} ]} ]})",
                "/states/0/events/0/seconds", "not both"},
        BadCase{"clip_zero_length", R"({"clips": [ {"name": "C", "length": 0} ]})", "/clips/0/length", "> 0"},
        BadCase{"number_overflow", R"({"clips": [ {"name": "C", "length": 1e999} ]})", "/clips/0/length",
                "the number 1e999 is out of range"},
        BadCase{"nested_past_the_limit", std::string(100000, '[') + std::string(100000, ']'), "/0/0/0",
                "nested deeper than 64 levels"},
        BadCase{"length_beyond_float", R"({"clips": [ {"name": "C", "length": 1e300} ]})", "/clips/0/length",
                "a clip length in seconds"},
        BadCase{"int_default_past_32_bits",
                R"({"parameters": [ {"name": "X", "type": "int", "default": 4294967297} ]})", "/parameters/0/default",
                "a 32-bit integer"},
        BadCase{"default_state_unknown",
                R"({"defaultState": "Nope", "states": [ {"name": "A", "clip": "A", "length": 1} ]})", "/defaultState",
                "the name of a state"},
        BadCase{"blend_over_bool", With(R"("states": [ {"name": "L", "blend": {"parameter": "B",
                                          "motions": [ {"clip": "I", "length": 1, "threshold": 0} ]}} ])"),
                "/states/0/blend/parameter", "a float parameter"},
        BadCase{"blend_without_motions",
                With(R"("states": [ {"name": "L", "blend": {"parameter": "F", "motions": []}} ])"),
                "/states/0/blend/motions", "at least one motion"},
        BadCase{"transition_unknown_to", With(R"("states": [ {"name": "A", "clip": "A", "length": 1} ],
                    "transitions": [ {"from": "A", "to": "Rn", "conditions": [ {"parameter": "B", "mode": "true"} ]} ])"),
                "/transitions/0/to", "the name of a state, got \"Rn\""},
        BadCase{"transition_unknown_from", With(R"("states": [ {"name": "A", "clip": "A", "length": 1} ],
                    "transitions": [ {"from": "X", "to": "A", "conditions": [ {"parameter": "B", "mode": "true"} ]} ])"),
                "/transitions/0/from", "\"any\""},
        BadCase{"transition_bare", With(R"("states": [ {"name": "A", "clip": "A", "length": 1} ],
                    "transitions": [ {"from": "A", "to": "A"} ])"),
                "/transitions/0/conditions", "at least one condition or an exit time"},
        BadCase{"condition_unknown_parameter", With(R"("states": [ {"name": "A", "clip": "A", "length": 1} ],
                    "transitions": [ {"from": "any", "to": "A", "conditions": [ {"parameter": "Nope", "mode": "true"} ]} ])"),
                "/transitions/0/conditions/0/parameter", "the name of a parameter"},
        BadCase{"condition_mode_for_float", With(R"("states": [ {"name": "A", "clip": "A", "length": 1} ],
                    "transitions": [ {"from": "any", "to": "A", "conditions": [ {"parameter": "F", "mode": "true"} ]} ])"),
                "/transitions/0/conditions/0/mode", "\"greater\" or \"less\" for a float"},
        BadCase{"condition_equals_bool", With(R"("states": [ {"name": "A", "clip": "A", "length": 1} ],
                    "transitions": [ {"from": "any", "to": "A", "conditions": [ {"parameter": "B", "mode": "equals", "threshold": 1} ]} ])"),
                "/transitions/0/conditions/0/mode", "for a bool"},
        BadCase{"condition_missing_threshold", With(R"("states": [ {"name": "A", "clip": "A", "length": 1} ],
                    "transitions": [ {"from": "any", "to": "A", "conditions": [ {"parameter": "I", "mode": "equals"} ]} ])"),
                "/transitions/0/conditions/0/threshold", "a number to compare with"},
        BadCase{"condition_bad_mode", With(R"("states": [ {"name": "A", "clip": "A", "length": 1} ],
                    "transitions": [ {"from": "any", "to": "A", "conditions": [ {"parameter": "B", "mode": "yes"} ]} ])"),
                "/transitions/0/conditions/0/mode", "\"notEqual\""},
        BadCase{"negative_duration", With(R"("states": [ {"name": "A", "clip": "A", "length": 1} ],
                    "transitions": [ {"from": "A", "to": "A", "exitTime": 1, "duration": -0.5} ])"),
                "/transitions/0/duration", ">= 0"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.label); });

TEST_F(ControllerLoad, MissingFileFailsCleanly) {
    LogCapture capture;
    // A file that cannot be read is reported through the same result as bad JSON, with no
    // exception. The message carries the full path and is logged exactly once.
    AnimatorControllerLoad load = LoadAnimatorController("/nonexistent/dir/controller.json");
    ASSERT_FALSE(load.Ok());
    EXPECT_NE(load.errors.front().find("/nonexistent/dir/controller.json"), std::string::npos);
    EXPECT_TRUE(load.controller.states.empty());
    EXPECT_EQ(capture.Count(LogLevel::Error, "controller.json"), 1);
}

TEST_F(ControllerLoad, UnknownKeyIsAWarningNotAFailure) {
    LogCapture capture;
    // "loops" is a slip for "loop". The key is reported with its pointer, both in the result and
    // in the log, and then ignored, so the state keeps the default of not looping.
    AnimatorControllerLoad load = ParseAnimatorController(
        R"({"states": [ {"name": "A", "clip": "A", "length": 1, "loops": true} ]})", "typo.json");
    ASSERT_TRUE(load.Ok());
    ASSERT_EQ(load.warnings.size(), 1u);
    EXPECT_NE(load.warnings[0].find("typo.json: /states/0/loops"), std::string::npos);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "/states/0/loops"), 1);
    EXPECT_FALSE(load.controller.states[0].loop);
}

// A controller built in code never passes through the parser, so the playback has to check it when
// it is constructed. The error uses the controller's own name where a loaded one has the file
// name. One bad transition is enough to discard the valid state "A" as well.
TEST_F(ControllerLoad, InvalidControllerBuiltInCodeIsReplacedByEmptyOne) {
    LogCapture capture;
    AnimatorController c;
    c.name = "coded";
    c.states.push_back({.name = "A", .clip = "A", .length = 1});
    AnimatorTransitionDef t;
    t.from = "A";
    t.to = "Missing";
    // Gives the transition a reason to fire. Without a condition or an exit time it would break a
    // second rule, and the unknown target would not be its only error.
    t.hasExitTime = true;
    c.transitions.push_back(t);
    AnimatorPlayback a(c);
    EXPECT_EQ(a.CurrentStateName(), "");
    EXPECT_EQ(capture.Count(LogLevel::Error, "coded: /transitions/0/to"), 1);
}

}  // namespace
