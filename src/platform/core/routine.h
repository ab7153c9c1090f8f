// Sequence routines as C++20 coroutines. A routine is started on a component (its host), runs
// at once until its first wait, and then resumes after the frame tick in which its wait ends:
//
//   Routine GameManager::Chase() {
//       ...; co_await WaitSeconds{0.12f};
//       ...; co_await NextFrame{};
//   }
//   StartCoroutine(Chase());
//
// Waits count game time (scaled) unless `realtime` is set. A routine ends when it returns, when
// its host stops it, or when the host (or its scene object) is destroyed or deactivated.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>

namespace engine {

struct WaitSeconds {
    float seconds = 0;
    bool realtime = false;
};
struct NextFrame {};

class Routine;

struct RoutineWait {
    enum class Kind { None, Seconds, Frame, Child } kind = Kind::None;
    double until = 0;
    bool realtime = false;
    uint32_t child = 0;  // routine id being awaited
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::coroutine_handle<promise_type> pendingChild{};
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        ~promise_type() {
            if (pendingChild) pendingChild.destroy();
        }

        struct Awaiter {
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(WaitSeconds w);
        Awaiter await_transform(NextFrame);
        // Awaiting another routine starts it on the same host and resumes when it has finished.
        Awaiter await_transform(Routine&& child);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }
    bool Valid() const { return static_cast<bool>(handle_); }

private:
    Handle handle_{};
};

// Identifies a started routine; 0 means none.
struct RoutineId {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const RoutineId&) const = default;
};

}  // namespace engine
