// The autoplay bot.
//
// AutoplayBot plays like a person holding the phone: it looks at the scene (where the items,
// their zones, the exit and the guards are, which panel is up) and answers with this frame's
// input only: the two joystick axes (engine::input::SetScriptedAxes) and taps, sent as pointer
// presses and releases to the EventSystem at a button's rectangle on screen. It never moves an
// object or calls into a game component. With BotMode::Win it taps to start, walks into every
// item's zone in turn (staying at a car for over 2 s), dodges chasing guards and runs into the
// exit, then presses continue; with BotMode::Lose it vandalises one item, stands still until the
// guards come, and presses retry. BotMode::Human hands the play to HumanBot (human_bot.h), which
// knows only what a person would and plays with a person's hands; it is seeded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/input/input_event.h"

namespace engine {
class World;
class GameObject;
class NavMesh;
}  // namespace engine

// What a person does during one frame.
struct BotInput {
    float horizontal = 0;
    float vertical = 0;
    std::vector<engine::PointerEvent> pointers;
    bool operator==(const BotInput&) const = default;
};

enum class BotMode { Win, Lose, Human };

class HumanBot;

class AutoplayBot {
public:
    explicit AutoplayBot(BotMode mode, uint64_t seed = 1);
    ~AutoplayBot();
    AutoplayBot(const AutoplayBot&) = delete;
    AutoplayBot& operator=(const AutoplayBot&) = delete;

    // Looks at the scene and decides this frame's input. A scene load starts a fresh attempt.
    BotInput Decide(engine::World& w);

    // What the bot is doing, for logs and tests: "start", "item", "dwell", "exit", "wait",
    // "result", ...
    const std::string& phase() const;
    // Items it has finished in this attempt.
    int itemsDone() const;
    int itemCount() const;

    struct State;  // the bot's memory of the attempt (defined with the bot)

private:
    std::unique_ptr<State> s_;
    std::unique_ptr<HumanBot> human_;
};
