/*
 * Checks the static icon animator, which flies a sprite from one point to another and hides it on
 * arrival. Icons are kept in a shared pool used as a queue: a call looks at the head, reuses it if
 * it has landed and moves it to the tail, or adds a new icon if it is still flying. The icons live
 * under the object named MainCanvas, and the pool belongs to the loaded scene, so a scene load
 * starts it again. Tests advance game time between calls to decide whether the head is free.
 */
#include "game/ui/hud_fixture.h"
#include "kit/IconAnimator.h"
#include "platform/ui/procedural_sprites.h"

using namespace engine;
using QUORIX::IconAnimator;

namespace {

// MainCanvas is found by name; the second root shows that an unrelated object does not disturb the
// lookup.
const char* kScene = R"({"objects": [{"name": "MainCanvas"}, {"name": "Other"}]})";

class Icons : public hud_test::Fixture {
protected:
    void SetUp() override { ASSERT_TRUE(w->LoadText(kScene)); }
    // Counts the living marker objects at the scene root. There should be one however many icons
    // fly, and also one after a scene load followed by a new call.
    int Markers() {
        int n = 0;
        for (GameObject* r : world().Roots()) n += r->name == "IconAnimator_Global" && r->IsAlive();
        return n;
    }
    // Index 0 is the head, the next candidate for reuse, and the last index is the icon used most
    // recently. The index is not checked, so tests assert the pool size first where it is in
    // doubt.
    GameObject* Icon(size_t i) { return IconAnimator::Pool()[i].Get(); }
    const Vec3 from{100, 200, 0};
    const Vec3 to{500, 900, 0};
};

TEST_F(Icons, FirstCallMakesTheMarkerAndAnIconUnderMainCanvas) {
    auto star = MakeBuiltinSprite("star");
    IconAnimator::AnimateIcon(star, from, to);
    EXPECT_EQ(Markers(), 1);
    ASSERT_EQ(IconAnimator::Pool().size(), 1u);
    GameObject* icon = Icon(0);
    EXPECT_EQ(icon->name, "Icon");
    EXPECT_EQ(icon->transform().parent(), &world().Find("MainCanvas")->transform());
    EXPECT_EQ(icon->transform().position(), from);
    EXPECT_EQ(RectOf(*icon)->size(), (Vec2{100, 100}));
    EXPECT_NE(icon->GetComponent<CanvasRenderer>(), nullptr);
    Image* image = icon->GetComponent<Image>();
    EXPECT_EQ(image->sprite, star);
    EXPECT_TRUE(image->preserveAspect);
}

TEST_F(Icons, DefaultsFlyForOneSecondWithoutDelayAndHideOnArrival) {
    IconAnimator::AnimateIcon(MakeBuiltinSprite("star"), from, to);
    GameObject* icon = Icon(0);
    w->Seconds(0.5);
    // Halfway through the default second x is 100 + 400 * 0.5 = 300. The tolerance of 10 units
    // equals 0.025 s of flight and absorbs the frame steps.
    EXPECT_NEAR(icon->transform().position().x, 300, 10);
    EXPECT_TRUE(icon->activeSelf());
    w->Seconds(0.52);
    EXPECT_EQ(icon->transform().position(), to);
    EXPECT_FALSE(icon->activeSelf());
}

TEST_F(Icons, DelayedFlightHidesAfterTimePlusDelay) {
    // A flight of 0.5 s after a delay of 0.25 s ends at 0.75 s. The checks fall at 0.20 s, 0.73 s
    // and 0.77 s, close on either side of that end.
    IconAnimator::AnimateIcon(MakeBuiltinSprite("star"), from, to, 0.5f, 0.25f);
    GameObject* icon = Icon(0);
    w->Seconds(0.2);
    EXPECT_EQ(icon->transform().position(), from) << "waiting out the delay";
    w->Seconds(0.53);
    EXPECT_TRUE(icon->activeSelf());
    w->Seconds(0.04);
    EXPECT_FALSE(icon->activeSelf()) << "hidden 0.75 s after the call";
}

TEST_F(Icons, PoolGrowsOnlyWhileItsHeadStillFlies) {
    IconAnimator::AnimateIcon(MakeBuiltinSprite("star"), from, to);
    // The first icon flies from 0 to 1 s and the second from 0.2 to 1.2 s. The third call comes at
    // 1.05 s, when the head is free and the other icon is not.
    w->Seconds(0.2);
    IconAnimator::AnimateIcon(MakeBuiltinSprite("coin"), from, to);
    EXPECT_EQ(IconAnimator::Pool().size(), 2u) << "the first icon is still flying";
    // The pointer is taken before the reuse because the icon's index changes from 0 to 1 when it
    // moves to the tail.
    GameObject* first = Icon(0);
    w->Seconds(0.85);  // the first has landed, the second still flies
    EXPECT_FALSE(first->activeSelf());
    auto circle = MakeBuiltinSprite("circle");
    IconAnimator::AnimateIcon(circle, {0, 0, 0}, to, 0.5f);
    ASSERT_EQ(IconAnimator::Pool().size(), 2u) << "the landed head is reused";
    EXPECT_EQ(Icon(1), first) << "and goes to the tail";
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->transform().position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(first->GetComponent<Image>()->sprite, circle);
    // A second tween here would mean that the reused icon is still being moved by something
    // besides its new flight.
    EXPECT_EQ(world().tweens().CountOn(*first), 1) << "one move tween";
    w->Seconds(0.52);
    EXPECT_FALSE(first->activeSelf()) << "hidden after its new time";
    EXPECT_EQ(first->transform().position(), to);
}

TEST_F(Icons, ReuseKeepsThePoolAtOneIcon) {
    for (int i = 0; i < 4; ++i) {
        // Each flight takes 0.3 s and the wait is 0.35 s, so the head has landed before every
        // following call.
        IconAnimator::AnimateIcon(MakeBuiltinSprite("star"), from, to, 0.3f);
        w->Seconds(0.35);
    }
    EXPECT_EQ(IconAnimator::Pool().size(), 1u);
    int icons = 0;
    // The scene is counted as well as the pool, since an icon dropped from the pool but left under
    // the canvas would not show in the pool size.
    for (Transform* t : world().Find("MainCanvas")->transform().children()) icons += t->gameObject().name == "Icon";
    EXPECT_EQ(icons, 1);
}

TEST_F(Icons, ASceneLoadStartsAFreshPool) {
    IconAnimator::AnimateIcon(MakeBuiltinSprite("star"), from, to);
    // No time passes between the two calls, so the first icon is still flying and the pool must
    // grow to two.
    IconAnimator::AnimateIcon(MakeBuiltinSprite("star"), from, to);
    ASSERT_EQ(IconAnimator::Pool().size(), 2u);
    // This reference turns false when its object is destroyed, which a raw pointer could not show
    // after the scene load.
    Ref<GameObject> oldIcon(Icon(0));
    ASSERT_TRUE(w->LoadText(kScene));
    EXPECT_FALSE(oldIcon) << "the icons went with the scene";
    IconAnimator::AnimateIcon(MakeBuiltinSprite("star"), from, to);
    EXPECT_EQ(Markers(), 1);
    ASSERT_EQ(IconAnimator::Pool().size(), 1u);
    EXPECT_EQ(Icon(0)->transform().parent(), &world().Find("MainCanvas")->transform()) << "the new scene's root";
}

TEST_F(Icons, ASceneWithoutMainCanvasWarnsAndStillFlies) {
    ASSERT_TRUE(w->LoadText(R"({"objects": [{"name": "Other"}]})"));
    IconAnimator::AnimateIcon(MakeBuiltinSprite("star"), from, to, 0.2f);
    EXPECT_EQ(log.Count(LogLevel::Warning, "MainCanvas"), 1);
    GameObject* icon = Icon(0);
    // Without a canvas the icon has no parent and stands at the scene root, where the flight and
    // its timing work as usual.
    EXPECT_EQ(icon->transform().parent(), nullptr);
    w->Seconds(0.25);
    EXPECT_EQ(icon->transform().position(), to);
}

}  // namespace
