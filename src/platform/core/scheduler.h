// The world's scheduler: sequence routines (coroutines hosted by a component) and timed calls
// (a function called once after a delay, optionally owned by an object). The World owns one and
// runs it each frame after Update: routines whose waits ended resume, then due timed calls fire.
// Game code reaches it through the World (StartRoutine, CallLater, Invoke, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/time.h"

namespace engine {

class Component;
class Object;

struct TimedCallId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
};

class Scheduler {
public:
    explicit Scheduler(const Time& time);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // --- Timed calls ---------------------------------------------------------------------
    // Calls `fn` once after `seconds` of game time (real time with `realtime`). With an owner the
    // call is dropped if the owner is destroyed first.
    TimedCallId CallLater(float seconds, std::function<void()> fn, Object* owner = nullptr, bool realtime = false);
    void CancelCall(TimedCallId id);
    void CancelCalls(Object* owner);
    int PendingCalls() const;
    // Fires the calls that are due (in the order they were made).
    void RunTimedCalls();
    // Drops the calls without a living owner: they belong to the scene being unloaded.
    void DropSceneCalls();

    // --- Routines ------------------------------------------------------------------------
    // Starts a routine on an active host and runs it up to its first wait; none if the host is
    // inactive or being destroyed, or the routine ended at once.
    RoutineId StartRoutine(Component& host, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(Component& host);
    int RunningRoutines() const;
    int RoutinesOf(const Component& host) const;
    // Resumes the routines whose waits ended; routines of gone or inactive hosts end.
    void ResumeRoutines();

    // Ends every routine and drops every call (the world is going away).
    void Clear();

private:
    struct RoutineState;
    struct TimedCall;
    bool ResumeRoutine(RoutineState& r);

    const Time& time_;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::vector<std::unique_ptr<TimedCall>> calls_;
    uint32_t nextRoutine_ = 1;
    uint32_t nextCall_ = 1;
};

}  // namespace engine
