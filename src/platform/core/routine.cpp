// Sequence routines: what a routine's waits record for the scheduler to act on.
#include "platform/core/routine.h"

#include <string>

#include "platform/base/log.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        log::Error("Routine failed with an unknown exception");
    }
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(WaitSeconds w) {
    wait.kind = RoutineWait::Kind::Seconds;
    wait.until = w.seconds;  // relative here; the world makes it absolute
    wait.realtime = w.realtime;
    return {};
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(NextFrame) {
    wait.kind = RoutineWait::Kind::Frame;
    return {};
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(Routine&& child) {
    // The world starts the child on the same host and resumes this routine when it has ended.
    wait.kind = RoutineWait::Kind::Child;
    wait.child = 0;
    pendingChild = child.Release();
    return {};
}

}  // namespace engine
