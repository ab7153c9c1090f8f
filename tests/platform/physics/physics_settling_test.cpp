// Settling: pieces of a heap come to rest one by one, wake when something comes at them, and a
// collapsed exhibit ends up lying on the floor or on other pieces, never in the air or under the
// floor.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <utility>

#include "platform/physics/physics_test_util.h"

namespace {

using namespace engine;
using namespace physics_test;

constexpr float kHalf = 0.08f;  // the exhibit's 16 cm bricks

// Lowest point of a brick of half size kHalf at its current place.
float LowestPoint(const PhysicsWorld& w, BodyId b) {
    Quat q = w.GetRotation(b);
    float down = 0;
    for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) down += std::fabs((q * axis).y) * kHalf;
    return w.GetPosition(b).y - down;
}

BodyId AddBrick(PhysicsWorld& w, Vec3 position, BodyType type = BodyType::Dynamic, Quat rotation = {}) {
    BodyDef def;
    def.type = type;
    def.mass = 0.5f;
    def.position = position;
    def.rotation = rotation;
    BodyId b = w.CreateBody(def);
    w.CreateShape(b, BoxShapeDef({kHalf, kHalf, kHalf}));
    return b;
}

// Which pairs of bodies touch, kept up to date from the contact events of every step.
struct Touches {
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    void Step(PhysicsWorld& w) {
        w.Step(kDt);
        for (const ContactEvent& e : w.ContactEvents()) {
            auto key = std::minmax(e.bodyA.index, e.bodyB.index);
            if (e.kind == ContactKind::CollisionBegin) pairs.insert(key);
            if (e.kind == ContactKind::CollisionEnd) pairs.erase(key);
        }
    }
    bool Touching(BodyId a, BodyId b) const { return pairs.count(std::minmax(a.index, b.index)) > 0; }
};

struct Collapse {
    std::vector<BodyId> pieces;
    std::vector<float> state;  // every piece's position and rotation at the end
    int steps = 0;             // until everything slept
};

// A 3 x 3 column of 12 layers of slightly turned bricks held kinematic; released two per step from
// the bottom as the exhibit's collapse routine does, and the upper half struck sideways once the
// column is loose, the way the stone knocks it. Runs until everything sleeps (at most 15 s).
Collapse RunCollapse(PhysicsWorld& w, Touches& touches) {
    AddFloor(w);
    Collapse c;
    uint32_t seed = 777;
    auto jitter = [&seed](float range) {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 2 * range;
    };
    for (int layer = 0; layer < 12; ++layer) {
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) {
                Vec3 p{(i - 1) * 0.164f + jitter(0.01f), kHalf + 0.002f + layer * 0.164f,
                       (k - 1) * 0.164f + jitter(0.01f)};
                float rx = jitter(3), ry = jitter(10), rz = jitter(3);
                c.pieces.push_back(AddBrick(w, p, BodyType::Kinematic, Quat::Euler(rx, ry, rz)));
            }
        }
    }
    const int released = static_cast<int>(c.pieces.size()) / 2;
    for (; c.steps < 750; ++c.steps) {
        for (int i = 2 * c.steps; i < 2 * c.steps + 2 && i < static_cast<int>(c.pieces.size()); ++i) {
            w.SetKinematic(c.pieces[static_cast<size_t>(i)], false);
        }
        if (c.steps == released + 5) {
            for (BodyId b : c.pieces) {
                if (w.GetPosition(b).y > 1.0f) w.AddImpulse(b, {1.2f, 0.2f, 0.3f});
            }
        }
        touches.Step(w);
        if (c.steps > released + 5 && w.GetAwakeBodyCount() == 0) break;
    }
    for (BodyId b : c.pieces) {
        Vec3 p = w.GetPosition(b);
        Quat q = w.GetRotation(b);
        c.state.insert(c.state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return c;
}

TEST(PhysicsSettling, CollapsedExhibitLiesOnTheFloorOrOnOtherPiecesAndNothingFloats) {
    PhysicsWorld w;
    Touches touches;
    Collapse c = RunCollapse(w, touches);
    ASSERT_LT(c.steps, 750) << "the heap comes to rest";
    float highest = 0;
    for (BodyId b : c.pieces) highest = std::max(highest, w.GetPosition(b).y);
    EXPECT_LT(highest, 1.0f) << "the column was knocked down";

    for (size_t i = 0; i < c.pieces.size(); ++i) {
        BodyId b = c.pieces[i];
        EXPECT_TRUE(w.IsSleeping(b)) << "piece " << i;
        float low = LowestPoint(w, b);
        EXPECT_GT(low, -0.01f) << "piece " << i << " sank into the floor";
        if (low < 0.01f) continue;  // on the floor
        // Otherwise it rests on another piece: one it touches whose centre is lower.
        bool restsOnPiece = false;
        for (BodyId other : c.pieces) {
            if (other == b || !touches.Touching(b, other)) continue;
            if (w.GetPosition(other).y < w.GetPosition(b).y - 0.02f) restsOnPiece = true;
        }
        EXPECT_TRUE(restsOnPiece) << "piece " << i << " hangs in the air at y = " << w.GetPosition(b).y;
    }

    // Woken all at once, the heap stays where it lies: nothing was held up by being asleep.
    std::vector<Vec3> before;
    for (BodyId b : c.pieces) {
        before.push_back(w.GetPosition(b));
        w.WakeUp(b);
    }
    for (int s = 0; s < 50; ++s) touches.Step(w);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
        EXPECT_GT(w.GetPosition(c.pieces[i]).y, before[i].y - 0.03f) << "piece " << i << " dropped once woken";
    }
}

TEST(PhysicsSettling, TheCollapseIsTheSameEveryRun) {
    PhysicsWorld w1, w2;
    Touches t1, t2;
    Collapse a = RunCollapse(w1, t1);
    Collapse b = RunCollapse(w2, t2);
    EXPECT_EQ(a.steps, b.steps);
    ASSERT_EQ(a.state.size(), b.state.size());
    EXPECT_EQ(std::memcmp(a.state.data(), b.state.data(), a.state.size() * sizeof(float)), 0);
}

// Bricks dropped one every 0.1 s onto the same spot, so that the heap never stops growing. Over
// the last 2 s: how many bodies are awake, and how many of the first ten dropped sleep, on
// average.
struct GrowingHeap {
    float awake = 0;
    float firstTenAsleep = 0;
};

GrowingHeap DropOntoAGrowingHeap(const WorldDef& def) {
    PhysicsWorld w(def);
    AddFloor(w);
    std::vector<BodyId> dropped;
    GrowingHeap out;
    for (int i = 0; i < 60; ++i) {
        float off = 0.03f * static_cast<float>((i * 7) % 5) - 0.06f;
        dropped.push_back(AddBrick(w, {off, 1.5f, 0.02f * static_cast<float>(i % 3)}, BodyType::Dynamic,
                                   Quat::Euler(0, 13.0f * static_cast<float>(i), 0)));
        StepFor(w, 0.1f);
        if (i < 40) continue;
        out.awake += static_cast<float>(w.GetAwakeBodyCount()) / 20;
        for (int k = 0; k < 10; ++k) out.firstTenAsleep += w.IsSleeping(dropped[static_cast<size_t>(k)]) ? 0.05f : 0;
    }
    return out;
}

TEST(PhysicsSettling, PiecesOfAGrowingHeapComeToRestOneByOne) {
    GrowingHeap on = DropOntoAGrowingHeap({});
    EXPECT_LT(on.awake, 40) << "only the pieces landing and those they stir up are awake";
    EXPECT_GT(on.firstTenAsleep, 4) << "the bottom of the heap mostly rests while pieces land on top";

    WorldDef off;
    off.settleTime = 0;  // the heap sleeps only as a whole
    GrowingHeap whole = DropOntoAGrowingHeap(off);
    EXPECT_GT(whole.awake, 45) << "without settling the whole growing heap stays awake";
}

// A 3 x 3 x 2 pile of bricks at rest on the floor in front of x = 1.
std::vector<BodyId> AddRestingPile(PhysicsWorld& w) {
    std::vector<BodyId> pile;
    for (int layer = 0; layer < 2; ++layer)
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                pile.push_back(AddBrick(w, {1.1f + i * 0.17f, kHalf + layer * 0.165f, (k - 1) * 0.17f}));
    StepFor(w, 2.0f);
    return pile;
}

float MostMoved(const PhysicsWorld& w, const std::vector<BodyId>& pile, const std::vector<Vec3>& before) {
    float most = 0;
    for (size_t i = 0; i < pile.size(); ++i) most = std::max(most, (w.GetPosition(pile[i]) - before[i]).Length());
    return most;
}

std::vector<Vec3> Positions(const PhysicsWorld& w, const std::vector<BodyId>& pile) {
    std::vector<Vec3> out;
    for (BodyId b : pile) out.push_back(w.GetPosition(b));
    return out;
}

TEST(PhysicsSettling, ARestingPileWakesWhenSomeoneWalksIntoIt) {
    for (bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "a guard (kinematic)" : "the player (dynamic)");
        PhysicsWorld w;
        AddFloor(w);
        std::vector<BodyId> pile = AddRestingPile(w);
        ASSERT_EQ(w.GetAwakeBodyCount(), 0) << "the pile rests";
        std::vector<Vec3> before = Positions(w, pile);
        BodyId walker = AddCharacter(w, {0, 0, 0}, nullptr, kinematic);
        for (int i = 0; i < 75; ++i) {  // 1.5 s at 2 m/s, into and through the pile
            w.MovePosition(walker, w.GetPosition(walker) + Vec3{2.0f * kDt, 0, 0});
            w.Step(kDt);
        }
        EXPECT_GT(MostMoved(w, pile, before), 0.3f) << "bricks were pushed aside";
        EXPECT_GT(w.GetPosition(walker).x, 1.6f) << "the walker went into the pile, not stopped as by a wall";
        // A 70 kg capsule presses the bricks it treads on into the floor; once it is gone they
        // come back up.
        w.DestroyBody(walker);
        StepFor(w, 1.0f);
        for (BodyId b : pile) EXPECT_GT(LowestPoint(w, b), -0.01f);
    }
}

TEST(PhysicsSettling, AStoneKnocksARestingPileApartAtOnce) {
    PhysicsWorld w;
    AddFloor(w);
    std::vector<BodyId> pile = AddRestingPile(w);
    ASSERT_EQ(w.GetAwakeBodyCount(), 0);
    std::vector<Vec3> before = Positions(w, pile);
    BodyDef def;
    def.type = BodyType::Dynamic;
    def.mass = 1.0f;
    def.position = {0.3f, 0.1f, 0};
    def.linearVelocity = {12, 0, 0};
    def.useGravity = false;
    def.continuous = true;
    BodyId stone = w.CreateBody(def);
    w.CreateShape(stone, SphereShapeDef(0.06f));
    float fastest = 0;
    for (int i = 0; i < 10; ++i) {
        w.Step(kDt);
        for (BodyId b : pile) fastest = std::max(fastest, w.GetLinearVelocity(b).Length());
    }
    EXPECT_GT(fastest, 2.0f) << "the struck bricks fly off with the stone's momentum";
    EXPECT_GT(MostMoved(w, pile, before), 0.1f);
}

TEST(PhysicsSettling, APieceRidesWhatItRestsOnWhenThatSlidesAway) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId bottom = AddBrick(w, {0, kHalf, 0});
    BodyId top = AddBrick(w, {0, 3 * kHalf + 0.001f, 0});
    StepFor(w, 1.0f);
    ASSERT_TRUE(w.IsSleeping(top));
    for (int i = 0; i < 50; ++i) {  // dragged slowly (well under the wake speed) for a second
        w.SetLinearVelocity(bottom, {0.3f, 0, 0});
        w.Step(kDt);
    }
    Vec3 b = w.GetPosition(bottom), t = w.GetPosition(top);
    EXPECT_GT(b.x, 0.15f);
    EXPECT_NEAR(t.x, b.x, 0.05f) << "friction carries the top brick along";
    EXPECT_NEAR(t.y, 3 * kHalf, 0.02f);
}

TEST(PhysicsSettling, APieceFallsWhenWhatItRestsOnIsTakenAway) {
    using Remove = std::function<void(PhysicsWorld&, BodyId)>;
    const std::vector<std::pair<const char*, Remove>> removals = {
        {"destroyed", [](PhysicsWorld& w, BodyId b) { w.DestroyBody(b); }},
        {"disabled", [](PhysicsWorld& w, BodyId b) { w.SetBodyEnabled(b, false); }},
        {"teleported",
         [](PhysicsWorld& w, BodyId b) {
             w.SetPosition(b, {5, kHalf, 5});
         }},
        {"shape disabled", [](PhysicsWorld& w, BodyId b) { w.SetShapeEnabled(w.GetBodyShapes(b).at(0), false); }},
    };
    for (const auto& [name, remove] : removals) {
        SCOPED_TRACE(name);
        PhysicsWorld w;
        AddFloor(w);
        BodyId low = AddBrick(w, {0, kHalf, 0});
        BodyId middle = AddBrick(w, {0, 3 * kHalf + 0.001f, 0});
        BodyId top = AddBrick(w, {0, 5 * kHalf + 0.002f, 0});
        StepFor(w, 1.0f);
        ASSERT_TRUE(w.IsSleeping(top));
        ASSERT_TRUE(w.IsSleeping(middle));
        remove(w, middle);
        StepFor(w, 1.0f);
        EXPECT_NEAR(w.GetPosition(top).y, 3 * kHalf, 0.02f) << "it came down onto the lowest brick";
        EXPECT_NEAR(w.GetPosition(low).y, kHalf, 0.02f);
    }
}

TEST(PhysicsSettling, ASleepingPieceMakesWayForWhatIsPutIntoIt) {
    for (bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "a kinematic post teleported in" : "a static post switched on");
        PhysicsWorld w;
        AddFloor(w);
        BodyId brick = AddBrick(w, {0, kHalf, 0});
        StepFor(w, 1.0f);
        ASSERT_TRUE(w.IsSleeping(brick));
        // A post just off the floor whose side cuts 3 cm into the brick.
        const Vec3 at{kHalf + 0.12f - 0.03f, 0.51f, 0};
        BodyDef def;
        def.type = kinematic ? BodyType::Kinematic : BodyType::Static;
        def.position = kinematic ? Vec3{5, 0.51f, 5} : at;
        def.enabled = kinematic;
        BodyId post = w.CreateBody(def);
        w.CreateShape(post, BoxShapeDef({0.12f, 0.5f, 0.12f}));
        if (kinematic) w.SetPosition(post, at);
        else w.SetBodyEnabled(post, true);
        StepFor(w, 1.0f);
        EXPECT_LT(w.GetPosition(brick).x, -0.02f) << "pushed out of the post";
    }
}

// A brick at rest on the floor, asleep, is pushed or moved through each call of the API.
struct Nudge {
    const char* name;
    std::function<void(PhysicsWorld&, BodyId)> act;  // called before each of 10 steps
    float travel;                                    // at least this far, m
    float turn;                                      // and turned at least this much, degrees
};

TEST(PhysicsSettling, EveryWayOfMovingASleepingPieceMovesIt) {
    auto once = [](auto f) {
        return [f](PhysicsWorld& w, BodyId b) {
            if (w.IsSleeping(b)) f(w, b);
        };
    };
    const std::vector<Nudge> nudges = {
        {"AddImpulse", once([](PhysicsWorld& w, BodyId b) {
             w.AddImpulse(b, {1.5f, 0, 0});
         }),
         0.2f, 0},
        {"AddImpulseAtPoint", once([](PhysicsWorld& w, BodyId b) {
             w.AddImpulseAtPoint(b, {1.5f, 0, 0}, w.GetPosition(b));
         }),
         0.2f, 0},
        {"SetLinearVelocity", once([](PhysicsWorld& w, BodyId b) {
             w.SetLinearVelocity(b, {0, 0, 3});
         }),
         0.2f, 0},
        {"SetAngularVelocity", once([](PhysicsWorld& w, BodyId b) {
             w.SetAngularVelocity(b, {0, 720, 0});
         }),
         0, 20},
        {"AddForce",
         [](PhysicsWorld& w, BodyId b) {
             w.AddForce(b, {0, 15, 0});
         },
         0.2f, 0},
        {"MovePosition",
         [](PhysicsWorld& w, BodyId b) {
             w.MovePosition(b, w.GetPosition(b) + Vec3{0.05f, 0, 0});
         },
         0.45f, 0},
        {"MoveRotation", [](PhysicsWorld& w, BodyId b) { w.MoveRotation(b, w.GetRotation(b) * Quat::Euler(0, 5, 0)); },
         0, 40},
        {"gravity off and drifting up",
         [](PhysicsWorld& w, BodyId b) {
             w.SetGravityEnabled(b, false);
             w.SetLinearVelocity(b, {0, 1, 0});
         },
         0.15f, 0},
    };
    for (const Nudge& n : nudges) {
        SCOPED_TRACE(n.name);
        PhysicsWorld w;
        AddFloor(w);
        BodyId b = AddBrick(w, {0, kHalf, 0});
        StepFor(w, 1.0f);
        ASSERT_TRUE(w.IsSleeping(b));
        Vec3 start = w.GetPosition(b);
        Quat startRot = w.GetRotation(b);
        for (int i = 0; i < 10; ++i) {
            n.act(w, b);
            w.Step(kDt);
        }
        EXPECT_GE((w.GetPosition(b) - start).Length(), n.travel);
        float cosHalf = std::min(1.0f, std::fabs(Dot(w.GetRotation(b), startRot)));
        EXPECT_GE(2.0f * std::acos(cosHalf) * kRad2Deg, n.turn);
        StepFor(w, 2.0f);
        if (w.IsGravityEnabled(b)) {
            EXPECT_GT(LowestPoint(w, b), -0.01f);
        }
    }
}

TEST(PhysicsSettling, ASleepingPieceTeleportedIntoTheAirFallsBack) {
    PhysicsWorld w;
    AddFloor(w);
    BodyId b = AddBrick(w, {0, kHalf, 0});
    StepFor(w, 1.0f);
    ASSERT_TRUE(w.IsSleeping(b));
    w.SetPosition(b, {0, 2, 0});
    StepFor(w, 0.2f);
    EXPECT_LT(w.GetPosition(b).y, 1.9f);
    StepFor(w, 2.0f);
    EXPECT_NEAR(w.GetPosition(b).y, kHalf, 0.02f);
}

TEST(PhysicsSettling, ATurnedPieceDoesNotStopBalancedOnAnEdge) {
    PhysicsWorld w;
    AddFloor(w);
    // Standing on one edge a degree past balance: it starts to tip so slowly that it is still for
    // longer than the settle time, yet its centre is not over what holds it up. It must tip over
    // and end flat on a face.
    const float lean = 46.0f * kDeg2Rad;
    float height = kHalf * (std::cos(lean) + std::sin(lean)) + 0.001f;
    BodyId b = AddBrick(w, {0, height, 0}, BodyType::Dynamic, Quat::Euler(0, 0, 46));
    StepFor(w, 3.0f);
    EXPECT_TRUE(w.IsSleeping(b));
    EXPECT_NEAR(w.GetPosition(b).y, kHalf, 0.01f) << "lies on a face";
}

TEST(PhysicsSettling, BadSettleOptionsFallBackToTheDefaults) {
    QuietLog quiet;
    LogCapture capture;
    WorldDef def;
    def.settleTime = -1;
    def.wakeSpeed = std::nanf("");
    PhysicsWorld w(def);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "settle time and speeds"), 1);
    AddFloor(w);
    BodyId b = AddBrick(w, {0, 1, 0});
    StepFor(w, 2.0f);
    EXPECT_TRUE(w.IsSleeping(b)) << "and the world works with the defaults";
}

}  // namespace
