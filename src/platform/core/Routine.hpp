#pragma once
// Routines: C++20 coroutines that run on the main thread across frames.
//
//   Routine Blink() {
//       co_await Wait::Seconds(0.5f);          // game time, held while the time scale is 0
//       co_await Wait::RealSeconds(0.1f);      // real time, runs on at time scale 0
//       co_await Wait::NextFrame();
//       co_await Wait::Until([&] { return done; });
//       co_await OtherRoutine();               // runs it and waits for it to finish
//   }
//   handle = StartRoutine(Blink());
//
// A routine belongs to the component that started it and ends with its object's deactivation or
// destruction.

#include "platform/core/ObjectArena.hpp"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, EndOfFrame, FixedStep, GameSeconds, RealSeconds, Until, While, Child };

class Routine;

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    double seconds = 0;              // for the timed waits: how long, resolved to a deadline on suspend
    std::function<bool()> condition; // for Until / While
    std::coroutine_handle<> child;   // for Child: the routine to run and wait for
};

class Routine {
public:
    struct promise_type {
        WaitRequest wait;
        std::exception_ptr error;

        // Frames come from the object arena, which keeps freed blocks by size: a routine started
        // every kick reuses the frame of the last one instead of asking the heap each time.
        static void* operator new(std::size_t bytes) { return arena::Allocate(bytes); }
        static void operator delete(void* frame, std::size_t bytes) noexcept { arena::Free(frame, bytes); }

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    // Hands the coroutine frame to the scheduler, which destroys it when the routine ends.
    Handle Release() { return std::exchange(handle_, {}); }

    // co_await on a routine runs it as a child and resumes when it has finished.
    auto operator co_await() && {
        struct Awaiter {
            Handle child;
            bool await_ready() const noexcept { return !child; }
            void await_suspend(Handle parent) noexcept {
                WaitRequest r;
                r.kind = WaitKind::Child;
                r.child = child;
                parent.promise().wait = std::move(r);
            }
            void await_resume() const noexcept {}
        };
        return Awaiter{Release()};
    }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Identifies a started routine; stays safe to use after the routine has ended.
struct RoutineHandle {
    uint64_t id = 0;
    bool valid() const { return id != 0; }
    explicit operator bool() const { return valid(); }
    bool operator==(const RoutineHandle&) const = default;
};

namespace Wait {

namespace detail {
struct Awaiter {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(request); }
    void await_resume() const noexcept {}
};
} // namespace detail

namespace detail {
inline Awaiter Make(WaitKind kind, double seconds = 0, std::function<bool()> condition = {}) {
    WaitRequest r;
    r.kind = kind;
    r.seconds = seconds;
    r.condition = std::move(condition);
    return Awaiter{std::move(r)};
}
} // namespace detail

inline detail::Awaiter NextFrame() { return detail::Make(WaitKind::NextFrame); }
inline detail::Awaiter EndOfFrame() { return detail::Make(WaitKind::EndOfFrame); }
inline detail::Awaiter FixedStep() { return detail::Make(WaitKind::FixedStep); }
inline detail::Awaiter Seconds(float s) { return detail::Make(WaitKind::GameSeconds, s); }
inline detail::Awaiter RealSeconds(float s) { return detail::Make(WaitKind::RealSeconds, s); }
// Conditions. g++ 12 destroys a closure that owns what it captures (a shared_ptr, a string)
// twice when it is made inside a co_await expression, which corrupts the heap. So a closure is
// taken inline only when destroying it does nothing (captures by reference, `this`, numbers);
// any other condition is written as a named std::function first:
//   std::function<bool()> done = [op] { return op->isDone(); };
//   co_await Wait::Until(done);
template <class F>
requires(std::is_invocable_r_v<bool, F&>&& std::is_trivially_destructible_v<std::decay_t<F>>) detail::Awaiter Until(F condition) {
    return detail::Make(WaitKind::Until, 0, std::function<bool()>(condition));
}
inline detail::Awaiter Until(const std::function<bool()>& condition) { return detail::Make(WaitKind::Until, 0, condition); }
detail::Awaiter Until(std::function<bool()>&&) = delete; // see above: name the condition first

template <class F>
requires(std::is_invocable_r_v<bool, F&>&& std::is_trivially_destructible_v<std::decay_t<F>>) detail::Awaiter While(F condition) {
    return detail::Make(WaitKind::While, 0, std::function<bool()>(condition));
}
inline detail::Awaiter While(const std::function<bool()>& condition) { return detail::Make(WaitKind::While, 0, condition); }
detail::Awaiter While(std::function<bool()>&&) = delete;

} // namespace Wait

} // namespace engine
