// The autoplay bot.
//
// AutoplayBot plays like a person holding the phone: it looks at the scene and answers with this
// frame's input only: the two joystick axes (a steering direction) and taps, pointer presses and
// releases at a button's rectangle on screen. It never moves an object or calls into a game
// component.
//  - BotMode::Human is HumanBot (human_bot.h): a person's senses and hands (it sees only the
//    screen, a quarter second late, steers with a wandering thumb), seeded by --seed.
//  - BotMode::Win is the same player with perfect senses: it sees everything at once, knows each
//    guard's speed and reach, steers exactly, and picks and times its first act so that the run
//    to the exit stays clear. It taps to start, vandalises what it safely can, runs into the
//    exit and presses continue.
//  - BotMode::Lose taps to start, walks to the nearest item, vandalises it, stands still until
//    the guards come, and presses retry.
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
    // Human and win modes: the way the player means to push the stick (HumanBot::intended).
    engine::Vec3 intended() const;

    struct State;  // the bot's memory of the attempt (defined with the bot)

private:
    std::unique_ptr<State> s_;
    std::unique_ptr<HumanBot> human_;
};
