#pragma once
// 2D physics on Box2D 2.4: bodies, colliders, trigger zones, contact and trigger events.
//
// World units are metres, y up, gravity (0, -9.81) times each body's gravity scale (from
// data/physics.json). One fixed step is one b2World::Step (8 velocity, 3 position iterations).
//
// Contract:
//  - A Body component makes its object a rigid body (dynamic, kinematic or static). Colliders on
//    the same object, or on descendants without a Body of their own, are its shapes. Bodies and
//    shapes are made at the start of the first step after they are switched on.
//  - A Collider whose object (and ancestors) carry no Body gets a kinematic body of its own that
//    follows the object's transform: each step it is given the velocity that reaches the
//    transform's pose in one step (smoother contacts than a teleport), then snapped onto it with
//    zero velocity. A jump of more than 2 m or 90 degrees in one step is a teleport instead, so
//    an object moved across the level does not sweep through what lies between.
//  - A kinematic Body behaves the same whenever code moved its transform since the last step;
//    left alone, it moves at the velocity given with setVelocity and writes its pose back.
//  - Code may move any object's transform; a dynamic or static body moved by code is placed there
//    before the next step (keeping its velocity). After a step, dynamic bodies write their world
//    position (keeping z) and z rotation back to the transform.
//  - Collider sizes follow the object's lossy scale: a box's size times |scale.x|, |scale.y|, a
//    circle's radius times the larger of |scale.x|, |scale.y|, the offset times the scale. A change
//    of scale, size or offset reshapes the collider before the next step, keeping its contacts.
//  - Layers: an object's layer (0..31) is read before every step; objects on layers a and b meet
//    unless the layer matrix says not (see Box2DPhysics::setLayersCollide). Everything meets by
//    default.
//  - Events are recorded during the step (the Box2D world is locked in its callbacks) and
//    dispatched after it, in the order Box2D reported them, to every behaviour that is active and
//    enabled on the objects of both colliders:
//    onContact when two solid colliders start touching (Contact.self is the receiver's collider,
//    the normal points from it to the other); onTriggerEnter when a collider starts overlapping a
//    trigger (both sides, also when both are triggers); onTriggerStay on every later step while it
//    still overlaps (after the step's own events).
//  - Changes asked for during dispatch (collider switched off, simulation off, body type,
//    velocity, layer, removal) are safe: they apply at once, or with the next step.
//  - Switched-off colliders, bodies with simulation off and objects hidden in the hierarchy take
//    no part in the step and report nothing. An object marked for removal reports nothing from
//    that moment and takes no part in later steps.
//
// Warnings:
//  - Box2D only brings two bodies together when at least one is dynamic: two colliders without a
//    Body (or kinematic / static ones) never touch or report each other.
//  - Changing a body's type, or switching its simulation or its object off and on, restarts its
//    contacts: they report onContact / onTriggerEnter again.
//  - A friction or bounciness change applies to contacts that start afterwards.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/math.hpp"
#include "engine/object.hpp"

class b2Body;
class b2Contact;
class b2Fixture;
class b2World;

namespace eng {

class World;
class Collider;
class Body;
class Box2DPhysics;

struct Contact {
    Collider* self = nullptr;        // this object's collider
    Collider* other = nullptr;       // the other body's collider
    GameObject* otherObject = nullptr;
    Vec2 normal;                     // from self towards other, unit length
    Vec2 point;                      // a world point of the contact
    Vec2 relativeVelocity;           // other's velocity minus self's at the start of the contact
};

// In scene files: the Body field "bodyType", one of "dynamic", "kinematic" or "static".
enum class BodyType { Static, Kinematic, Dynamic };

template <> struct FieldCodec<BodyType> {
    static void load(BodyType& f, const nlohmann::json& j, LoadContext& ctx);
};

// A rigid body. The fields may be set directly before the first step or at any time later (they
// are read before every step); the setters also apply at once.
class Body : public Component {
public:
    ~Body() override;

    // Editor fields (type is "bodyType" in scene files).
    BodyType type = BodyType::Dynamic;
    float gravityScale = 1;
    float linearDamping = 0;
    float angularDamping = 0;
    bool bullet = false;        // continuous collision against everything (fast balls)
    bool fixedRotation = false;
    bool simulated = true;      // off: the body neither moves nor touches anything

    // Metres per second. Before the body exists (first step) the value is kept for it.
    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    // Degrees per second, counter-clockwise positive.
    float angularVelocity() const;
    void setAngularVelocity(float degPerSec);
    float getGravityScale() const { return gravityScale; }
    void setGravityScale(float s);
    bool isSimulated() const { return simulated; }
    void setSimulated(bool on);
    BodyType bodyType() const { return type; }
    void setBodyType(BodyType t);

    // The Box2D body; null until the first step after the Body was switched on.
    b2Body* b2() const { return body_; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class Box2DPhysics;
    Box2DPhysics* physics_ = nullptr;   // set while registered
    b2Body* body_ = nullptr;
    Vec2 pendingVelocity_{};
    float pendingAngular_ = 0;          // degrees per second
    // The transform's pose as the physics last left it, to see moves made by code.
    Vec2 seenPos_{};
    float seenAngle_ = 0;
    // The Box2D pose before the step, to see whether the step moved the body.
    Vec2 stepPos_{};
    float stepAngle_ = 0;
    bool following_ = false;            // kinematic, sent after its transform this step
};

// A shape of a body, or of its own follower body when no Body is above it.
// Switched on and off with Component::setEnabled.
class Collider : public Component {
public:
    ~Collider() override;

    // Editor fields.
    bool isTrigger = false;   // reports overlaps, pushes nothing
    Vec2 offset{0, 0};        // centre in the object's own axes, before scale
    float density = 1;
    float friction = 0.4f;
    float bounciness = 0;

    // The body this collider belongs to, if it has one of its own or above it.
    Body* attachedBody() const;

    // The Box2D fixture; null while the collider takes no part (and until the first step).
    b2Fixture* b2() const { return fixture_; }

protected:
    enum class Kind { Box, Circle };
    explicit Collider(Kind k) : kind_(k) {}

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class Box2DPhysics;

    // The shape as last handed to Box2D, in its body's frame.
    struct Built {
        b2Body* body = nullptr;
        bool sensor = false;
        float cx = 0, cy = 0, angle = 0;   // centre and turn in the body's frame
        float hx = 0, hy = 0, radius = 0;  // half extents (box), radius (circle) or box skin
    };

    Kind kind_;
    Box2DPhysics* physics_ = nullptr;   // set while registered
    b2Fixture* fixture_ = nullptr;
    b2Body* ownBody_ = nullptr;         // the kinematic follower of a collider without a Body
    std::uintptr_t fixtureId_ = 0;      // never reused, so stale events cannot reach a new fixture
    Built built_;
    Vec2 followPos_{};                  // follower: the pose it is sent to this step
    float followAngle_ = 0;
    bool following_ = false;
    int reportedLayer_ = -1;            // a bad layer is logged once
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vec2 size{1, 1};
    float edgeRadius = 0;     // rounds the corners, growing the box outwards by this much
};

class CircleCollider : public Collider {
public:
    CircleCollider() : Collider(Kind::Circle) {}
    float radius = 0.5f;
};

// The frame loop's view of the physics world.
class Physics {
public:
    virtual ~Physics() = default;
    virtual void step(float dt) = 0;
    virtual void dispatchEvents() = 0;
};

// The physics of one World. Attach it with World::setPhysics (the Engine owns and attaches one);
// it must be destroyed before its World. Reads gravity and layers that do not collide from
// assets().dir() / "physics.json" when that file exists:
//   {"gravity": [0, -9.81], "nonCollidingLayers": [[8, 0], [8, 8]]}
// A malformed file is logged (file and what) and the defaults stay.
class Box2DPhysics : public Physics {
public:
    explicit Box2DPhysics(World& world);
    ~Box2DPhysics() override;
    Box2DPhysics(const Box2DPhysics&) = delete;
    Box2DPhysics& operator=(const Box2DPhysics&) = delete;

    // Syncs bodies and shapes with the objects, steps, writes dynamic poses back.
    void step(float dt) override;
    // Delivers the events recorded by the steps since the last call.
    void dispatchEvents() override;

    void setGravity(Vec2 g);
    Vec2 gravity() const;
    // Whether objects on layers a and b collide (both ways). Everything collides by default.
    // Layers outside 0..31 are logged and ignored. Takes effect with the next step.
    void setLayersCollide(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;

    b2World& b2() { return *world_; }

private:
    friend class Body;
    friend class Collider;

    struct Listener;
    // A fixture as the listener and the filter see it (they never touch components).
    struct Entry {
        Collider* collider = nullptr;
        std::uint32_t category = 1;
        std::uint32_t mask = 0xFFFFFFFFu;
    };
    // A begin or end reported by Box2D during a step.
    struct Record {
        std::uintptr_t a = 0, b = 0;   // fixture ids
        bool begin = false;
        bool sensor = false;
        Vec2 normal, point, velocityA, velocityB;
    };
    // A trigger pair that began and has not ended.
    struct Overlap {
        std::uintptr_t a = 0, b = 0;
        bool fresh = true;   // began in the steps being dispatched: no stay yet
    };

    void loadSettings();
    // Called from Box2D callbacks.
    void recorded(b2Contact* contact, bool begin);
    bool shouldCollide(std::uintptr_t a, std::uintptr_t b) const;

    // Components come and go through their hooks.
    void addBody(Body& b);
    void dropBody(Body& b);
    void applyBodyState(Body& b);
    void addCollider(Collider& c);
    void dropCollider(Collider& c);

    void createBody(Body& b);
    void syncBody(Body& b, float dt);
    void syncCollider(Collider& c, float dt);
    void buildFixture(Collider& c, b2Body* body, const Collider::Built& shape, std::uint32_t category,
                      std::uint32_t mask);
    void dropFixture(Collider& c);
    void dropFollower(Collider& c);
    void writeBack();
    void destroyDoomed();
    void forgetOverlaps(std::uintptr_t id);
    void removeOverlap(std::uintptr_t a, std::uintptr_t b);

    Collider* liveCollider(std::uintptr_t id) const;
    void deliverTriggers(std::uintptr_t a, std::uintptr_t b, bool stay);
    void deliverContact(const Record& r);

    World& scene_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::array<std::uint32_t, 32> masks_{};

    std::vector<Body*> bodies_;          // registered, in the order they were switched on
    std::vector<Collider*> colliders_;
    std::unordered_map<std::uintptr_t, Entry> fixtures_;
    std::uintptr_t nextFixtureId_ = 1;
    std::vector<Record> records_;
    std::vector<Overlap> overlaps_;
    // Asked to go while the world was locked: destroyed as soon as the step returns.
    std::vector<b2Fixture*> doomedFixtures_;
    std::vector<b2Body*> doomedBodies_;
    bool inStep_ = false;
};

} // namespace eng
