/*
 * Drives the coin animator through simulated time and checks its set-up, its three kinds of run
 * and its handling of missing parts. A test builds the scene with Make, which activates the
 * animator only after its fields are filled, then calls AnimateCoins and steps the world. Results
 * are read from the live coin clones, the routines still pending on the animator and the tweens on
 * a coin or the counter. Most timings follow from the default delay and flight of 0.2 s each.
 */
#include <algorithm>
#include <cmath>

#include "game/ui/hud_fixture.h"
#include "kit/CoinAnimator.h"
#include "platform/ui/procedural_sprites.h"

using namespace engine;
using QUORIX::CoinAnimator;
using QUORIX::CoinSimulationType;

namespace {

class Coins : public hud_test::Fixture {
protected:
    // A UI root (800 x 600 reference) with a money counter and an origin, and an animator whose
    // fields `setup` fills before its creation step runs.
    CoinAnimator* Make(const std::function<void(CoinAnimator&)>& setup = {}, bool withCanvas = true) {
        // When this is skipped, counter and origin keep their earlier values: null in a new
        // fixture, or the objects of a previous Make whose canvas still stands.
        if (withCanvas) {
            canvas = CanvasRoot("Canvas", {800, 600});
            counter = UiObject("Counter", canvas);
            RectOf(*counter)->SetAnchoredPosition({300, 250});
            origin = UiObject("Origin", canvas);
            RectOf(*origin)->SetAnchoredPosition({-200, -100});
        }
        holder = world().CreateObject("Coins");
        // The creation step runs on activation, so the object stays inactive until its fields are
        // set. On an active object it would run inside AddComponent and see only defaults.
        holder->SetActive(false);
        auto* a = holder->AddComponent<CoinAnimator>();
        a->_coinSprite = MakeBuiltinSprite("coin");
        a->_size = {100, 60};
        if (counter) a->_destination = &counter->transform();
        if (origin) a->_origin = &origin->transform();
        // Runs last so that a test can override or clear what was set above, such as the sprite.
        if (setup) setup(*a);
        holder->SetActive(true);
        return a;
    }
    // The template is named plain "CoinImage", so the "(Clone)" suffix keeps it out of the result.
    // The crowd test compares entries of two calls by index and so needs the search order to stay
    // the same between them.
    std::vector<GameObject*> LiveCoins() {
        std::vector<GameObject*> out;
        for (auto* t : world().FindObjectsOfType<RectTransform>())
            if (t->gameObject().name == "CoinImage(Clone)" && t->gameObject().IsAlive())
                out.push_back(&t->gameObject());
        return out;
    }
    // World time, not wall time. Tests wait for a target minus the time elapsed since t0, so frame
    // rounding in one wait does not add to the next.
    double Now() { return world().time().time; }

    GameObject* canvas = nullptr;
    GameObject* counter = nullptr;
    GameObject* origin = nullptr;
    GameObject* holder = nullptr;
};

TEST_F(Coins, CreationMakesAHiddenCoinTemplateAndMeasuresTheArea) {
    CoinAnimator* a = Make();
    EXPECT_TRUE(a->enabled());
    ASSERT_TRUE(a->_coinImage);
    EXPECT_EQ(a->_coinImage->name, "CoinImage");
    EXPECT_FALSE(a->_coinImage->activeSelf());
    EXPECT_EQ(RectOf(*a->_coinImage)->size(), (Vec2{100, 60}));
    EXPECT_TRUE(a->_coinImage->GetComponent<Image>()->preserveAspect);
    EXPECT_EQ(a->_canvas.Get(), &canvas->transform()) << "found by the scene lookup";
    EXPECT_EQ(a->GetWidth(), 800);
    EXPECT_EQ(a->GetHeight(), 600);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// Scattered coins cover the whole area (800 x 600 here), or with _shouldBeInsideTheArea the
// area shrunk by half a coin (100 x 60) in each dimension, and never lie outside it.
struct AreaCase {
    const char* name;
    bool inside;
    Vec2 half;  // half the width and height coins are scattered over
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class ScatterArea : public Coins, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(ScatterArea, CoinsAreSpreadOverTheWholeAreaAndStayInIt) {
    const AreaCase& c = GetParam();
    CoinAnimator* a = Make([&](CoinAnimator& x) {
        x._shouldBeInsideTheArea = c.inside;
        x._coinSimulationType = CoinSimulationType::Crowd;
        // Sixty coins 0.01 s apart are all out by about 0.6 s, and a crowd then holds for a
        // second, so at 0.7 s none has left.
        x._amount = 60;
        x._delay = 0.01f;
    });
    EXPECT_EQ(a->Width, 2 * c.half.x);
    EXPECT_EQ(a->Height, 2 * c.half.y);
    a->AnimateCoins();
    w->Seconds(0.7);
    auto coins = LiveCoins();
    ASSERT_EQ(coins.size(), 60u);
    Vec2 reach{0, 0};
    for (GameObject* coin : coins) {
        Vec2 p = RectOf(*coin)->anchoredPosition();
        EXPECT_LE(std::fabs(p.x), c.half.x);
        EXPECT_LE(std::fabs(p.y), c.half.y);
        reach = {std::max(reach.x, std::fabs(p.x)), std::max(reach.y, std::fabs(p.y))};
    }
    EXPECT_GT(reach.x, 0.9f * c.half.x) << "spread out to the sides";
    EXPECT_GT(reach.y, 0.9f * c.half.y) << "and up and down";
}

// Half a coin is 50 x 30, which shrinks 800 x 600 to 750 x 570; half of that is 375 x 285.
INSTANTIATE_TEST_SUITE_P(Areas, ScatterArea,
                         ::testing::Values(AreaCase{"WholeArea", false, {400, 300}},
                                           AreaCase{"InsideByHalfACoin", true, {375, 285}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Coins, TheFourErrorsOfTheSetUp) {
    // A coin prefab is asked for but not given.
    CoinAnimator* a = Make([](CoinAnimator& c) { c._usePrefab = true; });
    EXPECT_EQ(log.Count(LogLevel::Error, "Coin Image Prefab is null."), 1);
    EXPECT_FALSE(a->enabled());
    // The animator is a singleton, so the old one must be gone before the next Make or the new one
    // would count as a duplicate. The canvas is kept and serves the later parts.
    world().DestroyImmediate(holder);

    // A custom area is asked for but not given.
    log.Clear();
    a = Make([](CoinAnimator& c) { c._useCustomArea = true; }, false);
    EXPECT_EQ(log.Count(LogLevel::Error, "You want to use custom area but the area field is empty."), 1);
    EXPECT_FALSE(a->enabled());
    world().DestroyImmediate(holder);

    // No sprite: the template is made without a picture.
    log.Clear();
    a = Make([](CoinAnimator& c) { c._coinSprite.reset(); }, false);
    EXPECT_EQ(log.Count(LogLevel::Error, "Coin Sprite is empty."), 1);
    ASSERT_TRUE(a->_coinImage);
    EXPECT_EQ(a->_coinImage->GetComponent<Image>()->sprite, nullptr);
    EXPECT_TRUE(a->enabled());
    world().DestroyImmediate(holder);
}

TEST_F(Coins, WithoutAnyUiRootTheAreaStaysZeroAndCoinsSitAtTheCentre) {
    // A destination is still needed here, since a run without one makes no coins.
    GameObject* target = world().CreateObject("Target");
    CoinAnimator* a = Make(
        [&](CoinAnimator& c) {
            c._destination = &target->transform();
            c._amount = 3;
        },
        false);
    EXPECT_EQ(log.Count(LogLevel::Error, "Please drag the main canvas of the scene to _canvas."), 1);
    EXPECT_TRUE(a->enabled()) << "only the area search ends";
    EXPECT_EQ(a->Width, 0);
    EXPECT_EQ(a->Height, 0);
    a->AnimateCoins();
    // The coins appear at 0, 0.2 and 0.4 s, and the crowd is still holding at 0.5 s, so their
    // scattered places can be read before any flight.
    w->Seconds(0.5);
    auto coins = LiveCoins();
    ASSERT_EQ(coins.size(), 3u);
    for (GameObject* c : coins) EXPECT_EQ(RectOf(*c)->anchoredPosition(), (Vec2{0, 0}));
}

TEST_F(Coins, CrowdRunPopsCoinsUpHoldsASecondThenSendsThemTogether) {
    CoinAnimator* a = Make();  // defaults: Crowd, 10 coins, 0.2 s apart, 0.2 s flights
    // Ten coins at 0.2 s make 2.0 s of spawning; one second of hold and a 0.2 s flight bring the
    // total to 3.2 s.
    EXPECT_FLOAT_EQ(a->Delay(), 3.2f);
    EXPECT_FLOAT_EQ(a->SpawnTimeDelay(), 2.0f);
    double t0 = Now();
    a->AnimateCoins();
    EXPECT_EQ(LiveCoins().size(), 1u) << "the first coin appears at once";
    w->Seconds(1.9);
    EXPECT_EQ(LiveCoins().size(), 10u);
    std::vector<Vec3> placed;
    float reach = 0;
    for (GameObject* c : LiveCoins()) {
        placed.push_back(c->transform().position());
        reach = std::max(reach, RectOf(*c)->anchoredPosition().Length());
    }
    EXPECT_GT(reach, 100.0f) << "the coins pop up scattered over the area";
    for (size_t i = 1; i < placed.size(); ++i) EXPECT_NE(placed[i], placed[0]) << "each in a place of its own";
    // The flights start at 3.0 s, so 2.95 is just before them, 3.1 is halfway through and 3.23 is
    // just after the landing.
    w->Seconds(2.95 - (Now() - t0));
    auto coins = LiveCoins();
    ASSERT_EQ(coins.size(), 10u);
    for (size_t i = 0; i < coins.size(); ++i) EXPECT_EQ(coins[i]->transform().position(), placed[i]) << "still holding";
    w->Seconds(3.1 - (Now() - t0));
    EXPECT_EQ(LiveCoins().size(), 10u) << "all in flight";
    EXPECT_EQ(world().RoutinesOf(*a), 0) << "the run's routine ends once the flights start";
    w->Seconds(3.23 - (Now() - t0));
    EXPECT_TRUE(LiveCoins().empty()) << "every coin landed by Delay() = 3.2 s";
}

TEST_F(Coins, QueueRunStreamsFromTheOriginOneCoinPerDelay) {
    CoinAnimator* a = Make([](CoinAnimator& c) { c._coinSimulationType = CoinSimulationType::Linear; });
    std::vector<Ref<GameObject>> seen;
    std::vector<double> madeAt;
    // Notes the time at which each coin is first seen. Holding Refs matters: a landed coin's Ref
    // is empty, so a new coin that reuses its address is not taken for a known one.
    auto track = [&] {
        for (GameObject* c : LiveCoins()) {
            bool known = false;
            for (auto& s : seen) known = known || s.Get() == c;
            if (!known) {
                seen.emplace_back(c);
                madeAt.push_back(Now());
            }
        }
    };
    double t0 = Now();
    a->AnimateCoins();
    track();
    ASSERT_EQ(LiveCoins().size(), 1u);
    GameObject* first = LiveCoins()[0];
    EXPECT_EQ(first->transform().position(), origin->transform().position()) << "a coin starts at the origin";
    EXPECT_EQ(world().tweens().CountOn(*first), 1) << "it leaves at once";
    const Vec3 halfway = (origin->transform().position() + counter->transform().position()) * 0.5f;
    Ref<GameObject> firstRef(first);
    w->Frames(9);  // 0.1 s: half its flight
    track();
    ASSERT_TRUE(firstRef);
    EXPECT_LT(Distance(firstRef->transform().position(), halfway), 0.5f) << "straight toward the counter";
    // Steps one frame at a time because a coin lives only 0.2 s and its first sighting has to be
    // timed closely. The last one leaves at 1.8 s and lands at 2.0 s, inside the 2.3 s limit.
    while (Now() - t0 < 2.3) {
        w->Frames(1);
        track();
    }
    ASSERT_EQ(madeAt.size(), 10u);
    EXPECT_NEAR(madeAt.back() - madeAt.front(), 1.8, 0.02) << "the last coin leaves 1.8 s after the first";
    EXPECT_TRUE(LiveCoins().empty());
    EXPECT_EQ(world().RoutinesOf(*a), 0);
}

// The first coin appears at 0, leaves at 0.2 s and lands at 0.4 s. The waits stop at 0.18, 0.3 and
// 0.42 s to catch it waiting, in flight and gone; by 0.65 s the second has landed too.
TEST_F(Coins, MixRunSendsEachCoinOneDelayAfterItAppears) {
    CoinAnimator* a = Make([](CoinAnimator& c) {
        c._coinSimulationType = CoinSimulationType::Both;
        c._amount = 2;
    });
    double t0 = Now();
    a->AnimateCoins();
    ASSERT_EQ(LiveCoins().size(), 1u);
    Ref<GameObject> first(LiveCoins()[0]);
    Vec2 start = RectOf(*first)->anchoredPosition();
    EXPECT_GT(start.Length(), 1.0f) << "it pops up somewhere in the area";
    w->Seconds(0.18 - (Now() - t0));
    EXPECT_EQ(RectOf(*first)->anchoredPosition(), start) << "it waits _delay seconds before leaving";
    // Taken while the coin still waits, so the later distance divided by this one is the share of
    // the flight left.
    const Vec3 from = first->transform().position();
    w->Seconds(0.3 - (Now() - t0));
    ASSERT_TRUE(first);
    // On its way to the counter: about half the distance is left.
    const Vec3 to = counter->transform().position();
    const float left = Distance(first->transform().position(), to) / Distance(from, to);
    EXPECT_GT(left, 0.4f);
    EXPECT_LT(left, 0.7f);
    w->Seconds(0.42 - (Now() - t0));
    EXPECT_FALSE(first) << "landed after _delay + the flight";
    w->Seconds(0.65 - (Now() - t0));
    EXPECT_TRUE(LiveCoins().empty());
}

TEST_F(Coins, LandingDestroysTheCoinAndShakesTheDestination) {
    CoinAnimator* a = Make([](CoinAnimator& c) {
        c._coinSimulationType = CoinSimulationType::Linear;
        c._amount = 1;
    });
    a->AnimateCoins();
    Ref<GameObject> coin(LiveCoins()[0]);
    // Just past the 0.2 s flight. The shake lasts 0.2 / 1 = 0.2 s, so the nine frames below (0.1
    // s) fall within it and the last wait ends at about 0.42 s, after it is over.
    w->Seconds(0.21);
    EXPECT_FALSE(coin);
    EXPECT_EQ(world().tweens().CountOn(*counter), 1) << "a shake of _delay / _amount seconds";
    // Keeps the largest offset seen, as a single frame of a shake may lie close to rest.
    float shaken = 0;
    for (int frame = 0; frame < 9; ++frame) {
        w->Frames(1);
        const Vec3 d = counter->transform().localScale() - Vec3{1, 1, 1};
        EXPECT_LE(std::fabs(d.x), 0.125f);
        EXPECT_LE(std::fabs(d.y), 0.125f);
        EXPECT_EQ(d.z, 0.0f) << "_shakeAmount has no z";
        shaken = std::max({shaken, std::fabs(d.x), std::fabs(d.y)});
    }
    EXPECT_GT(shaken, 0.01f) << "the counter shakes";
    w->Seconds(0.11);
    EXPECT_EQ(world().tweens().CountOn(*counter), 0);
    EXPECT_EQ(counter->transform().localScale(), (Vec3{1, 1, 1}));
}

TEST_F(Coins, NoCoinsMeansNoShakeAndShortRuns) {
    struct Case {
        CoinSimulationType type;
        bool waitsASecond;
    } cases[] = {
        {CoinSimulationType::Crowd, true}, {CoinSimulationType::Linear, false}, {CoinSimulationType::Both, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        CoinAnimator* a = Make([&](CoinAnimator& x) {
            x._coinSimulationType = c.type;
            x._amount = 0;
        });
        a->AnimateCoins();
        EXPECT_EQ(world().RoutinesOf(*a), c.waitsASecond ? 1 : 0);
        w->Seconds(0.9);
        EXPECT_EQ(world().RoutinesOf(*a), c.waitsASecond ? 1 : 0);
        w->Seconds(0.15);
        EXPECT_EQ(world().RoutinesOf(*a), 0);
        EXPECT_TRUE(LiveCoins().empty());
        EXPECT_EQ(world().tweens().CountOn(*counter), 0);
        world().DestroyImmediate(holder);
        world().DestroyImmediate(canvas);
        // Both were children of the canvas just destroyed, so the old pointers would dangle.
        counter = origin = nullptr;
    }
}

TEST_F(Coins, AnUnknownSimulationTypeStartsNothing) {
    CoinAnimator* a = Make([](CoinAnimator& c) { c._coinSimulationType = static_cast<CoinSimulationType>(7); });
    a->AnimateCoins();
    EXPECT_EQ(world().RoutinesOf(*a), 0);
    w->Seconds(1);
    EXPECT_TRUE(LiveCoins().empty());
}

TEST_F(Coins, OverlappingRunsEachLandTheirOwnCoins) {
    CoinAnimator* a = Make([](CoinAnimator& c) {
        c._coinSimulationType = CoinSimulationType::Linear;
        c._amount = 3;
        c._timeToReachDestination = 0.5f;
    });
    a->AnimateCoins();
    Ref<GameObject> firstOfRunOne(LiveCoins()[0]);
    w->Seconds(0.1);
    a->AnimateCoins();
    Ref<GameObject> firstOfRunTwo;
    // At 0.1 s run one has not yet made its second coin, due at 0.2 s, so the one other live coin
    // belongs to run two.
    for (GameObject* c : LiveCoins())
        if (c != firstOfRunOne.Get()) firstOfRunTwo = c;
    ASSERT_TRUE(firstOfRunTwo);
    w->Seconds(0.42);  // run one's first coin has landed, run two's has not
    EXPECT_FALSE(firstOfRunOne);
    EXPECT_TRUE(firstOfRunTwo);
    EXPECT_EQ(world().RoutinesOf(*a), 2);
    w->Seconds(0.2);
    EXPECT_FALSE(firstOfRunTwo);
    w->Seconds(1.0);
    EXPECT_TRUE(LiveCoins().empty()) << "all six coins landed";
}

TEST_F(Coins, AMissingTemplateWarnsNamingTheObjectAndMakesNoCoins) {
    CoinAnimator* a = Make();
    // The template is removed after set-up, so the run itself has to notice. Ten coins were asked
    // for, yet one warning is expected, not one per coin.
    world().DestroyImmediate(a->_coinImage.Get());
    a->AnimateCoins();
    w->Seconds(0.5);
    EXPECT_TRUE(LiveCoins().empty());
    EXPECT_EQ(log.Count(LogLevel::Warning, "CoinAnimator (Coins)"), 1);
    EXPECT_TRUE(log.Contains("coin template is empty"));
}

TEST_F(Coins, AMissingDestinationWarnsAndMakesNoCoins) {
    CoinAnimator* b = Make([](CoinAnimator& c) { c._coinSimulationType = CoinSimulationType::Linear; });
    // Cleared after Make, so the creation step saw a destination and the check has to happen when
    // a run is asked for.
    b->_destination.Reset();
    b->AnimateCoins();
    w->Seconds(0.5);
    EXPECT_TRUE(LiveCoins().empty());
    EXPECT_EQ(log.Count(LogLevel::Warning, "_destination is empty"), 1);
}

TEST_F(Coins, ASecondAnimatorIsRemoved) {
    Make();
    GameObject* first = holder;
    holder = nullptr;
    Ref<GameObject> second(world().CreateObject("MoreCoins"));
    // This object is active, unlike the one in Make, so the creation step meets the existing
    // instance at once. The Ref lets the test see the object disappear after the next frame.
    second->AddComponent<CoinAnimator>();
    w->Frames(1);
    EXPECT_EQ(CoinAnimator::Instance(), first->GetComponent<CoinAnimator>());
    EXPECT_FALSE(second) << "removed with its object";
}

}  // namespace
