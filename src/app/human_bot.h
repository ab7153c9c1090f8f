// The human bot (--autoplay human): plays a level the way a person holding the phone does, so
// that its wins and losses measure how hard a level is.
//
//  - It sees only what the camera shows: guards, exhibits and the exit count as seen while they
//    are inside the screen and no wall stands between them and the camera. What it has seen it
//    remembers: exhibits and the exit where they are, a guard where it was last seen and how it
//    was moving. The open exit is known wherever it is (the game points at it).
//  - It sees everything a quarter of a second late (its own figure too; it knows where its
//    thumb has been pushing since).
//  - It does not know the guards' plans: nothing of their speed, catch distance or
//    destination, only that after the alarm they come for the player, at the pace it has seen.
//  - Its thumb is not a ruler: the stick's direction wanders by several degrees and its
//    deflection dips, it changes its mind a few times a second, not every frame.
//  - It wants all the stars: it goes for every exhibit it knows of, nearest first, dodges the
//    guards it fears on the way, gives up what the guards keep it from, and runs for the exit.
// Its moves are BotInput (a steering direction and taps) that the play session puts through the
// window's touch routing, in a window and headless alike. Seeded: the same seed plays the same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/bot.h"
#include "platform/base/math.h"

namespace engine {
class World;
}

class HumanBot {
public:
    // How well it sees and how steady its hand is. The defaults are a person's; Keen() is the
    // same player with perfect senses (it sees at once, sees everything, on screen or not,
    // knows each guard's speed and catch distance, and its thumb is exact) who plans its escape.
    struct Senses {
        double reaction = 0.25;     // everything is seen this late (s)
        double thinkEvery = 0.1;    // the route and the dodge are reconsidered this often (s)
        double thinkJitter = 0.04;  // give or take (s)
        float aimNoiseDeg = 9.0f;   // the stick's direction wanders this much (one sigma)
        float pushNoise = 0.07f;    // the deflection dips (one sigma, around a push past the rim)
        double thumbTime = 0.06;    // the thumb's own lag on a change of direction (s)
        bool seesAll = false;       // not only what is on screen
        bool knowsGuards = false;   // each guard's true speed and catch distance
        // Picks its first act where the run to the exit keeps clear of the guards, and waits
        // at its edge (a while) for them to be out of the way.
        bool plansEscape = false;
        static Senses Keen();
    };

    explicit HumanBot(uint64_t seed);
    HumanBot(uint64_t seed, const Senses& senses);
    ~HumanBot();
    HumanBot(const HumanBot&) = delete;
    HumanBot& operator=(const HumanBot&) = delete;

    BotInput Decide(engine::World& w);
    const std::string& phase() const;
    int itemsDone() const;
    int itemCount() const;  // the items it has seen so far
    // The way it means to push the stick now (unit length on the ground, x right, z up the
    // screen), before its thumb's wander; zero when it means to stand.
    engine::Vec3 intended() const;

    struct Mind;  // what it has seen and what it is doing (defined with the bot)

private:
    std::unique_ptr<Mind> m_;
};
