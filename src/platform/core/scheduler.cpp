// The world's scheduler: routines and timed calls, resumed and fired once a frame.
#include "platform/core/scheduler.h"

#include <algorithm>
#include <string>

#include "platform/base/log.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace engine {

// One started routine. It owns the coroutine frame through handle, and whoever destroys the frame
// also clears the handle so that it is not destroyed twice.
struct Scheduler::RoutineState {
    uint32_t id = 0;
    Ref<Component> host;
    Routine::Handle handle{};
    RoutineWait wait;
    // The frame of the last step; the routine goes on in a later frame at the earliest.
    int frameYielded = 0;
    // Marks the entry for removal. It stays in the list until ResumeRoutines sweeps, so that
    // indices hold during a pass.
    bool dead = false;
    // True while the coroutine is executing. Its frame must not be destroyed then, so a stop only
    // sets dead and ResumeRoutine destroys it afterwards.
    bool running = false;
};

struct Scheduler::TimedCall {
    uint32_t id = 0;
    double fireAt = 0;
    bool realtime = false;
    // Tells a call that never had an owner, which may fire, from one whose owner is gone, which
    // must not.
    bool hasOwner = false;
    Ref<Object> owner;
    std::function<void()> fn;
    bool dead = false;
};

// --- Timed calls ---------------------------------------------------------------------------

TimedCallId Scheduler::CallLater(float seconds, std::function<void()> fn, Object* owner, bool realtime) {
    auto c = std::make_unique<TimedCall>();
    c->id = nextCall_++;
    c->realtime = realtime;
    // A negative delay counts as 0. At time 10, a delay of 0.5 fires at 10.5 and one of -1 at 10,
    // on the next run of the timed calls.
    c->fireAt = (realtime ? time_.unscaledTime : time_.time) + std::max(0.f, seconds);
    c->hasOwner = owner != nullptr;
    if (owner) c->owner = Ref<Object>(owner);
    c->fn = std::move(fn);
    TimedCallId id{c->id};
    calls_.push_back(std::move(c));
    return id;
}

// Only marks the call, since erasing here would shift the list under RunTimedCalls when a callback
// cancels. An unknown id does nothing.
void Scheduler::CancelCall(TimedCallId id) {
    for (auto& c : calls_)
        if (c->id == id.value) c->dead = true;
}

void Scheduler::CancelCalls(Object* owner) {
    for (auto& c : calls_)
        if (c->hasOwner && c->owner.Get() == owner) c->dead = true;
}

int Scheduler::PendingCalls() const {
    int n = 0;
    for (auto& c : calls_) n += !c->dead;
    return n;
}

// Fires due calls in the order they were added, not by due time. The count is taken first, so
// calls added by a callback wait for the next run; the second bound ends the loop if a callback
// empties the list.
void Scheduler::RunTimedCalls() {
    size_t n = calls_.size();
    for (size_t i = 0; i < n && i < calls_.size(); ++i) {
        TimedCall& c = *calls_[i];
        if (c.dead) continue;
        if (c.hasOwner && !c.owner) {
            c.dead = true;
            continue;
        }
        double now = c.realtime ? time_.unscaledTime : time_.time;
        // The small tolerance keeps rounding from delaying a call by a frame: one due at 10.5
        // fires at 10.4999999995.
        if (now + 1e-9 < c.fireAt) continue;
        // Marked dead and moved out before running, so the call cannot fire twice and its function
        // outlives the entry if the callback clears the list.
        c.dead = true;
        auto fn = std::move(c.fn);
        if (fn) fn();
    }
    calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](auto& c) { return c->dead; }), calls_.end());
}

// Keeps only calls whose owner still exists; calls without an owner are dropped too.
void Scheduler::DropSceneCalls() {
    for (auto& c : calls_)
        if (!c->hasOwner || !c->owner) c->dead = true;
}

// --- Routines ------------------------------------------------------------------------------

RoutineId Scheduler::StartRoutine(Component& host, Routine routine) {
    if (!routine.Valid()) return {};
    // The routine is refused before its first step, and the parameter's destructor frees its
    // frame.
    if (!host.gameObject().activeInHierarchy() || host.IsDestroyPending()) {
        log::WarningOnce(
            "routine-inactive:" + host.gameObject().Path(),
            "Coroutine couldn't be started because the game object '" + host.gameObject().name + "' is inactive!");
        return {};
    }
    auto st = std::make_unique<RoutineState>();
    st->id = nextRoutine_++;
    st->host = Ref<Component>(&host);
    // Release hands the frame to the state; otherwise the parameter would destroy it on return.
    st->handle = routine.Release();
    RoutineState* raw = st.get();
    routines_.push_back(std::move(st));
    uint32_t id = raw->id;
    // Run at once up to the first wait. The vector may grow meanwhile, so look it up again.
    ResumeRoutine(*raw);
    // An id of 0 also comes back when the routine ended in its first step, so it does not by
    // itself mean a failed start.
    for (auto& r : routines_)
        if (r->id == id) return r->dead ? RoutineId{} : RoutineId{id};
    return {};
}

// Runs one step and returns true if the routine is now waiting. The id and handle are copied first
// because the state may be gone after the step.
bool Scheduler::ResumeRoutine(RoutineState& r) {
    uint32_t id = r.id;
    Routine::Handle h = r.handle;
    r.running = true;
    h.resume();
    // `r` may have moved if routines_ grew; find it again.
    RoutineState* st = nullptr;
    for (auto& x : routines_)
        if (x->id == id) {
            st = x.get();
            break;
        }
    if (!st) return false;
    st->running = false;
    // A finished coroutine stays suspended at its end, so its frame must be destroyed here. The
    // same goes for one stopped during its own step.
    if (st->dead || h.done()) {
        st->dead = true;
        if (st->handle) {
            st->handle.destroy();
            st->handle = {};
        }
        return false;
    }
    auto& p = h.promise();
    st->wait = p.wait;
    st->frameYielded = time_.frameCount;
    // Turns the relative wait into a due time: WaitSeconds{0.12f} awaited at time 20 is due at
    // about 20.12.
    if (st->wait.kind == RoutineWait::Kind::Seconds)
        st->wait.until = (st->wait.realtime ? time_.unscaledTime : time_.time) + st->wait.until;
    p.wait = {};
    return true;
}

// Goes once over the routines present at the start; those started meanwhile had their first step
// in StartRoutine and are next looked at in the following pass.
void Scheduler::ResumeRoutines() {
    size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineState* r = routines_[i].get();
        if (r->dead || r->running) continue;
        Component* host = r->host.Get();
        // An inactive host ends the routine rather than pausing it, so activating the host again
        // does not bring it back.
        if (!host || host->IsDestroyPending() || !host->gameObject().activeInHierarchy()) {
            r->dead = true;
            if (r->handle) {
                r->handle.destroy();
                r->handle = {};
            }
            continue;
        }
        // A child routine requested by the last step is started first.
        if (r->wait.kind == RoutineWait::Kind::Child && r->wait.child == 0) {
            // Takes ownership of the child. The promise's pointer is cleared next, or its
            // destructor would destroy the same frame again.
            Routine child(r->handle.promise().pendingChild);
            r->handle.promise().pendingChild = {};
            uint32_t parentId = r->id;
            RoutineId cid = StartRoutine(*host, std::move(child));
            for (auto& x : routines_)
                if (x->id == parentId) {
                    r = x.get();
                    break;
                }
            // UINT32_MAX stands for a child that ended at once or could not start. A 0 would read
            // as not yet started.
            r->wait.child = cid.value ? cid.value : UINT32_MAX;
            r->frameYielded = time_.frameCount;
            continue;
        }
        // Holds for zero-length waits too: a routine that yielded in frame 7 goes on in frame 8 at
        // the earliest.
        if (time_.frameCount <= r->frameYielded) continue;
        bool ready = false;
        switch (r->wait.kind) {
            case RoutineWait::Kind::None:
            case RoutineWait::Kind::Frame: ready = true; break;
            case RoutineWait::Kind::Seconds:
                ready = (r->wait.realtime ? time_.unscaledTime : time_.time) + 1e-9 >= r->wait.until;
                break;
            case RoutineWait::Kind::Child: {
                ready = true;
                // A child that is dead or no longer listed has ended. It sits after its parent in
                // the list, so the parent notices in the next pass.
                if (r->wait.child != UINT32_MAX)
                    for (auto& x : routines_)
                        if (x->id == r->wait.child && !x->dead) {
                            ready = false;
                            break;
                        }
                break;
            }
        }
        if (ready) ResumeRoutine(*r);
    }
    // A dead routine that is still running stays, because ResumeRoutine must find it again to
    // destroy its frame.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& r) { return r->dead && !r->running; }),
                    routines_.end());
}

// Stops this routine only: a child it has already started has its own entry and runs on, while one
// not yet started is destroyed with the frame.
void Scheduler::StopRoutine(RoutineId id) {
    for (auto& r : routines_)
        if (r->id == id.value && !r->dead) {
            r->dead = true;
            if (!r->running && r->handle) {
                r->handle.destroy();
                r->handle = {};
            }
        }
}

void Scheduler::StopRoutines(Component& host) {
    for (auto& r : routines_)
        if (!r->dead && r->host.RawPtr() == &host) {
            r->dead = true;
            if (!r->running && r->handle) {
                r->handle.destroy();
                r->handle = {};
            }
        }
}

// Counts routines that are waiting as well as executing; dead ones not yet swept are left out.
int Scheduler::RunningRoutines() const {
    int n = 0;
    for (auto& r : routines_) n += !r->dead;
    return n;
}

int Scheduler::RoutinesOf(const Component& host) const {
    int n = 0;
    for (auto& r : routines_) n += !r->dead && r->host.Get() == &host;
    return n;
}

Scheduler::Scheduler(const Time& time) : time_(time) {}

Scheduler::~Scheduler() { Clear(); }

// Frames are destroyed by hand because a coroutine handle does not free its frame. The id counters
// are not reset, so an old id does not match a later routine or call.
void Scheduler::Clear() {
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    calls_.clear();
}

}  // namespace engine
