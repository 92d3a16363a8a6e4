#include "engine/scheduler.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "engine/object.hpp"

namespace eng {

void Sequence::promise_type::unhandled_exception() {
    // Game code does not use exceptions; one escaping a sequence is a bug. Log and end it.
    log::error("a sequence ended with an unexpected exception");
}

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

void armWait(Sequence::Handle h, WaitKind kind, double seconds, std::function<bool()> until) {
    SeqRecord* rec = h.promise().record;
    if (!rec) return; // a sequence awaited outside a scheduler never resumes
    rec->scheduler->arm(*rec, kind, seconds, std::move(until));
}

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
    for (auto& r : seqs_)
        if (r->handle) r->handle.destroy();
    seqs_.clear();
    timers_.clear();
}

void Scheduler::addTimer(Component& target, const OpInfo& op, double delay, double period) {
    timers_.push_back({&target, &op, now_ + std::max(0.0, delay), std::max(0.0, period), timerSerial_++, true});
}

void Scheduler::cancelTimers(Component& target, std::string_view op) {
    for (Timer& t : timers_)
        if (t.target == &target && (op.empty() || t.op->name == op)) t.alive = false;
}

bool Scheduler::hasTimer(const Component& target, std::string_view op) const {
    for (const Timer& t : timers_)
        if (t.alive && t.target == &target && (op.empty() || t.op->name == op)) return true;
    return false;
}

void Scheduler::start(Component& owner, Sequence seq) {
    Sequence::Handle h = seq.release();
    if (!h) return;
    auto rec = std::make_unique<SeqRecord>();
    rec->handle = h;
    rec->owner = &owner;
    rec->scheduler = this;
    h.promise().record = rec.get();
    SeqRecord& r = *rec;
    seqs_.push_back(std::move(rec));
    resume(r);
}

void Scheduler::arm(SeqRecord& rec, WaitKind kind, double seconds, std::function<bool()> until) {
    rec.kind = kind;
    rec.due = now_ + std::max(0.0, seconds);
    rec.frame = frame_;
    rec.until = std::move(until);
}

void Scheduler::resume(SeqRecord& rec) {
    SeqRecord* outer = running_;
    running_ = &rec;
    ++depth_;
    rec.kind = WaitKind::Running;
    rec.handle.resume();
    --depth_;
    running_ = outer;
    if (rec.handle.done() || !rec.alive) {
        rec.alive = false;
        rec.handle.destroy();
        rec.handle = nullptr;
    }
}

void Scheduler::stopSequences(Component& owner) {
    for (auto& r : seqs_) {
        if (!r->alive || r->owner != &owner) continue;
        r->alive = false;
        // A sequence that stops itself is destroyed when it next suspends (see resume).
        if (!r->handle || r.get() == running_ || r->kind == WaitKind::Running) continue;
        r->handle.destroy();
        r->handle = nullptr;
    }
}

void Scheduler::forget(Component& owner) {
    stopSequences(owner);
    cancelTimers(owner);
}

void Scheduler::runDue() {
    ++depth_;
    const std::size_t timerCount = timers_.size();
    const std::size_t seqCount = seqs_.size();
    const std::uint64_t frame = frame_;

    // Delayed calls that were due when the phase began, earliest first.
    std::vector<std::size_t> due;
    for (std::size_t i = 0; i < timerCount; ++i)
        if (timers_[i].alive && timers_[i].due <= now_ + 1e-9) due.push_back(i);
    std::sort(due.begin(), due.end(), [this](std::size_t a, std::size_t b) {
        const Timer& x = timers_[a];
        const Timer& y = timers_[b];
        return x.due != y.due ? x.due < y.due : x.serial < y.serial;
    });
    for (std::size_t i : due) {
        if (!timers_[i].alive) continue; // cancelled by an earlier call of this phase
        Component* target = timers_[i].target;
        const OpInfo* op = timers_[i].op;
        if (timers_[i].period > 0)
            timers_[i].due += timers_[i].period;
        else
            timers_[i].alive = false;
        op->call(*target, Arg{}); // may add timers: the vector can grow, so re-index above
    }

    for (std::size_t i = 0; i < seqCount; ++i) {
        SeqRecord& r = *seqs_[i];
        if (!r.alive || !r.handle) continue;
        bool ready = false;
        switch (r.kind) {
        case WaitKind::Seconds: ready = r.due <= now_ + 1e-9 && r.frame < frame; break;
        case WaitKind::NextFrame: ready = r.frame < frame; break;
        case WaitKind::Until: ready = r.frame < frame && r.until && r.until(); break;
        default: break;
        }
        if (ready) resume(r);
    }
    --depth_;
    if (depth_ == 0) compact();
}

void Scheduler::runEndOfFrame() {
    ++depth_;
    const std::size_t seqCount = seqs_.size();
    const std::uint64_t frame = frame_;
    for (std::size_t i = 0; i < seqCount; ++i) {
        SeqRecord& r = *seqs_[i];
        if (r.alive && r.handle && r.kind == WaitKind::EndOfFrame && r.frame <= frame) {
            // Armed during this very phase: wait for the next frame's end.
            resume(r);
        }
    }
    --depth_;
    if (depth_ == 0) compact();
}

void Scheduler::compact() {
    std::erase_if(timers_, [](const Timer& t) { return !t.alive; });
    std::erase_if(seqs_, [](const std::unique_ptr<SeqRecord>& r) {
        if (r->alive) return false;
        if (r->handle) r->handle.destroy();
        return true;
    });
}

std::size_t Scheduler::timerCount() const {
    return std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.alive; });
}

std::size_t Scheduler::sequenceCount() const {
    return std::count_if(seqs_.begin(), seqs_.end(), [](const auto& r) { return r->alive; });
}

} // namespace eng
