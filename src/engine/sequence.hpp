#pragma once
// Sequences: C++20 coroutines that a component owns and the frame loop resumes.
//
//   eng::Sequence MyPlayer::RunRevive() {
//       co_await eng::seconds(1.2f);    // game time: stands still at time scale 0
//       ...
//       co_await eng::endOfFrame();     // after rendering, this frame
//       co_await eng::nextFrame();      // the next frame, also at time scale 0
//   }
//   startSequence(RunRevive());
//
// Starting a sequence runs it at once up to its first wait. Second and next-frame waits
// resume in the frame's sequence phase (after every-frame hooks and delayed calls); end-of-frame
// waits resume after rendering. A sequence ends with its component's object. Member-function
// coroutines capture `this`, which is safe because the frame never outlives its owner.

#include <coroutine>
#include <functional>

namespace eng {

class Component;
struct SeqRecord;

class Sequence {
public:
    struct promise_type {
        SeqRecord* record = nullptr;
        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    explicit Sequence(Handle h) : h_(h) {}
    Handle h_;
};

enum class WaitKind { Running, Seconds, NextFrame, EndOfFrame, Until };

// Registers the suspended sequence's wait with its scheduler.
void armWait(Sequence::Handle h, WaitKind kind, double seconds, std::function<bool()> until);

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) { armWait(h, kind, seconds, std::move(until)); }
    void await_resume() const noexcept {}
};

// Wait this many seconds of game time.
inline WaitAwaiter seconds(double s) { return {WaitKind::Seconds, s, {}}; }
// Resume in the next frame.
inline WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0, {}}; }
// Resume at the end of this frame (after rendering).
inline WaitAwaiter endOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
// Resume in the first sequence phase in which `done` returns true (checked once a frame).
inline WaitAwaiter until(std::function<bool()> done) { return {WaitKind::Until, 0, std::move(done)}; }

} // namespace eng
