// The engine's frame semantics that every game behaviour relies on: hook order and execution
// order, sequences and their waits, time scale, delayed calls, removal at the end of the frame,
// fixed steps per frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.hpp"
#include "support/test_engine.hpp"

using testing_support::TestEngine;

namespace {

// All recorders write into this one list, so the order between objects can be checked as well as
// the order within one. It outlives each test, which is why the fixture's SetUp empties it.
std::vector<std::string> journal;

// Writes every hook it receives into the journal as "<object>.<hook>".
class Recorder : public eng::Behaviour {
public:
    // Entries are told apart by the object's name alone, so objects recorded in one test need
    // different names.
    void note(const char* what) { journal.push_back(gameObject().name() + "." + what); }
    void Mark() { note("Mark"); }

protected:
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onFixedUpdate() override { note("fixed"); }
    void onUpdate() override { note("update"); }
    void onLateUpdate() override { note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
};
ENG_CLASS(Recorder) { c.op("Mark", &Recorder::Mark); }

// Same hooks, earlier and later in the execution order.
class EarlyRecorder : public Recorder {};
ENG_CLASS(EarlyRecorder) { c.order(-100); }
class LateRecorder : public Recorder {};
ENG_CLASS(LateRecorder) { c.order(100); }

// Keeps the entries that start with prefix, in their order, and cuts the prefix off: with "A." the
// entry "A.start" becomes "start". The dot belongs in the prefix, or an object called "AB" would
// match "A" too. rfind with position 0 looks at the beginning of the string only.
std::vector<std::string> journalOf(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& j : journal)
        if (j.rfind(prefix, 0) == 0) out.push_back(j.substr(prefix.size()));
    return out;
}

class FrameSemantics : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    TestEngine t;
};

TEST_F(FrameSemantics, HooksArriveInLifecycleOrder) {
    eng::World& w = t.world();
    eng::GameObject* o = w.createObject("A");
    o->addComponent<Recorder>();
    // Both hooks arrive inside addComponent, before a frame has run; start waits for the first
    // frame.
    EXPECT_EQ(journalOf("A."), (std::vector<std::string>{"create", "enable"}));

    // 1/50 s frames: exactly one fixed step each.
    t.frames(1, 0.02f);
    EXPECT_EQ(journalOf("A."), (std::vector<std::string>{"create", "enable", "start", "fixed", "update", "late"}));

    journal.clear();
    o->setActive(false);
    t.frames(1, 0.02f);
    o->setActive(true);
    // setActive calls its hook directly, so the two entries stand next to each other although a
    // whole frame passed between them.
    EXPECT_EQ(journalOf("A."), (std::vector<std::string>{"disable", "enable"})) << "no hooks while hidden, no second start";

    journal.clear();
    w.destroy(*o);
    EXPECT_TRUE(journal.empty()) << "removal waits for the end of the frame";
    t.frames(1, 0.02f);
    // An object marked for removal still takes part in the full frame, and is disabled and
    // destroyed only after its late update.
    EXPECT_EQ(journalOf("A."), (std::vector<std::string>{"fixed", "update", "late", "disable", "destroy"}));
}

TEST_F(FrameSemantics, ExecutionOrderDecidesWhoStartsAndUpdatesFirst) {
    eng::World& w = t.world();
    // Created in the opposite of their execution order.
    w.createObject("late")->addComponent<LateRecorder>();
    w.createObject("plain")->addComponent<Recorder>();
    w.createObject("early")->addComponent<EarlyRecorder>();
    // Drops the create and enable entries, which came in order of creation, so that only the
    // frame's own order is compared.
    journal.clear();
    t.frames(1, 0.02f);
    // The frame goes phase by phase: every object finishes one hook before any object gets the
    // next, and the execution order holds within each phase.
    const std::vector<std::string> expected = {"early.start", "plain.start", "late.start", "early.fixed", "plain.fixed",
                                               "late.fixed",  "early.update", "plain.update", "late.update", "early.late",
                                               "plain.late",  "late.late"};
    EXPECT_EQ(journal, expected);
}

// Makes a child object with a recorder from its own first-frame hook.
class Spawner : public eng::Behaviour {
protected:
    void onStart() override {
        journal.push_back("spawner.start");
        world().createObject("spawned")->addComponent<Recorder>();
    }
};
ENG_CLASS(Spawner) {}

TEST_F(FrameSemantics, ObjectMadeInAFirstFrameHookStartsInTheSameFrame) {
    t.world().createObject("s")->addComponent<Spawner>();
    t.frames(1, 0.02f);
    // The new object appears while first-frame hooks are being run, yet still gets its own start
    // and each later phase of that frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"spawner.start", "spawned.create", "spawned.enable", "spawned.start",
                                                 "spawned.fixed", "spawned.update", "spawned.late"}));
}

// ---------------------------------------------------------------------------------------
// sequences

bool foreverFrameGone = false;

// Each sequence writes its progress into steps through this, so the log and the running coroutines
// both depend on the component being alive.
class Stepper : public eng::Behaviour {
public:
    std::vector<std::string> steps;

    // Lives as a local inside a coroutine. Its destructor runs when the coroutine's frame is
    // destroyed, which makes that moment visible even for a sequence that never reaches its end.
    struct Guard {
        bool* flag;
        ~Guard() { *flag = true; }
    };

    eng::Sequence Seconds(double s) {
        steps.push_back("begin");
        co_await eng::seconds(s);
        steps.push_back("after-seconds");
    }
    // Leaves n + 1 entries once finished: "begin" and one "frame" for each wait.
    eng::Sequence Frames(int n) {
        steps.push_back("begin");
        for (int i = 0; i < n; ++i) {
            co_await eng::nextFrame();
            steps.push_back("frame");
        }
    }
    // Notes the frame number at each resume, so a wait that resumed twice in a frame or skipped
    // one would show in the numbers.
    eng::Sequence EndOfFrames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await eng::endOfFrame();
            steps.push_back("eof" + std::to_string(world().time().frameCount));
        }
    }
    eng::Sequence Forever() {
        Guard g{&foreverFrameGone};
        for (;;) co_await eng::nextFrame();
    }
    // Starts its successor and then ends in the same resume, so for a moment two runs exist.
    // Chain(3) makes four runs, and the last one waits its 0.05 s too before it ends.
    eng::Sequence Chain(int left) {
        steps.push_back("run" + std::to_string(left));
        co_await eng::seconds(0.05);
        if (left > 0) startSequence(Chain(left - 1));
    }
};
ENG_CLASS(Stepper) {}

TEST_F(FrameSemantics, SequenceRunsAtOnceUpToItsFirstWait) {
    auto* s = t.world().createObject("s")->addComponent<Stepper>();
    s->startSequence(s->Seconds(0.5));
    // No frame has been run: startSequence itself executes the body up to the first co_await.
    EXPECT_EQ(s->steps, (std::vector<std::string>{"begin"}));
}

TEST_F(FrameSemantics, SecondWaitsCountGameTime) {
    auto* s = t.world().createObject("s")->addComponent<Stepper>();
    s->startSequence(s->Seconds(0.5));
    t.frames(29); // 29/60 s < 0.5 s
    EXPECT_EQ(s->steps.size(), 1u);
    // The wait must end on the frame that reaches 0.5 s and not one later, even though 1/60 s has
    // no exact binary value and the clock is a sum of such steps.
    t.frames(1); // 30/60 s = 0.5 s
    EXPECT_EQ(s->steps.back(), "after-seconds");
}

TEST_F(FrameSemantics, SecondWaitsStandStillAtTimeScaleZeroWhileFrameWaitsGoOn) {
    auto* timed = t.world().createObject("timed")->addComponent<Stepper>();
    auto* framed = t.world().createObject("framed")->addComponent<Stepper>();
    timed->startSequence(timed->Seconds(0.1));
    framed->startSequence(framed->Frames(3));
    t.engine().time().timeScale = 0;
    t.frames(120);
    EXPECT_EQ(timed->steps.size(), 1u) << "two seconds of real time, no game time";
    // "begin" and three resumes, all within the 120 frames at scale 0.
    EXPECT_EQ(framed->steps.size(), 4u) << "frame waits resume at time scale 0";
    // The scale was set before the first frame, so the clock has never moved and must be exactly
    // 0.
    EXPECT_DOUBLE_EQ(t.engine().time().clock, 0.0);
    EXPECT_EQ(t.engine().time().frameDelta, 0.0f);

    t.engine().time().timeScale = 1;
    t.frames(6); // 0.1 s of game time
    EXPECT_EQ(timed->steps.back(), "after-seconds");
}

TEST_F(FrameSemantics, EndOfFrameWaitsResumeOncePerFrame) {
    auto* s = t.world().createObject("s")->addComponent<Stepper>();
    // The counter has already moved on when the waits of a frame resume, so the first entry
    // carries the present count plus one.
    const auto first = t.engine().time().frameCount + 1;
    s->startSequence(s->EndOfFrames(3));
    t.frames(3);
    EXPECT_EQ(s->steps, (std::vector<std::string>{"eof" + std::to_string(first), "eof" + std::to_string(first + 1),
                                                  "eof" + std::to_string(first + 2)}));
}

TEST_F(FrameSemantics, SequenceStartingItsSuccessorKeepsOneRunActive) {
    auto* s = t.world().createObject("s")->addComponent<Stepper>();
    s->startSequence(s->Chain(3));
    EXPECT_EQ(t.world().scheduler().sequenceCount(), 1u);
    // Four waits of 0.05 s take about 12 frames of 1/60 s; 30 leave plenty of room for the last
    // run to finish.
    t.frames(30);
    EXPECT_EQ(s->steps, (std::vector<std::string>{"run3", "run2", "run1", "run0"}));
    EXPECT_EQ(t.world().scheduler().sequenceCount(), 0u);
}

TEST_F(FrameSemantics, SequencesEndWithTheirObject) {
    eng::GameObject* o = t.world().createObject("s");
    auto* s = o->addComponent<Stepper>();
    // The flag is global and keeps its value between runs, so it is reset before the sequence
    // starts.
    foreverFrameGone = false;
    s->startSequence(s->Forever());
    t.frames(2);
    EXPECT_FALSE(foreverFrameGone);
    t.world().destroy(*o);
    // destroy() only marks the object. This frame carries the removal out, and the endless loop
    // can end only by having its coroutine destroyed.
    t.frames(1);
    EXPECT_TRUE(foreverFrameGone) << "the sequence's frame (and its locals) went with the object";
    EXPECT_EQ(t.world().scheduler().sequenceCount(), 0u);
}

// ---------------------------------------------------------------------------------------
// delayed and repeating calls

class Caller : public eng::Behaviour {
public:
    // Set by the last statement of onUpdate, so Probe can tell whether it was called from within
    // invoke() or after the hook had returned.
    bool hookFinished = false;
    std::vector<std::string> calls;
    std::uint64_t frameOfCall = 0;
    void Probe() {
        calls.push_back(hookFinished ? "after-hook" : "inside-hook");
        frameOfCall = world().time().frameCount;
    }
    // Writes the clock as text with six decimals, so the test compares the times of the calls and
    // not just their number.
    void Tick() { calls.push_back(std::to_string(world().time().clock)); }
    bool armInUpdate = false;

protected:
    // Arms a single call: the flag is cleared first, so later frames do not ask for another Probe.
    void onUpdate() override {
        if (!armInUpdate) return;
        armInUpdate = false;
        invoke("Probe", 0);
        hookFinished = true;
    }
};
// Delayed calls find their target by name, so a method has to be registered here before invoke()
// can reach it.
ENG_CLASS(Caller) {
    c.op("Probe", &Caller::Probe);
    c.op("Tick", &Caller::Tick);
}

TEST_F(FrameSemantics, ZeroSecondDelayedCallRunsAfterTheCallersHookInTheSameFrame) {
    auto* c = t.world().createObject("c")->addComponent<Caller>();
    t.frames(1);
    c->armInUpdate = true;
    t.frames(1);
    // The next check indexes calls, so exactly one entry must be there.
    ASSERT_EQ(c->calls.size(), 1u);
    EXPECT_EQ(c->calls[0], "after-hook");
    EXPECT_EQ(c->frameOfCall, t.engine().time().frameCount);
}

TEST_F(FrameSemantics, RepeatingCallRunsAtItsFirstTimeAndThenEveryPeriod) {
    auto* c = t.world().createObject("c")->addComponent<Caller>();
    // Frames of 0.25 s keep the clock exact.
    c->invokeRepeating("Tick", 1.0f, 0.5f);
    // Twelve quarter-second frames reach 3 s. The first call is due at 1.0 and the rest every 0.5
    // s, up to and including 3.0, which makes five.
    t.frames(12, 0.25f); // up to 3 s
    EXPECT_EQ(c->calls, (std::vector<std::string>{std::to_string(1.0), std::to_string(1.5), std::to_string(2.0),
                                                  std::to_string(2.5), std::to_string(3.0)}));
    c->cancelInvoke("Tick");
    // Another second passes, in which two more calls would have come without the cancel.
    t.frames(4, 0.25f);
    EXPECT_EQ(c->calls.size(), 5u);
}

TEST_F(FrameSemantics, DelayedCallsStandStillAtTimeScaleZero) {
    auto* c = t.world().createObject("c")->addComponent<Caller>();
    c->invoke("Probe", 0.5f);
    t.engine().time().timeScale = 0;
    t.frames(100);
    EXPECT_TRUE(c->calls.empty());
    t.engine().time().timeScale = 1;
    // 30 frames are the full 0.5 s delay, so nothing of the 100 frames at scale 0 may have
    // counted, nor may the call have been lost.
    t.frames(30);
    EXPECT_EQ(c->calls.size(), 1u);
}

TEST_F(FrameSemantics, UnknownOperationsAreLoggedAndTheCallerGoesOn) {
    auto* c = t.world().createObject("c")->addComponent<Caller>();
    eng::log::ScopedCapture log;
    c->invoke("NoSuchThing", 0);
    EXPECT_FALSE(c->gameObject().sendMessage("NoSuchThing"));
    // The argument is not dropped to make the call fit: the call is refused, an error is logged,
    // and Probe does not run.
    EXPECT_FALSE(c->callOp("Probe", eng::Color{1, 0, 0, 1})) << "a colour does not fit an operation without arguments";
    // One entry from invoke() and one from sendMessage(). No frame has run yet, so invoke()
    // reports the unknown name when asked, not when the call would be due.
    EXPECT_EQ(log.count("NoSuchThing"), 2u);
    EXPECT_TRUE(log.contains("takes no argument", eng::log::Severity::Error));
    t.frames(1);
    EXPECT_TRUE(c->calls.empty());
}

// ---------------------------------------------------------------------------------------
// removal and fixed steps

class Finder : public eng::Behaviour {
public:
    std::vector<bool> seen; // whether "victim" was found, each frame
protected:
    void onUpdate() override { seen.push_back(world().find("victim") != nullptr); }
};
ENG_CLASS(Finder) {}

TEST_F(FrameSemantics, RemovalTakesEffectAtTheEndOfTheFrame) {
    eng::World& w = t.world();
    eng::GameObject* victim = w.createObject("victim");
    victim->addComponent<Recorder>();
    auto* f = w.createObject("finder")->addComponent<Finder>(); // updates after the victim
    t.frames(1);
    journal.clear();
    w.destroy(*victim);
    EXPECT_EQ(w.find("victim"), victim) << "still there until the frame ends";
    t.frames(1);
    // The second true comes from the frame in which the removal was already pending: other objects
    // can still find the victim during their update.
    EXPECT_EQ(f->seen, (std::vector<bool>{true, true}));
    EXPECT_EQ(w.find("victim"), nullptr);
    EXPECT_EQ(journalOf("victim."), (std::vector<std::string>{"fixed", "update", "late", "disable", "destroy"}));
}

class StepCounter : public eng::Behaviour {
public:
    int steps = 0;

protected:
    void onFixedUpdate() override { ++steps; }
};
ENG_CLASS(StepCounter) {}

TEST_F(FrameSemantics, FixedStepsPerFrameAtSixtyFramesPerSecond) {
    auto* s = t.world().createObject("s")->addComponent<StepCounter>();
    std::vector<int> perFrame;
    // The difference is taken frame by frame, because the total of 50 alone would not show steps
    // bunching up in some frames.
    for (int i = 0; i < 60; ++i) {
        const int before = s->steps;
        t.frames(1);
        perFrame.push_back(s->steps - before);
    }
    // 0.02 s steps in 1/60 s frames: five steps every six frames, none lost to rounding.
    const std::vector<int> pattern = {0, 1, 1, 1, 1, 1};
    // After k frames the number of steps is k * 5 / 6 rounded down: 0, 1, 2, 3, 4, 5 for the first
    // six, so the first frame of each group gets none.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(perFrame[i], pattern[i % 6]) << "frame " << i;
    EXPECT_EQ(s->steps, 50);

    t.engine().time().timeScale = 0;
    t.frames(60);
    EXPECT_EQ(s->steps, 50) << "no fixed steps at time scale 0";
    t.engine().time().timeScale = 0.5f;
    t.frames(60);
    // One real second at half speed is 0.5 s of game time, or 25 more steps.
    EXPECT_EQ(s->steps, 75);
}

TEST_F(FrameSemantics, LongStallsAreCutToAThirdOfASecond) {
    auto* s = t.world().createObject("s")->addComponent<StepCounter>();
    t.frames(1, 5.0f);
    EXPECT_FLOAT_EQ(t.engine().time().frameDelta, 1.0f / 3.0f);
    // A third of a second holds 16 whole steps of 0.02 s, since 0.3333 / 0.02 is 16.67; the 5 s
    // asked for would have been 250.
    EXPECT_EQ(s->steps, 16);
}

} // namespace
