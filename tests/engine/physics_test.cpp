// Physics as the game's behaviours see it: bodies under gravity and code, colliders that follow
// their transforms, contacts and trigger zones with their events, layers, scale, switching off
// and removal in the middle of event dispatch, settings and scene files.

#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "support/test_engine.hpp"

using testing_support::makeTempDir;
using testing_support::TestEngine;
using testing_support::writeFile;

namespace {

// The other object's name is copied as text, so an entry can still be checked after that object is
// gone. The collider pointers, here and inside contact, are valid only while their objects live.
struct Seen {
    std::string kind;          // "contact", "enter" or "stay"
    std::string other;         // the other object's name
    std::uint64_t step = 0;    // the fixed step whose events these were
    int order = 0;             // across all probes, in delivery order
    eng::Contact contact;      // for "contact"
    eng::Collider* otherCollider = nullptr;
};

// Counts on across all probes and tests and is never reset, so order values are useful only when
// compared with each other.
int deliveries = 0;

// Records the physics events of its object. `action` runs once, inside the first event hook.
class PhysicsProbe : public eng::Behaviour {
public:
    std::vector<Seen> seen;
    // Set by a test before the frames run; it lets the test change the world from inside the
    // engine's event dispatch.
    std::function<void(eng::GameObject& self, eng::GameObject& other)> action;

    int count(const std::string& kind) const {
        int n = 0;
        for (const Seen& s : seen) n += s.kind == kind;
        return n;
    }
    // Counts events of any kind from the given step on. A test takes the step counter before a
    // change and passes it here to see what still arrived afterwards.
    int countFrom(std::uint64_t step) const {
        int n = 0;
        for (const Seen& s : seen) n += s.step >= step;
        return n;
    }
    // The step numbers of one kind of event in order of arrival, so that a gap or a doubled event
    // shows up in a comparison.
    std::vector<std::uint64_t> steps(const std::string& kind) const {
        std::vector<std::uint64_t> out;
        for (const Seen& s : seen)
            if (s.kind == kind) out.push_back(s.step);
        return out;
    }

protected:
    void onContact(const eng::Contact& c) override { note("contact", *c.other, &c); }
    void onTriggerEnter(eng::Collider& other) override { note("enter", other, nullptr); }
    void onTriggerStay(eng::Collider& other) override { note("stay", other, nullptr); }

private:
    // Common end of all three hooks: it records the event first and runs the action afterwards, so
    // the event that set off the action is in the list.
    void note(const char* kind, eng::Collider& other, const eng::Contact* c) {
        Seen s;
        s.kind = kind;
        s.other = other.gameObject().name();
        // The counter goes up only after a step's events have been delivered, so they carry the
        // number of steps finished before it. After 50 steps the newest event has 49, which is why
        // tests compare with steps(t) - 1.
        s.step = eng::Engine::current().fixedStepCount();
        s.order = ++deliveries;
        s.otherCollider = &other;
        // Copied by value, because the tests read it long after the hook has returned.
        if (c) s.contact = *c;
        seen.push_back(s);
        if (action) {
            // The function is moved out and cleared before the call, so an event caused by the
            // action itself cannot run it again. Clearing is needed because a moved-from
            // std::function is not guaranteed to be empty.
            auto a = std::move(action);
            action = nullptr;
            a(gameObject(), other.gameObject());
        }
    }
};
ENG_CLASS(PhysicsProbe) {}

// --- building blocks ---------------------------------------------------------------------

eng::GameObject* makeBall(eng::World& w, const std::string& name, eng::Vec2 at, float radius = 0.25f,
                          eng::GameObject* parent = nullptr) {
    eng::GameObject* o = w.createObject(name, parent);
    // The position is a world position, also under a parent, and is set before the physics
    // components are added.
    o->setPosition({at.x, at.y, 0});
    // The body keeps its default type, dynamic, which every falling or flying ball in these tests
    // depends on.
    o->addComponent<eng::Body>();
    o->addComponent<eng::CircleCollider>()->radius = radius;
    o->addComponent<PhysicsProbe>();
    return o;
}

// A box; with a body type it carries a Body of that type, without one it follows its transform.
eng::GameObject* makeBox(eng::World& w, const std::string& name, eng::Vec2 at, eng::Vec2 size,
                         std::optional<eng::BodyType> type = eng::BodyType::Static, eng::GameObject* parent = nullptr) {
    eng::GameObject* o = w.createObject(name, parent);
    o->setPosition({at.x, at.y, 0});
    // The type is set ahead of the first step, which is when the Box2D body is made.
    if (type) o->addComponent<eng::Body>()->type = *type;
    o->addComponent<eng::BoxCollider>()->size = size;
    o->addComponent<PhysicsProbe>();
    return o;
}

// No Body is added, so a zone is a follower of its transform: it moves when code moves it and does
// not fall.
eng::GameObject* makeZone(eng::World& w, const std::string& name, eng::Vec2 at, eng::Vec2 size) {
    eng::GameObject* o = makeBox(w, name, at, size, std::nullopt);
    o->getComponent<eng::BoxCollider>()->isTrigger = true;
    return o;
}

// The component is dereferenced without a check, so this is only for objects made with a probe.
PhysicsProbe& probe(eng::GameObject* o) { return *o->getComponent<PhysicsProbe>(); }
eng::Body& body(eng::GameObject* o) { return *o->getComponent<eng::Body>(); }
// Goes through the collider's fixture, so it also works for objects without a Body component. Call
// it after a step has built the fixture.
b2Body* b2BodyOf(eng::GameObject* o) { return o->getComponent<eng::Collider>()->b2()->GetBody(); }

std::uint64_t steps(TestEngine& t) { return t.engine().fixedStepCount(); }

// Shortest distance between two angles in degrees, whatever number of turns lies between them. For
// 350 and 10 the difference of 340 is folded to -20 and gives 20; for 0 and 720 it gives 0.
float angleGap(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return std::fabs(d);
}

bool anyError(const eng::log::ScopedCapture& log) {
    for (const auto& e : log.entries())
        if (e.severity == eng::log::Severity::Error) return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// bodies

TEST(PhysicsBodies, GravityScaleSetsHowFastABallFalls) {
    TestEngine t;
    const float scales[] = {1.0f, 0.5f, 0.0f};
    std::vector<eng::GameObject*> balls;
    for (int i = 0; i < 3; ++i) {
        eng::GameObject* b = makeBall(t.world(), "ball" + std::to_string(i), {i * 3.0f, 10});
        // Sets the same place again, now with a depth of 2, to see later that the physics writes x
        // and y but leaves z alone.
        b->setPosition({i * 3.0f, 10, 2});
        body(b).gravityScale = scales[i];
        balls.push_back(b);
    }
    t.frames(60);
    // 60 frames of 1/60 s make 50 steps of 0.02 s, the n used in the formula below.
    ASSERT_EQ(steps(t), 50u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("gravity scale " + std::to_string(scales[i]));
        // Box2D updates the velocity before the position: after n steps the drop is g dt^2 n(n+1)/2.
        const float drop = 9.81f * scales[i] * 0.02f * 0.02f * 50 * 51 / 2;
        const eng::Vec3 p = balls[i]->position();
        // At scale 1 the drop is 9.81 * 0.0004 * 1275, about 5.00 m; at 0.5 it is half of that,
        // and at 0 the ball stays where it is.
        EXPECT_NEAR(10 - p.y, drop, 1e-3);
        // 50 steps of 0.02 s are one second, so the speed equals the acceleration.
        EXPECT_NEAR(body(balls[i]).velocity().y, -9.81f * scales[i], 1e-3);
        EXPECT_FLOAT_EQ(p.x, i * 3.0f);
        EXPECT_EQ(p.z, 2) << "the depth of the art is kept";
    }
}

TEST(PhysicsBodies, VelocityAndDegreesPerSecondRoundTrip) {
    TestEngine t;
    struct Case {
        eng::Vec2 velocity;
        float spin;
    };
    const Case cases[] = {{{3, -2}, 90}, {{-1.5f, 4}, -45}, {{0, 0}, 720}};
    std::vector<eng::GameObject*> balls;
    for (int i = 0; i < 3; ++i) {
        // The balls stand 10 m apart, farther than any of them travels, so they cannot touch and
        // disturb each other's velocities.
        eng::GameObject* b = makeBall(t.world(), "ball" + std::to_string(i), {i * 10.0f, 0});
        eng::Body& bd = body(b);
        bd.setGravityScale(0);
        bd.setVelocity(cases[i].velocity);
        bd.setAngularVelocity(cases[i].spin);
        // Kept for the body made at the first step.
        EXPECT_EQ(bd.velocity(), cases[i].velocity);
        EXPECT_EQ(bd.angularVelocity(), cases[i].spin);
        balls.push_back(b);
    }
    t.frames(60); // one second, no gravity, no damping: both carry on unchanged
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        eng::Body& bd = body(balls[i]);
        EXPECT_NEAR(bd.velocity().x, cases[i].velocity.x, 1e-4);
        EXPECT_NEAR(bd.velocity().y, cases[i].velocity.y, 1e-4);
        EXPECT_NEAR(bd.angularVelocity(), cases[i].spin, 1e-3);
        EXPECT_NEAR(balls[i]->position().x, i * 10.0f + cases[i].velocity.x, 1e-3);
        EXPECT_NEAR(balls[i]->position().y, cases[i].velocity.y, 1e-3);
        // Compared as an angle because 720 degrees is two whole turns, which rotationZ need not
        // report as 720.
        EXPECT_LT(angleGap(balls[i]->rotationZ(), cases[i].spin), 0.01f) << "turned by one second of spin";

        bd.setVelocity({1, 1});
        bd.setAngularVelocity(30);
        EXPECT_NEAR(bd.velocity().x, 1, 1e-6);
        // The body exists now, and no step runs between writing and reading. The value is compared
        // with a tolerance because Box2D keeps angular velocity in radians.
        EXPECT_NEAR(bd.angularVelocity(), 30, 1e-4);
    }
}

TEST(PhysicsBodies, BodyMovedByCodeCarriesOnFromThere) {
    TestEngine t;
    // Under a moved and turned parent: the body works in world positions.
    eng::GameObject* holder = t.world().createObject("holder");
    holder->setPosition({100, 50, 0});
    holder->setEulerAngles({0, 0, 30});
    // The ball starts exactly at its parent's place. If gravity worked in the parent's space, the
    // 30 degree turn would send the ball down at a slant.
    eng::GameObject* ball = makeBall(t.world(), "ball", {100, 50}, 0.25f, holder);
    t.frames(25, 0.02f);
    // 25 steps add 25 * 0.1962 = 4.9 m/s downwards, enough for the check below to show that the
    // ball is really falling.
    const float vy = body(ball).velocity().y;
    ASSERT_LT(vy, -4.0f);
    ASSERT_NEAR(ball->position().y, 50 - 9.81f * 0.02f * 0.02f * 25 * 26 / 2, 1e-3) << "fell in world space";

    // Moves the ball through its transform only. The next step has to notice this and take the new
    // place over into the Box2D body.
    ball->setPosition({5, 10, 0});
    ball->setEulerAngles({0, 0, 40});
    t.frames(1, 0.02f);
    // One step adds 9.81 * 0.02 = 0.1962 m/s to the fall. Box2D moves the body with the new
    // velocity, so the same value gives the distance below y = 10.
    const float vyNext = vy - 9.81f * 0.02f;
    EXPECT_NEAR(ball->position().x, 5, 1e-4);
    EXPECT_NEAR(ball->position().y, 10 + vyNext * 0.02f, 1e-4) << "placed there, then one step of its fall";
    EXPECT_NEAR(body(ball).velocity().y, vyNext, 1e-4) << "the velocity is kept";
    EXPECT_LT(angleGap(ball->rotationZ(), 40), 1e-3f);
    // The transform and the Box2D body must agree, or the next step would pull the ball back to
    // the old place.
    EXPECT_NEAR(b2BodyOf(ball)->GetPosition().x, 5, 1e-4);
}

TEST(PhysicsBodies, BodyTakenOutNeitherMovesNorReports) {
    struct Case {
        const char* what;
        // Takes the ball out for false and puts it back for true, so one test body serves all
        // three switches.
        std::function<void(eng::GameObject*, bool on)> set;
    };
    const Case cases[] = {
        {"simulation", [](eng::GameObject* b, bool on) { body(b).setSimulated(on); }},
        {"object shown", [](eng::GameObject* b, bool on) { b->setActive(on); }},
        {"Body component", [](eng::GameObject* b, bool on) { body(b).setEnabled(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine t;
        eng::GameObject* zone = makeZone(t.world(), "zone", {0, 0}, {2, 2});
        eng::GameObject* ball = makeBall(t.world(), "ball", {0, 4});
        c.set(ball, false);
        t.frames(60);
        // Compared exactly: the body must not have been stepped at all, and no gravity may have
        // been applied.
        EXPECT_EQ(ball->position().y, 4.0f);
        EXPECT_TRUE(probe(ball).seen.empty());
        EXPECT_TRUE(probe(zone).seen.empty());

        c.set(ball, true);
        // In this second the ball falls about 5 m from y = 4. It meets the zone, whose top is at
        // 1, on the way, and one enter shows that the return counts as an ordinary arrival.
        t.frames(60);
        EXPECT_LT(ball->position().y, 3.0f) << "falls once back in";
        EXPECT_EQ(probe(zone).count("enter"), 1);
    }
}

// ---------------------------------------------------------------------------------------
// contacts

TEST(PhysicsContacts, BallDroppedOnABoxReportsOneContactToEachSide) {
    TestEngine t;
    eng::GameObject* floor = makeBox(t.world(), "floor", {0, 0}, {10, 1});
    eng::GameObject* ball = makeBall(t.world(), "ball", {0, 3});
    t.frames(120);

    // The ball lies on the floor for the rest of the two seconds, so one entry also means that a
    // resting contact is not reported again.
    ASSERT_EQ(probe(ball).count("contact"), 1);
    ASSERT_EQ(probe(floor).count("contact"), 1);
    const eng::Contact& toBall = probe(ball).seen[0].contact;
    EXPECT_EQ(toBall.self, ball->getComponent<eng::Collider>());
    EXPECT_EQ(toBall.other, floor->getComponent<eng::Collider>());
    EXPECT_EQ(toBall.otherObject, floor);
    // The normal points from self to the other collider, so each side sees it with the opposite
    // sign.
    EXPECT_LT(toBall.normal.y, -0.99f) << "from the ball down to the floor";
    // The velocity is that of the other object as seen from self. After 2.25 m of fall the ball
    // moves at about -6.6 m/s, so the resting floor appears to rise at +6.6.
    EXPECT_GT(toBall.relativeVelocity.y, 5.0f) << "the floor rises towards the falling ball";
    EXPECT_NEAR(toBall.point.y, 0.5f, 0.05f);

    // The same touch as told to the floor: self and other are swapped, and normal and velocity
    // change sign.
    const eng::Contact& toFloor = probe(floor).seen[0].contact;
    EXPECT_EQ(toFloor.self, floor->getComponent<eng::Collider>());
    EXPECT_EQ(toFloor.otherObject, ball);
    EXPECT_GT(toFloor.normal.y, 0.99f);
    EXPECT_LT(toFloor.relativeVelocity.y, -5.0f);

    EXPECT_NEAR(ball->position().y, 0.76f, 0.02f) << "rests on top (radius plus Box2D's skin)";
    EXPECT_TRUE(probe(ball).steps("enter").empty());
}

TEST(PhysicsContacts, ColliderWithoutBodyFollowsItsTransformAndPushes) {
    TestEngine t;
    // The gap to the pusher is 1.5 - 0.25 - 0.5 = 0.75 m, which takes about twenty strides of
    // 0.0371 m, so the push begins halfway through the loop.
    eng::GameObject* ball = makeBall(t.world(), "ball", {1.5f, 0});
    body(ball).gravityScale = 0;
    eng::GameObject* pusher = makeBox(t.world(), "pusher", {0, 0}, {1, 1}, std::nullopt);
    ASSERT_EQ(pusher->getComponent<eng::Collider>()->attachedBody(), nullptr);

    // An uneven stride, so a body that merely integrated its velocity would be off by rounding.
    for (int i = 0; i < 40; ++i) {
        pusher->setPosition(pusher->position() + eng::Vec3{0.0371f, 0.0013f, 0});
        pusher->setEulerAngles({0, 0, pusher->rotationZ() + 0.23f});
        t.frames(1, 0.02f);
        b2Body* b = b2BodyOf(pusher);
        // A kinematic body can push dynamic ones and is not pushed back, which is what a collider
        // driven by its transform needs.
        ASSERT_EQ(b->GetType(), b2_kinematicBody);
        // Snapped onto the transform after every step, at rest until code moves it again.
        EXPECT_EQ(b->GetPosition().x, pusher->position().x);
        EXPECT_EQ(b->GetPosition().y, pusher->position().y);
        // The angle is compared exactly, so the conversion to radians is written in the form that
        // gives the same float. A rearranged formula could differ in the last bit.
        EXPECT_EQ(b->GetAngle(), pusher->rotationZ() * (b2_pi / 180.0f));
        EXPECT_EQ(b->GetLinearVelocity(), b2Vec2(0, 0));
        EXPECT_EQ(b->GetAngularVelocity(), 0);
    }
    EXPECT_NEAR(pusher->position().x, 40 * 0.0371f, 1e-5) << "the physics never moves a follower's transform";
    // The two half sizes, 0.5 and 0.25, are the least distance between the centres without
    // overlap; 0.02 allows for the solver's slight penetration.
    EXPECT_GT(ball->position().x, pusher->position().x + 0.5f + 0.25f - 0.02f) << "pushed ahead of the box";
    EXPECT_GT(body(ball).velocity().x, 1.5f) << "at about the box's 1.86 m/s";

    ASSERT_GE(probe(ball).count("contact"), 1);
    // The ball may part from the box and be caught again, so there can be several contacts, and
    // the normal of each must point back towards the pusher.
    for (const Seen& s : probe(ball).seen) {
        EXPECT_EQ(s.other, "pusher");
        EXPECT_LT(s.contact.normal.x, -0.9f);
    }
    ASSERT_GE(probe(pusher).count("contact"), 1);
    EXPECT_GT(probe(pusher).seen[0].contact.normal.x, 0.9f);
    EXPECT_EQ(probe(pusher).seen[0].contact.otherObject, ball);
}

TEST(PhysicsContacts, CollidersUnderAMovingParentFollowIt) {
    struct Child {
        const char* name;
        std::optional<eng::BodyType> type;
        eng::Vec2 local;
    };
    // Even a static Body is expected to go along with its parent: static here means that physics
    // does not move it, not that its transform is fixed.
    const Child kids[] = {{"no Body", std::nullopt, {2, 0}},
                          {"static Body", eng::BodyType::Static, {0, 2}},
                          {"kinematic Body", eng::BodyType::Kinematic, {-2, 0}}};
    TestEngine t;
    eng::GameObject* arm = t.world().createObject("arm");
    std::vector<eng::GameObject*> objs;
    // The arm is still at the origin and not turned, so the world position given here is also the
    // child's offset from the arm.
    for (const Child& k : kids) objs.push_back(makeBox(t.world(), k.name, k.local, {0.5f, 0.5f}, k.type, arm));

    for (int i = 0; i < 50; ++i) {
        arm->setPosition(arm->position() + eng::Vec3{0.03f, 0.01f, 0});
        arm->setEulerAngles({0, 0, arm->rotationZ() + 1.5f});
        t.frames(1, 0.02f);
        for (std::size_t k = 0; k < objs.size(); ++k) {
            SCOPED_TRACE(kids[k].name);
            b2Body* b = b2BodyOf(objs[k]);
            const eng::Vec3 p = objs[k]->position();
            ASSERT_NEAR(b->GetPosition().x, p.x, 1e-5);
            ASSERT_NEAR(b->GetPosition().y, p.y, 1e-5);
            // Box2D's angle is in radians and may differ from rotationZ by whole turns, hence the
            // conversion and angleGap.
            ASSERT_LT(angleGap(b->GetAngle() * 180.0f / b2_pi, objs[k]->rotationZ()), 1e-3f);
            // The velocity that carried the body to its new place must not outlast the step, or
            // the body would drift on when the arm stops.
            ASSERT_EQ(b->GetLinearVelocity(), b2Vec2(0, 0));
        }
    }
    // The parent turned 75 degrees: the first child's world position went round with it.
    EXPECT_NEAR(objs[0]->position().x, 1.5f + 2 * std::cos(75 * b2_pi / 180), 1e-3);
    // 50 frames move the arm to (1.5, 0.5) and turn it by 50 * 1.5 = 75 degrees. The offset of 2 m
    // turned by that angle puts the child at about (2.02, 2.43).
    EXPECT_NEAR(objs[0]->position().y, 0.5f + 2 * std::sin(75 * b2_pi / 180), 1e-3);
}

TEST(PhysicsContacts, FastBallDoesNotTunnelThroughAThinBox) {
    struct Case {
        const char* what;
        eng::BodyType plank;
        bool bullet;
        bool stops;
    };
    // Box2D sweeps dynamic bodies against static ones anyway; against another dynamic body
    // only a bullet is swept, which the last case shows.
    const Case cases[] = {{"bullet against a static plank", eng::BodyType::Static, true, true},
                          {"bullet against a dynamic plank", eng::BodyType::Dynamic, true, true},
                          {"plain ball against a dynamic plank", eng::BodyType::Dynamic, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine t;
        eng::GameObject* plank = makeBox(t.world(), "plank", {0, 0}, {4, 0.05f}, c.plank);
        body(plank).gravityScale = 0;
        eng::GameObject* ball = makeBall(t.world(), "ball", {0, 1}, 0.1f);
        body(ball).gravityScale = 0;
        body(ball).bullet = c.bullet;
        // The centre goes from 1 to 0.2 and then to -0.6. The plank is 0.05 m thick and the ball
        // 0.2 m across, so they overlap at neither of these places and only sweeping can find the
        // hit.
        body(ball).setVelocity({0, -40}); // 0.8 m a step: far more than plank and ball together
        t.frames(10, 0.02f);
        EXPECT_EQ(b2BodyOf(ball)->IsBullet(), c.bullet);
        if (c.stops) {
            // Compared with the plank's present height and not with 0, because a dynamic plank is
            // knocked downwards by the hit.
            EXPECT_GT(ball->position().y, plank->position().y);
            EXPECT_EQ(probe(ball).count("contact"), 1);
        } else {
            EXPECT_LT(ball->position().y, -2.0f);
            EXPECT_EQ(probe(ball).count("contact"), 0);
        }
    }
}

// ---------------------------------------------------------------------------------------
// shapes follow the scale

TEST(PhysicsShapes, ScaleChangesTheColliderSize) {
    struct Case {
        const char* what;
        bool circle;
        eng::Vec3 scale;
        eng::Vec3 parentScale;
        bool hits;
        // Distance of the ball's path from the target's centre. It has a default because a single
        // case needs another value.
        float ballX = 0.3f;
    };
    // A small ball falls 0.3 m beside the centre of a 0.4 m target: it misses at scale 1.
    const Case cases[] = {
        {"box at scale 1", false, {1, 1, 1}, {1, 1, 1}, false},
        {"box doubled", false, {2, 2, 1}, {1, 1, 1}, true},
        {"box mirrored and doubled", false, {-2, 2, 1}, {1, 1, 1}, true},
        {"box taller only", false, {1, 3, 1}, {1, 1, 1}, false},
        {"box under a doubled parent", false, {1, 1, 1}, {2, 2, 1}, true},
        {"box grown far past its old bounds", false, {4, 1, 1}, {1, 1, 1}, true, 0.7f},
        {"circle at scale 1", true, {1, 1, 1}, {1, 1, 1}, false},
        {"circle squashed, the larger axis counts", true, {0.5f, 2, 1}, {1, 1, 1}, true},
    };
    // A hit needs ballX below the scaled half width plus the ball's 0.05. At scale 1 that is 0.25,
    // short of 0.3; doubled it is 0.45. The box at four times its width reaches 0.85 and catches
    // the ball at 0.7. Mirroring must count by size alone, and the circle uses the larger factor:
    // 0.2 * 2 + 0.05.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine t;
        eng::GameObject* parent = t.world().createObject("parent");
        eng::GameObject* target = t.world().createObject("target", parent);
        target->addComponent<eng::Body>()->type = eng::BodyType::Static;
        if (c.circle)
            target->addComponent<eng::CircleCollider>()->radius = 0.2f;
        else
            target->addComponent<eng::BoxCollider>()->size = {0.4f, 0.4f};
        eng::GameObject* ball = makeBall(t.world(), "ball", {c.ballX, 1.5f}, 0.05f);
        // The shape exists before the scale changes: it has to be rebuilt.
        t.frames(1, 0.02f);
        // Makes sure a shape was built at the old scale; without one the case would only test a
        // first build.
        ASSERT_NE(target->getComponent<eng::Collider>()->b2(), nullptr);
        target->setLocalScale(c.scale);
        // Scaling the parent must reach the child's shape too, though nothing on the child itself
        // changes.
        parent->setLocalScale(c.parentScale);
        t.frames(60);
        EXPECT_EQ(probe(ball).count("contact") > 0, c.hits);
        // A ball landing off-centre on a circle rolls off it; on a box it stays.
        if (!c.circle) {
            // Within the second the ball falls far below -1 if it misses, so its height confirms
            // what the contact count says.
            EXPECT_EQ(ball->position().y > -1.0f, c.hits);
        }
    }
}

TEST(PhysicsShapes, PulsingBoxKeepsItsContactAndFixture) {
    TestEngine t;
    eng::GameObject* box = makeBox(t.world(), "box", {0, 0}, {2, 0.5f});
    eng::GameObject* ball = makeBall(t.world(), "ball", {0, 1});
    t.frames(1, 0.02f);
    // Kept for comparison after the loop. The same pointer at the end means the shape was changed
    // within its fixture; destroying a fixture in Box2D also ends its contacts, and the resting
    // ball would report a new one.
    b2Fixture* first = box->getComponent<eng::Collider>()->b2();
    ASSERT_NE(first, nullptr);
    float sx = 1;
    for (int i = 0; i < 120; ++i) {
        // The width factor swings between 0.8 and 1.2 and changes every frame, while the height
        // keeps its scale so the ball is not lifted.
        sx = 1 + 0.2f * std::sin(i * 0.3f);
        box->setLocalScale({sx, 1, 1});
        t.frames(1);
    }
    EXPECT_EQ(box->getComponent<eng::Collider>()->b2(), first);
    const auto* shape = static_cast<const b2PolygonShape*>(first->GetShape());
    float halfWidth = 0;
    // The vertices are in the body's own space, centred on the box, so the largest x is the half
    // width. The box is 2 wide, which makes it equal to the scale factor.
    for (int v = 0; v < shape->m_count; ++v) halfWidth = std::max(halfWidth, shape->m_vertices[v].x);
    EXPECT_NEAR(halfWidth, sx, 1e-5) << "the shape follows the latest scale";
    EXPECT_EQ(probe(ball).count("contact"), 1) << "resting on a pulsing box is one contact";
    // The box's half height of 0.25, then the ball's radius with Box2D's skin, 0.26.
    EXPECT_NEAR(ball->position().y, 0.25f + 0.26f, 0.02f);
}

// ---------------------------------------------------------------------------------------
// trigger zones

TEST(PhysicsTriggers, ZoneReportsEnterOnceThenStayEveryLaterStepUntilItEnds) {
    struct Case {
        const char* what;
        // Called between two frames, after the ball has been in the zone for a while.
        std::function<void(eng::GameObject* zone)> end; // null: the ball moves out by itself
    };
    const Case cases[] = {
        {"the ball moves out", nullptr},
        {"the zone is moved away", [](eng::GameObject* z) { z->setPosition({50, 0, 0}); }},
        {"the zone's collider is switched off",
         [](eng::GameObject* z) { z->getComponent<eng::Collider>()->setEnabled(false); }},
        {"the zone is hidden", [](eng::GameObject* z) { z->setActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine t;
        eng::GameObject* zone = makeZone(t.world(), "zone", {0, 0}, {2, 2});
        eng::GameObject* ball = makeBall(t.world(), "ball", {-3, 0});
        body(ball).gravityScale = 0;
        body(ball).setVelocity({3, 0});
        // 50 steps of 0.02 s at 3 m/s cover the 3 m from the start to the centre.
        t.frames(60); // the ball is at the centre of the zone now
        // The number carried by the events of the newest step, since events are recorded before
        // the counter goes up.
        const std::uint64_t last = steps(t) - 1;

        for (eng::GameObject* side : {zone, ball}) {
            const PhysicsProbe& p = probe(side);
            const std::vector<std::uint64_t> enters = p.steps("enter");
            // Asserted because enters[0] is used below as the start of the expected steps.
            ASSERT_EQ(enters.size(), 1u) << side->name();
            EXPECT_EQ(p.seen[0].other, side == zone ? "ball" : "zone");
            std::vector<std::uint64_t> expected;
            // Lists every step after the enter without a gap. The enter's own step is left out: it
            // must not bring a stay as well.
            for (std::uint64_t s = enters[0] + 1; s <= last; ++s) expected.push_back(s);
            EXPECT_EQ(p.steps("stay"), expected) << side->name() << ": a stay on every step after the enter";
            EXPECT_EQ(p.count("contact"), 0);
        }

        // The number of the next step. Whatever is counted from here on happened after the change.
        const std::uint64_t endedAt = steps(t);
        if (c.end) c.end(zone);
        t.frames(60);
        if (c.end) {
            // The change must take effect before the very next step, without one last stay.
            EXPECT_EQ(probe(zone).countFrom(endedAt), 0);
            EXPECT_EQ(probe(ball).countFrom(endedAt), 0);
        } else {
            // The right side is the number of stays up to the ball's halfway point. More than that
            // means the stays went on while the ball was still on its way out.
            EXPECT_GT(probe(ball).count("stay"), static_cast<int>(last - probe(ball).steps("enter")[0]));
        }
        EXPECT_EQ(probe(ball).count("enter"), 1);
        const int zoneEvents = static_cast<int>(probe(zone).seen.size());
        const int ballEvents = static_cast<int>(probe(ball).seen.size());
        // Left to itself the ball is at x = 3 by now, clear of the zone's edge at 1, so further
        // steps must bring nothing.
        t.frames(30);
        EXPECT_EQ(static_cast<int>(probe(zone).seen.size()), zoneEvents) << "nothing once it has ended";
        EXPECT_EQ(static_cast<int>(probe(ball).seen.size()), ballEvents);
    }
}

TEST(PhysicsTriggers, TriggerMeetingTriggerOrSolidGivesBothSidesAnEnter) {
    TestEngine t;
    eng::GameObject* ghost = makeBall(t.world(), "ghost", {-3, 0});
    ghost->getComponent<eng::Collider>()->isTrigger = true;
    body(ghost).gravityScale = 0;
    body(ghost).setVelocity({4, 0});
    eng::GameObject* zone = makeZone(t.world(), "zone", {0, 0}, {1, 1});
    eng::GameObject* wall = makeBox(t.world(), "wall", {2, 0}, {0.2f, 3});
    // 90 frames are 1.5 s, and at 4 m/s the ghost travels 6 m, from -3 to 3, through the zone and
    // past the wall.
    t.frames(90);

    EXPECT_GT(ghost->position().x, 2.5f) << "a trigger passes through a solid box";
    // One enter for the zone and one for the wall: it makes no difference whether the other side
    // is a trigger too.
    EXPECT_EQ(probe(ghost).count("enter"), 2);
    EXPECT_EQ(probe(zone).count("enter"), 1);
    EXPECT_EQ(probe(wall).count("enter"), 1);
    for (eng::GameObject* o : {ghost, zone, wall}) EXPECT_EQ(probe(o).count("contact"), 0) << o->name();
    EXPECT_EQ(probe(wall).seen[0].other, "ghost");
}

TEST(PhysicsTriggers, ChangesMadeInsideAnEventHookAreSafe) {
    using Objects = std::function<void(eng::World&, eng::GameObject* zone, eng::GameObject* ball)>;
    struct Case {
        const char* what;
        bool zoneActs; // else the ball acts, in its own first event
        // Runs once, in the first event of the acting side, while the engine is still delivering
        // the events of that step.
        std::function<void(eng::GameObject& self, eng::GameObject& other)> action;
        // Run after all frames. The pointers may belong to removed objects, so a check uses only
        // what its own action leaves alive.
        Objects check;
    };
    const Case cases[] = {
        {"the zone switches its collider off", true,
         [](eng::GameObject& self, eng::GameObject&) { self.getComponent<eng::Collider>()->setEnabled(false); },
         [](eng::World&, eng::GameObject* zone, eng::GameObject* ball) {
             // The ball may have been told before the zone or not at all. The test leaves that
             // open and asks only that nothing is delivered after the zone switched off, which the
             // order numbers show.
             ASSERT_EQ(probe(zone).seen.size(), 1u) << "the zone never reports again";
             for (const Seen& s : probe(ball).seen)
                 EXPECT_LT(s.order, probe(zone).seen[0].order) << "nothing reaches the ball once the zone is off";
             EXPECT_LT(ball->position().y, -2.0f);
         }},
        {"the zone removes the ball", true, [](eng::GameObject&, eng::GameObject& other) { other.world().destroy(other); },
         [](eng::World& w, eng::GameObject* zone, eng::GameObject*) {
             EXPECT_EQ(w.find("ball"), nullptr);
             EXPECT_EQ(probe(zone).seen.size(), 1u);
         }},
        {"the ball turns its simulation off", false,
         [](eng::GameObject& self, eng::GameObject&) { self.getComponent<eng::Body>()->setSimulated(false); },
         [](eng::World&, eng::GameObject* zone, eng::GameObject* ball) {
             // The zone's top is at 0.5 and the ball's radius is 0.25, so the first event comes
             // with the centre near 0.75.
             EXPECT_GT(ball->position().y, 0.5f) << "stopped at the zone's edge";
             EXPECT_EQ(probe(zone).count("stay"), 0);
             EXPECT_EQ(probe(ball).count("stay"), 0);
         }},
        {"the ball becomes static", false,
         [](eng::GameObject& self, eng::GameObject&) { self.getComponent<eng::Body>()->setBodyType(eng::BodyType::Static); },
         [](eng::World&, eng::GameObject* zone, eng::GameObject* ball) {
             EXPECT_GT(ball->position().y, 0.5f);
             // Box2D makes no contacts between static and kinematic bodies, and a zone without a
             // Body is kinematic.
             EXPECT_EQ(probe(zone).count("stay"), 0) << "a static body does not meet a follower";
         }},
        {"the ball is sent back up", false,
         [](eng::GameObject& self, eng::GameObject&) {
             // Without gravity the ball keeps its 6 m/s upwards, leaves the zone and does not come
             // back for a second enter.
             self.getComponent<eng::Body>()->setGravityScale(0);
             self.getComponent<eng::Body>()->setVelocity({0, 6});
         },
         [](eng::World&, eng::GameObject* zone, eng::GameObject* ball) {
             EXPECT_GT(ball->position().y, 2.0f);
             EXPECT_EQ(probe(zone).count("enter"), 1);
         }},
        {"the ball moves to a layer the zone ignores", false,
         [](eng::GameObject& self, eng::GameObject&) { self.setLayer(8); },
         [](eng::World&, eng::GameObject* zone, eng::GameObject* ball) {
             // The layer change must end the overlap already under way, and not only prevent new
             // ones.
             EXPECT_EQ(probe(zone).count("stay"), 0);
             EXPECT_EQ(probe(ball).count("stay"), 0);
             EXPECT_LT(ball->position().y, -2.0f);
         }},
        {"the ball switches its collider off", false,
         [](eng::GameObject& self, eng::GameObject&) { self.getComponent<eng::Collider>()->setEnabled(false); },
         [](eng::World&, eng::GameObject* zone, eng::GameObject* ball) {
             ASSERT_EQ(probe(ball).seen.size(), 1u);
             for (const Seen& s : probe(zone).seen)
                 EXPECT_LT(s.order, probe(ball).seen[0].order) << "nothing reaches the zone once the ball is off";
             // Switching off the collider takes away the shape but leaves the Body in the
             // simulation.
             EXPECT_LT(ball->position().y, -2.0f) << "still a falling body";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine t;
        // Set for every case, but only the one that moves the ball to layer 8 is affected, as all
        // objects start on layer 0.
        t.engine().physics().setLayersCollide(8, 0, false);
        eng::GameObject* zone = makeZone(t.world(), "zone", {0, 0}, {4, 1});
        eng::GameObject* ball = makeBall(t.world(), "ball", {0, 2});
        // Only one side gets the action; the other just records, so its list shows what still
        // reached it.
        probe(c.zoneActs ? zone : ball).action = c.action;
        eng::log::ScopedCapture log;
        t.frames(90);
        EXPECT_FALSE(anyError(log));
        // Holds for every case: no action may prevent the zone's first event or bring about a
        // second enter.
        EXPECT_EQ(probe(zone).steps("enter").size(), 1u);
        c.check(t.world(), zone, ball); // a removed ball is gone by now: its check does not touch it
    }
}

TEST(PhysicsTriggers, RemovingAnObjectInsideAZoneEndsItsEvents) {
    struct Case {
        const char* removed;
        const char* survivor;
    };
    // Removing the holder takes the ball with it as its child, so the zone must cope with a
    // partner that was not destroyed directly.
    const Case cases[] = {{"ball", "zone"}, {"zone", "ball"}, {"holder", "zone"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("removing ") + c.removed);
        TestEngine t;
        eng::World& w = t.world();
        makeZone(w, "zone", {0, 0}, {2, 2});
        eng::GameObject* holder = w.createObject("holder");
        body(makeBall(w, "ball", {0, 0}, 0.25f, holder)).gravityScale = 0;
        t.frames(10);
        // The reference stays valid through the removal because it belongs to the object that
        // remains.
        PhysicsProbe& survivor = probe(w.find(c.survivor));
        // Ten frames give eight steps, one for the enter and the others for stays, so the overlap
        // is well established before the removal.
        ASSERT_GT(survivor.count("stay"), 3);

        const std::uint64_t removedAt = steps(t);
        w.destroy(*w.find(c.removed));
        t.frames(30);
        EXPECT_EQ(w.find(c.removed), nullptr);
        // The object is taken out at the end of the next frame, but that frame runs a fixed step
        // first. Even this step must report nothing, so pending removal already ends the events.
        EXPECT_EQ(survivor.countFrom(removedAt), 0);
    }
}

// ---------------------------------------------------------------------------------------
// layers

TEST(PhysicsLayers, LayersSetApartPassThroughAndLayerChangesTakeEffect) {
    TestEngine t;
    eng::Box2DPhysics& physics = t.engine().physics();
    physics.setLayersCollide(8, 0, false);
    EXPECT_FALSE(physics.layersCollide(8, 0));
    // Setting the pair in one order must hold for the other as well.
    EXPECT_FALSE(physics.layersCollide(0, 8));
    EXPECT_TRUE(physics.layersCollide(8, 8));
    EXPECT_TRUE(physics.layersCollide(1, 0));

    eng::GameObject* floor = makeBox(t.world(), "floor", {0, 0}, {20, 1});
    eng::GameObject* ghost = makeBall(t.world(), "ghost", {-2, 2});
    ghost->setLayer(8);
    eng::GameObject* solid = makeBall(t.world(), "solid", {2, 2});
    solid->setLayer(1);
    t.frames(60);
    EXPECT_LT(ghost->position().y, -1.0f);
    EXPECT_EQ(probe(ghost).count("contact"), 0);
    EXPECT_GT(solid->position().y, 0.7f);
    EXPECT_EQ(probe(solid).count("contact"), 1);
    ASSERT_EQ(probe(floor).count("contact"), 1);
    EXPECT_EQ(probe(floor).seen[0].other, "solid");

    // At run time: the resting ball dies and drops through the floor.
    solid->setLayer(8);
    // The ball is at rest on the floor, and Box2D lets resting bodies sleep. The layer change
    // alone must release it, as nothing pushes it.
    t.frames(60);
    EXPECT_LT(solid->position().y, -1.0f);

    // And back: an ignored ball sitting in a zone is seen once it returns to layer 0.
    eng::GameObject* zone = makeZone(t.world(), "zone", {10, 10}, {2, 2});
    eng::GameObject* sitter = makeBall(t.world(), "sitter", {10, 10});
    body(sitter).gravityScale = 0;
    sitter->setLayer(8);
    t.frames(10);
    EXPECT_TRUE(probe(zone).seen.empty());
    // Neither object moves, so the new pair must come from the layer change and not from motion.
    sitter->setLayer(0);
    t.frames(10);
    EXPECT_EQ(probe(zone).count("enter"), 1);
}

// ---------------------------------------------------------------------------------------
// settings and scene files

TEST(PhysicsSettings, TheGameSettingsGiveEarthGravityAndEveryLayerColliding) {
    TestEngine t;
    EXPECT_EQ(t.engine().physics().gravity(), (eng::Vec2{0, -9.81f}));
    // Both orders of each pair are read, and the diagonal too, since a layer can be set apart from
    // itself.
    for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) ASSERT_TRUE(t.engine().physics().layersCollide(a, b)) << a << " " << b;
    EXPECT_EQ(t.world().physics(), &t.engine().physics()) << "attached from the start";
}

TEST(PhysicsSettings, SettingsFileIsReadAndMistakesAreLogged) {
    struct Case {
        const char* what;
        // Without a value no physics.json is written at all, which must give the defaults
        // silently.
        std::optional<std::string> file;
        eng::Vec2 gravity;
        bool layers8and0Collide;
        const char* error; // fragment of the logged error, or null for none
    };
    // A mistake costs only its own key. Gravity given as text keeps the default while the layer
    // pairs still apply. A layer of 40 discards the whole list, including the correct pair [8, 0],
    // while the gravity of (1, 2) is kept. "item 1" is the second pair, counted from 0.
    const Case cases[] = {
        {"no file", std::nullopt, {0, -9.81f}, true, nullptr},
        {"good file", R"({"gravity": [0, -20], "nonCollidingLayers": [[8, 0], [3, 3]]})", {0, -20}, false, nullptr},
        {"not JSON", R"({"gravity": [0, )", {0, -9.81f}, true, "physics.json:1:"},
        {"gravity as text", R"({"gravity": "down", "nonCollidingLayers": [[8, 0]]})", {0, -9.81f}, false, "\"gravity\": expected [x, y]"},
        {"layer out of range", R"({"gravity": [1, 2], "nonCollidingLayers": [[8, 0], [8, 40]]})", {1, 2}, true, "item 1"},
        {"unknown key", R"({"gravty": [0, -1]})", {0, -9.81f}, true, "\"gravty\": unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto assets = makeTempDir("physics-assets");
        if (c.file) writeFile(assets / "physics.json", *c.file);
        // Starts before the engine is built, because the settings are read and their errors logged
        // during its construction.
        eng::log::ScopedCapture log;
        {
            TestEngine t(assets);
            EXPECT_EQ(t.engine().physics().gravity(), c.gravity);
            EXPECT_EQ(t.engine().physics().layersCollide(8, 0), c.layers8and0Collide);
            // Only the good file names the pair [3, 3], so in every other case layer 3 collides
            // with itself.
            EXPECT_EQ(t.engine().physics().layersCollide(3, 3), !c.file || std::string(c.what) != "good file");
        }
        if (c.error) {
            EXPECT_TRUE(log.contains(c.error, eng::log::Severity::Error));
            EXPECT_TRUE(log.contains("physics.json", eng::log::Severity::Error)) << "the error names the file";
        } else {
            EXPECT_FALSE(anyError(log));
        }
        std::filesystem::remove_all(assets);
    }
}

TEST(PhysicsScene, BodiesAndCollidersAreDeclaredInSceneFiles) {
    const auto assets = makeTempDir("physics-scene");
    // The position in this list is the scene's index: "drop" is 0 and "bad" is 1.
    writeFile(assets / "scenes" / "scenes.json", R"(["drop", "bad"])");
    // The probes are created from the file as well: ENG_CLASS makes a test's own component
    // available to scenes by its name.
    writeFile(assets / "scenes" / "drop.json", R"({"objects": [
        {"name": "Floor", "layer": 2, "components": [
            {"type": "Body", "bodyType": "static"},
            {"type": "BoxCollider", "size": [6, 1], "offset": [0, -0.5], "edgeRadius": 0.05,
             "friction": 0.2, "bounciness": 0.1, "density": 2},
            {"type": "PhysicsProbe"}]},
        {"name": "Ball", "position": [0, 3, 0], "components": [
            {"type": "Body", "bodyType": "dynamic", "gravityScale": 2, "linearDamping": 0.1, "angularDamping": 0.2,
             "bullet": true, "fixedRotation": true, "simulated": true},
            {"type": "CircleCollider", "radius": 0.3, "isTrigger": false},
            {"type": "PhysicsProbe"}]},
        {"name": "Zone", "position": [0, 1.5, 0], "components": [
            {"type": "CircleCollider", "radius": 0.5, "isTrigger": true},
            {"type": "PhysicsProbe"}]}
    ]})");
    writeFile(assets / "scenes" / "bad.json", R"({"objects": [
        {"name": "Odd", "components": [{"type": "Body", "bodyType": "sideways"}]}]})");
    {
        TestEngine t(assets);
        ASSERT_TRUE(t.engine().start(0));
        eng::World& w = t.world();
        eng::GameObject* floor = w.find("Floor");
        eng::GameObject* ball = w.find("Ball");
        eng::GameObject* zone = w.find("Zone");
        // The find results are used without further checks below, so a missing object has to stop
        // the test here.
        ASSERT_TRUE(floor && ball && zone);

        EXPECT_EQ(body(floor).bodyType(), eng::BodyType::Static);
        const eng::Body& b = body(ball);
        EXPECT_EQ(b.bodyType(), eng::BodyType::Dynamic);
        EXPECT_EQ(b.getGravityScale(), 2);
        EXPECT_FLOAT_EQ(b.linearDamping, 0.1f);
        EXPECT_FLOAT_EQ(b.angularDamping, 0.2f);
        EXPECT_TRUE(b.bullet);
        EXPECT_TRUE(b.fixedRotation);
        EXPECT_TRUE(b.isSimulated());
        const auto* box = floor->getComponent<eng::BoxCollider>();
        EXPECT_EQ(box->size, (eng::Vec2{6, 1}));
        // With a height of 1 this offset puts the box's top face at y = 0, the base of the resting
        // height checked further down.
        EXPECT_EQ(box->offset, (eng::Vec2{0, -0.5f}));
        EXPECT_FLOAT_EQ(box->edgeRadius, 0.05f);
        EXPECT_FLOAT_EQ(box->friction, 0.2f);
        EXPECT_FLOAT_EQ(box->bounciness, 0.1f);
        EXPECT_FLOAT_EQ(box->density, 2);
        EXPECT_FLOAT_EQ(ball->getComponent<eng::CircleCollider>()->radius, 0.3f);
        EXPECT_TRUE(zone->getComponent<eng::CircleCollider>()->isTrigger);

        t.frames(90);
        // The zone hangs around y = 1.5, between the ball's start at 3 and the floor, so the
        // falling ball must pass through it exactly once.
        EXPECT_EQ(probe(zone).count("enter"), 1);
        ASSERT_GE(probe(floor).count("contact"), 1) << "it may bounce a little: bounciness 0.1";
        for (const Seen& s : probe(floor).seen) EXPECT_EQ(s.other, "Ball");
        // Floor top at 0, rounded by 0.05, plus Box2D's skin and the ball's radius.
        EXPECT_NEAR(ball->position().y, 0.36f, 0.02f);
        EXPECT_EQ(ball->rotationZ(), 0) << "fixed rotation";

        eng::log::ScopedCapture log;
        // A wrong enum word makes the load fail as a whole, and the message lists the words that
        // are accepted.
        EXPECT_FALSE(w.loadScene(1));
        EXPECT_TRUE(log.contains("expected \"dynamic\", \"kinematic\" or \"static\"", eng::log::Severity::Error));
    }
    std::filesystem::remove_all(assets);
}

} // namespace
