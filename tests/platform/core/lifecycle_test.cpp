/*
 * Checks the life of objects and components by stepping a world by hand and reading what Recorder
 * components left behind: hook names in the shared Journal(), tick counters and call counts. The
 * journal is one list for the whole process, so the fixture empties it before each test. A test
 * then builds objects, moves time on by frames or seconds and compares. The last test checks the
 * random generator and needs no world.
 */
#include <gtest/gtest.h>

#include "platform/core/test_components.h"
#include "support/test_world.h"

using namespace engine;
using core_test::Journal;
using core_test::Recorder;

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        // The world member is constructed before SetUp runs, so the types are registered after it
        // exists but before a test adds a component.
        core_test::RegisterTestTypes();
        Journal().clear();
    }
    havoc_test::TestWorld w;
};

TEST_F(Lifecycle, CreationHooksRunOnFirstActivationAndStartBeforeFirstTick) {
    GameObject* root = w->CreateObject("Root");
    GameObject* child = w->CreateObject("Child", &root->transform());
    // Deactivated before the component is added, so that AddComponent meets an inactive object and
    // runs no hook yet.
    child->SetActive(false);
    auto* r = child->AddComponent<Recorder>();
    // Hooks journal the label as it is when they run. Set any later than the activation below, the
    // entries would read "r.Awake" instead of "c.Awake".
    r->label = "c";
    EXPECT_TRUE(Journal().empty()) << "an inactive object creates nothing";
    child->SetActive(true);
    ASSERT_EQ(Journal(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    EXPECT_EQ(r->ticks, 0);
    // A single frame brings both Start and the first Update: the journal ends with c.Start and
    // ticks goes from 0 to 1.
    w.Frames(1);
    EXPECT_EQ(Journal().back(), "c.Start");
    EXPECT_EQ(r->ticks, 1);
    // Switching the parent off disables the child's components but leaves the child's own flag
    // alone, hence activeInHierarchy false and activeSelf true.
    root->SetActive(false);
    EXPECT_EQ(Journal().back(), "c.OnDisable");
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    w.Frames(2);
    EXPECT_EQ(r->ticks, 1) << "inactive objects do not tick";
}

TEST_F(Lifecycle, QuitIsDueToEveryComponentThatWasCreated) {
    auto make = [&](const std::string& label, GameObject* parent = nullptr) {
        GameObject* go = w->CreateObject(label, parent ? &parent->transform() : nullptr);
        auto* r = go->AddComponent<Recorder>();
        // Assigned after AddComponent returns, so a hook run inside that call would still be
        // journaled as "r"; the quit entries come later and carry this name.
        r->label = label;
        return go;
    };
    make("running");
    w.Frames(1);
    make("justCreated");  // as a scene loaded in the last frame: created, first frame not yet run
    make("disabled")->GetComponent<Recorder>()->SetEnabled(false);
    GameObject* off = w->CreateObject("Off");
    off->SetActive(false);
    make("neverCreated", off);  // on an inactive object: never created
    // No frame runs between here and Quit, so the object still awaits removal, and the expected
    // list shows that such an object gets no quit call.
    w->Destroy(make("destroyed"));
    Journal().clear();
    w->Quit();
    std::vector<std::string> quit;
    // Keeps only the quit lines, so the test fixes who is told and in which order, not what other
    // hooks Quit may run.
    for (const std::string& line : Journal())
        if (line.ends_with(".OnApplicationQuit")) quit.push_back(line);
    EXPECT_EQ(quit, (std::vector<std::string>{"running.OnApplicationQuit", "justCreated.OnApplicationQuit",
                                              "disabled.OnApplicationQuit"}));
    Journal().clear();
    w->Quit();
    EXPECT_TRUE(Journal().empty()) << "once";
}

// One second gives 50 physics steps, one per 0.02 s, spread over 90 frames of 1/90 s, so some
// frames run no step. The 90 paused frames then take ticks to 180 and leave fixedTicks at 50.
TEST_F(Lifecycle, PhysicsStepsFollowTheFixedClock) {
    auto* r = w->CreateObject("A")->AddComponent<Recorder>();
    w.Seconds(1.0);
    EXPECT_EQ(r->fixedTicks, 50);
    w->time().timeScale = 0;
    w.Frames(90);
    EXPECT_EQ(r->fixedTicks, 50) << "time scale 0 pauses physics";
    EXPECT_EQ(r->ticks, 90 + 90) << "frame ticks go on while paused";
}

TEST_F(Lifecycle, DestroyHappensAtEndOfFrameAndReferencesReadAbsent) {
    GameObject* a = w->CreateObject("A");
    auto* r = a->AddComponent<Recorder>();
    GameObject* child = w->CreateObject("Child", &a->transform());
    // A Ref turns false once its target is gone, while the raw pointers would dangle after the
    // frame, so the checks below go through the Refs. The child's Ref shows that destroying a
    // parent takes its children along.
    Ref<GameObject> ref(child);
    Ref<Recorder> rref(r);
    w->Destroy(a);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    w.Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(rref);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(Journal().back(), "r.OnDestroy");
    EXPECT_EQ(w->Find("A"), nullptr);
}

TEST_F(Lifecycle, SceneLookupFindsOnlyActiveObjects) {
    GameObject* a = w->CreateObject("A");
    a->SetActive(false);
    a->AddComponent<Recorder>();
    EXPECT_EQ(w->FindObjectOfType<Recorder>(), nullptr);
    GameObject* b = w->CreateObject("B");
    auto* rb = b->AddComponent<Recorder>();
    EXPECT_EQ(w->FindObjectOfType<Recorder>(), rb);
    // A's Recorder was added before B's but becomes active after it, so getting A's here shows
    // that activation order doesn't count.
    a->SetActive(true);
    EXPECT_EQ(w->FindObjectOfType<Recorder>(), a->GetComponent<Recorder>()) << "first in creation order";
}

TEST_F(Lifecycle, ReparentKeepsOrResetsWorldPlacement) {
    GameObject* p = w->CreateObject("P");
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetRotation(Quat::Euler(0, 90, 0));
    GameObject* c = w->CreateObject("C");
    c->transform().SetPosition({1, 2, 3});
    // With true the world placement is kept: C stays at (1, 2, 3), although its local values must
    // change under a moved and turned parent.
    c->transform().SetParent(&p->transform(), true);
    Vec3 wp = c->transform().position();
    EXPECT_NEAR(wp.x, 1, 1e-4);
    EXPECT_NEAR(wp.y, 2, 1e-4);
    EXPECT_NEAR(wp.z, 3, 1e-4);
    GameObject* d = w->CreateObject("D");
    d->transform().SetLocalPosition({0, 0, 1});
    // With false the local values are kept: (0, 0, 1) turned by 90° becomes (1, 0, 0), and the
    // parent's x of 10 makes that 11.
    d->transform().SetParent(&p->transform(), false);
    Vec3 dp = d->transform().position();  // forward of a 90° turn is +X
    EXPECT_NEAR(dp.x, 11, 1e-4);
    EXPECT_NEAR(dp.z, 0, 1e-4);
    EXPECT_EQ(p->transform().Find("D"), &d->transform());
    EXPECT_EQ(p->transform().GetChild(0), &c->transform());
}

TEST_F(Lifecycle, SceneReloadKeepsObjectsMarkedToSurvive) {
    havoc_test::TempDir content;
    content.Write("scenes/a.json", R"({"objects": [{"name": "Fresh", "components": [{"type": "Recorder"}]}]})");
    havoc_test::TestWorld tw(content.str());
    tw->CreateObject("Kept");
    GameObject* gone = tw->CreateObject("Gone");
    tw->DontDestroyOnLoad(tw->Find("Kept"));
    // The load destroys this object, so only a Ref can still be asked about it afterwards.
    Ref<GameObject> goneRef(gone);
    ASSERT_TRUE(tw->LoadSceneFile("scenes/a.json"));
    EXPECT_NE(tw->Find("Kept"), nullptr);
    EXPECT_FALSE(goneRef);
    EXPECT_NE(tw->Find("Fresh"), nullptr);
}

TEST_F(Lifecycle, TimedCallsFireOnceAfterTheirDelayAndDieWithTheirOwner) {
    GameObject* a = w->CreateObject("A");
    auto* r = a->AddComponent<Recorder>();
    int fired = 0;
    w->CallLater(0.5f, [&] { ++fired; });
    w->Invoke(*r, "Ping", 0.25f);
    GameObject* b = w->CreateObject("B");
    w->CallLater(
        0.3f, [&] { fired += 100; }, b);
    // Clock trace: at 0.2 s nothing is due, and B goes with its call for 0.3 s still waiting. At
    // 0.3 s Ping has run, and at 0.6 s the 0.5 s call has too. Had B's call survived, fired would
    // be 101.
    w.Seconds(0.2);
    EXPECT_EQ(r->calls, 0);
    w->Destroy(b);
    w.Seconds(0.1);
    EXPECT_EQ(r->calls, 1);
    w.Seconds(0.3);
    EXPECT_EQ(fired, 1);
    w.Seconds(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(r->calls, 1);
}

TEST_F(Lifecycle, SendMessageCallsOperationsByNameAndLogsAMissingOneOnce) {
    GameObject* a = w->CreateObject("A");
    auto* r = a->AddComponent<Recorder>();
    // The result counts the components that took the message: 1 here, 0 for an unknown name.
    EXPECT_EQ(w->SendMessage(*a, "SetValue", Value::Float(2.5f)), 1);
    EXPECT_FLOAT_EQ(r->lastValue, 2.5f);
    LogCapture cap;
    // Reset first, so that an earlier test can't have used up the single report expected below.
    log::ResetOnce();
    EXPECT_EQ(w->SendMessage(*a, "NoSuchOp"), 0);
    EXPECT_EQ(w->SendMessage(*a, "NoSuchOp"), 0);
    EXPECT_EQ(cap.Count("NoSuchOp"), 1);
}

TEST(Random, RangesAreInclusiveOrExclusiveAsDocumentedAndSeedable) {
    // Two generators with one seed must give the same sequence. Each draw from a is therefore
    // repeated on b, even where the result isn't compared, or the next comparison would be out of
    // step.
    Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        int v = a.Range(0, 3);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 3);
        EXPECT_EQ(v, b.Range(0, 3));
        // The upper bound is exclusive for integers, so Range(0, 1) can only give 0; the float
        // form may reach both ends.
        EXPECT_EQ(a.Range(0, 1), 0);
        b.Range(0, 1);
        float f = a.Range(2.f, 4.f);
        b.Range(2.f, 4.f);
        EXPECT_GE(f, 2.f);
        EXPECT_LE(f, 4.f);
        Vec2 c = a.InsideUnitCircle();
        b.InsideUnitCircle();
        EXPECT_LE(c.Length(), 1.0001f);
    }
}
