#pragma once
// Delayed calls, repeating calls and sequences, all on game time.
//
// Contract:
//  - runDue (the frame's sequence phase) first runs the delayed calls that are due, in order of
//    due time, then resumes the sequences whose second or next-frame wait has ended.
//    Work scheduled while a phase runs waits for the next frame's phase, so a delayed call of
//    0 s made from inside a delayed call, or a 0 s wait, runs one frame later.
//  - runEndOfFrame resumes sequences waiting for the end of the frame.
//  - forget(component) ends everything the component owns; the world calls it when the
//    component's object is removed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect.hpp"
#include "engine/sequence.hpp"

namespace eng {

struct SeqRecord {
    Sequence::Handle handle;
    Component* owner = nullptr;
    WaitKind kind = WaitKind::Running;
    double due = 0;            // Seconds: game clock at which it resumes
    std::uint64_t frame = 0;   // NextFrame / EndOfFrame: frame in which it was armed
    std::function<bool()> until;
    bool alive = true;
    class Scheduler* scheduler = nullptr;
};

class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Current game clock and frame, kept up to date by the frame loop.
    void setNow(double clock, std::uint64_t frame) {
        now_ = clock;
        frame_ = frame;
    }
    double now() const { return now_; }
    std::uint64_t frame() const { return frame_; }

    void addTimer(Component& target, const OpInfo& op, double delay, double period);
    void cancelTimers(Component& target, std::string_view op = {}); // empty op: all of them
    bool hasTimer(const Component& target, std::string_view op) const;

    void start(Component& owner, Sequence seq);
    void stopSequences(Component& owner);

    void runDue();
    void runEndOfFrame();
    void forget(Component& owner);
    // Ends every sequence and delayed call without running anything.
    void clear();

    std::size_t timerCount() const;
    std::size_t sequenceCount() const;

    // Used by the awaiters.
    void arm(SeqRecord& rec, WaitKind kind, double seconds, std::function<bool()> until);

private:
    struct Timer {
        Component* target;
        const OpInfo* op;
        double due;
        double period; // 0: once
        std::uint64_t serial;
        bool alive;
    };

    void resume(SeqRecord& rec);
    void compact();

    double now_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t timerSerial_ = 0;
    std::vector<Timer> timers_;
    std::vector<std::unique_ptr<SeqRecord>> seqs_;
    SeqRecord* running_ = nullptr;
    int depth_ = 0; // nesting of phases/resumes; compaction waits until it is 0
};

} // namespace eng
