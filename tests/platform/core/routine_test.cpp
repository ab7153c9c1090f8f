/*
 * Checks when coroutines run, wait and end. The coroutines below add a log entry between their
 * waits, so the size of the log tells how far one got. Each test starts them on a Recorder host,
 * moves the world clock on and compares the log, and some also compare the number of routines
 * still running.
 */
#include <gtest/gtest.h>

#include "platform/core/test_components.h"
#include "support/test_world.h"

using namespace engine;
using core_test::Recorder;

namespace {

// Pairs of a label and the world time; routines whose timing isn't checked store 0.
struct Steps {
    std::vector<std::pair<std::string, double>> log;
};

// The coroutine frame holds these references, not copies, so the world and the log must live as
// long as the routine can be resumed.
Routine Sequence(World& w, Steps& s) {
    s.log.push_back({"start", w.time().time});
    co_await WaitSeconds{0.12f};
    s.log.push_back({"after 0.12", w.time().time});
    co_await NextFrame{};
    s.log.push_back({"next frame", w.time().time});
    co_await WaitSeconds{0.38f};
    s.log.push_back({"after 0.38", w.time().time});
}

Routine Child(Steps& s) {
    co_await WaitSeconds{0.1f};
    s.log.push_back({"child", 0});
}

Routine Parent(Steps& s) {
    co_await Child(s);
    s.log.push_back({"parent", 0});
}

Routine StopsItself(Component& host, Steps& s) {
    s.log.push_back({"before", 0});
    co_await NextFrame{};
    // Stopping from inside must not cut the running code short: the next line still logs, and the
    // routine ends at the following co_await.
    host.StopAllCoroutines();
    s.log.push_back({"after stop", 0});
    co_await NextFrame{};
    s.log.push_back({"never", 0});
}

}  // namespace

class Routines : public ::testing::Test {
protected:
    void SetUp() override { core_test::RegisterTestTypes(); }
    havoc_test::TestWorld w;
};

TEST_F(Routines, RunAtOnceThenResumeWhenEachWaitEnds) {
    auto* host = w->CreateObject("H")->AddComponent<Recorder>();
    Steps s;
    host->StartCoroutine(Sequence(*w, s));
    ASSERT_EQ(s.log.size(), 1u) << "runs at once up to the first wait";
    // Nine frames of 1/90 s, still short of the 0.12 s wait.
    w.Seconds(0.1);
    EXPECT_EQ(s.log.size(), 1u);
    w.Frames(2);  // 0.122 s: the first frame at or past 0.12
    ASSERT_EQ(s.log.size(), 2u);
    EXPECT_GE(s.log[1].second, 0.12 - 1e-6);
    // A wait ends on a frame, so it may be late by up to one: between 0.12 and about 0.131 s. The
    // 1e-6 absorbs rounding.
    EXPECT_LT(s.log[1].second, 0.12 + 1.0 / 90 + 1e-6);
    w.Frames(1);
    ASSERT_EQ(s.log.size(), 3u);
    w.Seconds(0.5);
    ASSERT_EQ(s.log.size(), 4u);
    EXPECT_GE(s.log[3].second - s.log[2].second, 0.38 - 1e-6);
    EXPECT_EQ(w->RunningRoutines(), 0);
}

TEST_F(Routines, EndWithTheirHostAndWithStopAll) {
    GameObject* go = w->CreateObject("H");
    auto* host = go->AddComponent<Recorder>();
    Steps s1, s2;
    host->StartCoroutine(Sequence(*w, s1));
    host->StartCoroutine(Sequence(*w, s2));
    EXPECT_EQ(w->RoutinesOf(*host), 2);
    host->StopAllCoroutines();
    EXPECT_EQ(w->RoutinesOf(*host), 0);
    Steps s3;
    host->StartCoroutine(Sequence(*w, s3));
    // The host goes at the end of the next frame, long before the first 0.12 s wait is over, so s3
    // keeps only its "start" entry.
    w->Destroy(go);
    w.Seconds(1);
    EXPECT_EQ(s1.log.size(), 1u);
    EXPECT_EQ(s3.log.size(), 1u);
    EXPECT_EQ(w->RunningRoutines(), 0);
}

TEST_F(Routines, DeactivatingTheHostObjectStopsItsRoutines) {
    GameObject* go = w->CreateObject("H");
    auto* host = go->AddComponent<Recorder>();
    Steps s;
    host->StartCoroutine(Sequence(*w, s));
    go->SetActive(false);
    // Switching the object back on doesn't revive the stopped routine; the log stays at one entry
    // through the next second.
    go->SetActive(true);
    w.Seconds(1);
    EXPECT_EQ(s.log.size(), 1u);
    go->SetActive(false);
    EXPECT_FALSE(host->StartCoroutine(Sequence(*w, s))) << "an inactive host starts nothing";
}

TEST_F(Routines, AwaitingAChildResumesWhenItEnds) {
    auto* host = w->CreateObject("H")->AddComponent<Recorder>();
    Steps s;
    host->StartCoroutine(Parent(s));
    w.Seconds(0.3);
    ASSERT_EQ(s.log.size(), 2u);
    EXPECT_EQ(s.log[0].first, "child");
    EXPECT_EQ(s.log[1].first, "parent");
}

TEST_F(Routines, ARoutineMayStopItsOwnHostsRoutines) {
    auto* host = w->CreateObject("H")->AddComponent<Recorder>();
    Steps s;
    host->StartCoroutine(StopsItself(*host, s));
    w.Frames(5);
    ASSERT_EQ(s.log.size(), 2u);
    EXPECT_EQ(s.log[1].first, "after stop");
    EXPECT_EQ(w->RunningRoutines(), 0);
}
