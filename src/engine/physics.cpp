/*
 * Connects the scene's Body and Collider components to a Box2D world. Component hooks mostly just
 * register or drop them; the Box2D bodies and fixtures are made and updated at the start of step,
 * which then advances the world, destroys what had to wait for it, and writes moved poses back to
 * the objects. Box2D's callbacks only store records during a step, and the separate call
 * dispatchEvents turns these into contact and trigger hooks. Fixtures carry a number instead of a
 * pointer, and fixtures_ maps it to the collider, so a record about a dropped fixture simply finds
 * nothing.
 */
#include "engine/physics.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <utility>

#include <box2d/box2d.h>

#include "engine/assets.hpp"
#include "engine/log.hpp"
#include "engine/world.hpp"

namespace eng {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;
// Solver passes per step: more of them make stacks and contacts stiffer, at a higher cost.
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Box2D needs some area: a shape scaled down to nothing keeps this half extent or radius.
constexpr float kMinExtent = b2_linearSlop;
// Differences below these are rounding noise of the transform maths, not a change.
constexpr float kShapeTolerance = 1e-5f;
constexpr float kPositionTolerance = 1e-6f;
constexpr float kAngleToleranceDeg = 1e-4f;
// A kinematic move beyond this in one step is a teleport (Box2D caps a step's travel there).
constexpr float kMaxFollowTurnDeg = 90.0f;

// Gives the shortest signed turn, above -180 and up to 180: 350 becomes -10, while 180 stays 180.
float wrap180(float deg) {
    const float w = wrapDegrees(deg);
    return w > 180.0f ? w - 360.0f : w;
}

// The tolerance is absolute up to a size of 1 and grows with the values above it: near 1000 a
// difference of 0.01 still counts as equal.
bool nearLength(float a, float b) {
    return std::fabs(a - b) <= kShapeTolerance * std::max({1.0f, std::fabs(a), std::fabs(b)});
}

// The angles are compared by their wrapped difference, so 0 and a value a hair under 360 are the
// same pose.
bool samePose(Vec2 p, float deg, Vec2 q, float qdeg) {
    const float tol = kPositionTolerance * std::max({1.0f, std::fabs(p.x), std::fabs(p.y)});
    return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol &&
           std::fabs(wrap180(deg - qdeg)) <= kAngleToleranceDeg;
}

b2BodyType toB2(BodyType t) {
    switch (t) {
    case BodyType::Static: return b2_staticBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Dynamic: break;
    }
    return b2_dynamicBody;
}

// The object or one above it is marked for removal (it goes at the end of the frame).
bool markedForRemoval(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->isRemoved()) return true;
    return false;
}

// Stricter than isActiveAndEnabled, which knows about the component's own removal but not about an
// object above it that is waiting to go.
bool participates(const Component& c) { return c.isActiveAndEnabled() && !markedForRemoval(c.gameObject()); }

// Re-reads the broad-phase bounds of a body's shapes and has Box2D look for new pairs at the
// start of the next step (SetTransform does both).
void refreshProxies(b2Body* body) { body->SetTransform(body->GetPosition(), body->GetAngle()); }

void wake(b2Body* body) {
    if (body->GetType() != b2_staticBody) body->SetAwake(true);
}

// Gives a kinematic body the velocity that brings it from its pose to the target in one step,
// or teleports it when the move is too large for one step.
void follow(b2Body* body, Vec2 target, float targetDeg, float dt) {
    // Moving by velocity lets the body push what it touches at a realistic speed, which a jump
    // would not. A target 0.5 away with a dt of 0.02 gives a speed of 25. dt must be above 0; step
    // sees to that.
    const b2Vec2 d = b2Vec2(target.x, target.y) - body->GetPosition();
    const float turn = wrap180(targetDeg - body->GetAngle() * kRadToDeg);
    if (d.Length() > b2_maxTranslation || std::fabs(turn) > kMaxFollowTurnDeg) {
        body->SetTransform({target.x, target.y}, targetDeg * kDegToRad);
        // Any velocity left from an earlier move would carry the body past the place it was just
        // put.
        body->SetLinearVelocity({0, 0});
        body->SetAngularVelocity(0);
        return;
    }
    body->SetLinearVelocity({d.x / dt, d.y / dt});
    body->SetAngularVelocity(turn * kDegToRad / dt);
}

// Puts a kinematic body exactly on the pose it was sent to, at rest.
void snap(b2Body* body, Vec2 target, float targetDeg) {
    const float angle = targetDeg * kDegToRad;
    // Integrating the velocity can miss the target by rounding. The comparison spares a body that
    // is already exact the refresh of its bounds.
    if (body->GetPosition() != b2Vec2(target.x, target.y) || body->GetAngle() != angle)
        body->SetTransform({target.x, target.y}, angle);
    body->SetLinearVelocity({0, 0});
    body->SetAngularVelocity(0);
}

} // namespace

// ---------------------------------------------------------------------------------------
// editor declarations

void FieldCodec<BodyType>::load(BodyType& f, const nlohmann::json& j, LoadContext&) {
    static const std::map<std::string, BodyType> names = {
        {"dynamic", BodyType::Dynamic}, {"kinematic", BodyType::Kinematic}, {"static", BodyType::Static}};
    if (!j.is_string() || !names.count(j.get<std::string>()))
        throw FieldError{"expected \"dynamic\", \"kinematic\" or \"static\", found " + jsonKind(j)};
    f = names.at(j.get<std::string>());
}

ENG_CLASS(Body) {
    // "type" names the component class in scene files, so the body type goes by "bodyType".
    c.field("bodyType", &Body::type);
    c.field("gravityScale", &Body::gravityScale);
    c.field("linearDamping", &Body::linearDamping);
    c.field("angularDamping", &Body::angularDamping);
    c.field("bullet", &Body::bullet);
    c.field("fixedRotation", &Body::fixedRotation);
    c.field("simulated", &Body::simulated);
}

namespace {
// The fields every collider shares; the member pointers are re-typed to the concrete class.
template <class T> void colliderFields(ClassBuilder<T>& c) {
    c.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger));
    c.field("offset", static_cast<Vec2 T::*>(&Collider::offset));
    c.field("density", static_cast<float T::*>(&Collider::density));
    c.field("friction", static_cast<float T::*>(&Collider::friction));
    c.field("bounciness", static_cast<float T::*>(&Collider::bounciness));
}
} // namespace

ENG_CLASS(BoxCollider) {
    colliderFields(c);
    c.field("size", &BoxCollider::size);
    c.field("edgeRadius", &BoxCollider::edgeRadius);
}

ENG_CLASS(CircleCollider) {
    colliderFields(c);
    c.field("radius", &CircleCollider::radius);
}

// ---------------------------------------------------------------------------------------
// Body

Body::~Body() {
    // Normally gone through onDestroy; this covers a component freed without its hooks.
    if (physics_) physics_->dropBody(*this);
}

Vec2 Body::velocity() const {
    // Without a Box2D body the stored value is the answer; createBody later starts the body with
    // it.
    if (!body_) return pendingVelocity_;
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Body::setVelocity(Vec2 v) {
    // Stored even when a body exists, and handed on if there is one, so a velocity set before the
    // first step is not lost.
    pendingVelocity_ = v;
    if (body_) body_->SetLinearVelocity({v.x, v.y});
}

// Degrees per second on this side, radians per second in Box2D; the pending value is kept in
// degrees.
float Body::angularVelocity() const { return body_ ? body_->GetAngularVelocity() * kRadToDeg : pendingAngular_; }

void Body::setAngularVelocity(float degPerSec) {
    pendingAngular_ = degPerSec;
    if (body_) body_->SetAngularVelocity(degPerSec * kDegToRad);
}

void Body::setGravityScale(float s) {
    gravityScale = s;
    // Applied at once when registered. Otherwise the field alone is enough, as createBody reads
    // it.
    if (physics_) physics_->applyBodyState(*this);
}

void Body::setSimulated(bool on) {
    simulated = on;
    if (physics_) physics_->applyBodyState(*this);
}

void Body::setBodyType(BodyType t) {
    type = t;
    if (physics_) physics_->applyBodyState(*this);
}

void Body::onEnable() {
    // With no physics, or another implementation, the cast fails and physics_ stays as it was; the
    // setters then just store their values.
    if (auto* p = dynamic_cast<Box2DPhysics*>(world().physics())) p->addBody(*this);
}

void Body::onDisable() {
    // The Box2D body is kept and merely switched off, because participates is now false. It is
    // given up in onDestroy.
    if (physics_) physics_->applyBodyState(*this);
}

void Body::onDestroy() {
    if (physics_) physics_->dropBody(*this);
}

// ---------------------------------------------------------------------------------------
// Collider

Collider::~Collider() {
    // After onDestroy this does nothing, because dropCollider has cleared physics_.
    if (physics_) physics_->dropCollider(*this);
}

// The nearest Body wins, starting with the collider's own object. A disabled Body counts too, so
// its colliders stay attached to it and do not turn into free-standing obstacles.
Body* Collider::attachedBody() const {
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (Body* b = o->getComponent<Body>()) return b;
    return nullptr;
}

void Collider::onEnable() {
    // Registers the collider and no more; its fixture is built by syncCollider at the next step,
    // from the pose and scale it has then.
    if (auto* p = dynamic_cast<Box2DPhysics*>(world().physics())) p->addCollider(*this);
}

void Collider::onDisable() {
    // Unlike a Body, a disabled collider gives up its Box2D objects. Enabling it again registers
    // it afresh and a new fixture is built.
    if (physics_) physics_->dropCollider(*this);
}

void Collider::onDestroy() {
    if (physics_) physics_->dropCollider(*this);
}

// ---------------------------------------------------------------------------------------
// Box2D callbacks: they only record; components are reached after the step.

struct Box2DPhysics::Listener final : b2ContactListener, b2ContactFilter {
    explicit Listener(Box2DPhysics& p) : physics(p) {}
    void BeginContact(b2Contact* contact) override { physics.recorded(contact, true); }
    void EndContact(b2Contact* contact) override { physics.recorded(contact, false); }
    // Replaces Box2D's own category and group filter, so the filter data on the fixtures plays no
    // part.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return physics.shouldCollide(a->GetUserData().pointer, b->GetUserData().pointer);
    }
    Box2DPhysics& physics;
};

// Copies numbers out of the contact, because the contact and its fixtures may be gone by the time
// dispatchEvents runs.
void Box2DPhysics::recorded(b2Contact* contact, bool begin) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    const std::uintptr_t a = fa->GetUserData().pointer, b = fb->GetUserData().pointer;
    if (!a || !b) return; // a fixture already let go of
    if (!inStep_) {
        // Ended by a change made between steps (simulation off, type change, fixture gone).
        if (!begin) removeOverlap(a, b);
        return;
    }
    Record r;
    r.a = a;
    r.b = b;
    r.begin = begin;
    r.sensor = fa->IsSensor() || fb->IsSensor();
    if (!begin && !r.sensor) return; // only the start of a solid contact is reported
    if (begin && !r.sensor) {
        b2WorldManifold m;
        contact->GetWorldManifold(&m);
        const int n = contact->GetManifold()->pointCount;
        // A box resting on a face touches at two points, and the middle of them is reported: (0,
        // 0) and (2, 0) give (1, 0).
        const b2Vec2 p = n >= 2 ? 0.5f * (m.points[0] + m.points[1]) : m.points[0];
        // Read here because a contact begins before the solver works on it: these are the speeds
        // of approach, not those after the bounce.
        const b2Vec2 va = fa->GetBody()->GetLinearVelocityFromWorldPoint(p);
        const b2Vec2 vb = fb->GetBody()->GetLinearVelocityFromWorldPoint(p);
        r.normal = {m.normal.x, m.normal.y};
        r.point = {p.x, p.y};
        r.velocityA = {va.x, va.y};
        r.velocityB = {vb.x, vb.y};
    }
    records_.push_back(r);
}

bool Box2DPhysics::shouldCollide(std::uintptr_t a, std::uintptr_t b) const {
    const auto ea = fixtures_.find(a), eb = fixtures_.find(b);
    if (ea == fixtures_.end() || eb == fixtures_.end()) return false;
    // Both sides must accept the other's layer. An id that is not in fixtures_, such as the 0 of a
    // released fixture, has already been refused.
    return (ea->second.mask & eb->second.category) != 0 && (eb->second.mask & ea->second.category) != 0;
}

// ---------------------------------------------------------------------------------------
// world

Box2DPhysics::Box2DPhysics(World& world)
    : scene_(world), world_(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))),
      listener_(std::make_unique<Listener>(*this)) {
    // All bits set: each of the 32 layers collides with every other until the settings or
    // setLayersCollide clear a pair.
    masks_.fill(0xFFFFFFFFu);
    world_->SetContactListener(listener_.get());
    world_->SetContactFilter(listener_.get());
    // Needs world_ to exist, since a gravity setting is passed straight on to it.
    loadSettings();
}

Box2DPhysics::~Box2DPhysics() {
    // Another physics may have been installed in the meantime; that one is left in place.
    if (scene_.physics() == this) scene_.setPhysics(nullptr);
    // The components outlive us (the World goes later): they must not reach Box2D any more.
    for (Body* b : bodies_) {
        // With physics_ null, the hooks and destructors of the components no longer call back into
        // this object.
        b->physics_ = nullptr;
        b->body_ = nullptr;
    }
    for (Collider* c : colliders_) {
        c->physics_ = nullptr;
        c->fixture_ = nullptr;
        c->ownBody_ = nullptr;
    }
    // The world is destroyed by hand here, after letting go of the listener, so the listener
    // outlives it whatever the order of the members.
    world_->SetContactListener(nullptr);
    world_->SetContactFilter(nullptr);
    world_.reset();
}

void Box2DPhysics::loadSettings() {
    const std::filesystem::path file = scene_.assets().dir() / "physics.json";
    std::error_code ec;
    // A missing file is normal and passes without a log entry; a file that exists but cannot be
    // read is reported.
    if (!std::filesystem::exists(file, ec)) return; // the defaults stand
    std::string error;
    std::optional<nlohmann::json> json = readJsonFile(file, error);
    if (!json) {
        log::error("physics settings not loaded: " + error);
        return;
    }
    const std::string where = "physics settings " + file.string() + ": ";
    if (!json->is_object()) {
        log::error(where + "expected an object, found " + jsonKind(*json));
        return;
    }
    // Each key is applied on its own, so one mistake does not throw away the rest.
    for (auto it = json->begin(); it != json->end(); ++it) {
        try {
            if (it.key() == "gravity") {
                float g[2];
                loadFloats(g, 2, it.value(), "[x, y]");
                setGravity({g[0], g[1]});
            } else if (it.key() == "nonCollidingLayers") {
                const nlohmann::json& list = it.value();
                if (!list.is_array()) throw FieldError{"expected a list of [layer, layer] pairs, found " + jsonKind(list)};
                // Checked as a whole before anything is applied: one bad item rejects the list and
                // leaves the layers as they were.
                std::vector<std::pair<int, int>> pairs;
                for (std::size_t i = 0; i < list.size(); ++i) {
                    const nlohmann::json& p = list[i];
                    // The range is checked as long long, so a huge number fails here and is not
                    // cut down to an int that happens to fit.
                    const bool ok = p.is_array() && p.size() == 2 && p[0].is_number_integer() && p[1].is_number_integer() &&
                                    p[0].get<long long>() >= 0 && p[0].get<long long>() < 32 && p[1].get<long long>() >= 0 &&
                                    p[1].get<long long>() < 32;
                    if (!ok)
                        throw FieldError{"item " + std::to_string(i) + ": expected [layer, layer] with layers 0 to 31, found " +
                                         jsonKind(p)};
                    pairs.emplace_back(p[0].get<int>(), p[1].get<int>());
                }
                for (auto [a, b] : pairs) setLayersCollide(a, b, false);
            } else {
                throw FieldError{"unknown key (known: \"gravity\", \"nonCollidingLayers\")"};
            }
        } catch (const FieldError& e) {
            log::error(where + "\"" + it.key() + "\": " + e.what);
        }
    }
}

void Box2DPhysics::setGravity(Vec2 g) {
    world_->SetGravity({g.x, g.y});
    // Sleeping bodies would not notice otherwise.
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) wake(b);
}

Vec2 Box2DPhysics::gravity() const {
    const b2Vec2 g = world_->GetGravity();
    return {g.x, g.y};
}

// Keeps the table symmetric: for layers 3 and 8, bit 8 of masks_[3] and bit 3 of masks_[8] change
// together. Fixtures that exist pick the change up at the next step, when syncCollider compares
// their stored mask.
void Box2DPhysics::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        log::error("layer collision: layers " + std::to_string(a) + " and " + std::to_string(b) +
                   " are not both within 0 to 31");
        return;
    }
    if (collide) {
        masks_[a] |= 1u << b;
        masks_[b] |= 1u << a;
    } else {
        masks_[a] &= ~(1u << b);
        masks_[b] &= ~(1u << a);
    }
}

bool Box2DPhysics::layersCollide(int a, int b) const {
    // Layers outside the table collide with nothing here, and shifting by such a number would be
    // undefined.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (masks_[a] >> b) & 1u;
}

// ---------------------------------------------------------------------------------------
// registration (component hooks)

void Box2DPhysics::addBody(Body& b) {
    // onEnable runs again after each disable, and syncCollider may have registered the Body
    // already; the check keeps it in bodies_ once.
    if (b.physics_ != this) {
        b.physics_ = this;
        bodies_.push_back(&b);
    }
    applyBodyState(b);
}

void Box2DPhysics::dropBody(Body& b) {
    if (b.body_) {
        // Box2D destroys the body's fixtures with it: the colliders on it let go first.
        for (Collider* c : colliders_)
            if (c->fixture_ && c->fixture_->GetBody() == b.body_) {
                // The collider stays registered. With its fixture fields cleared, the next
                // syncCollider builds a new fixture on whichever body it then belongs to.
                fixtures_.erase(c->fixtureId_);
                forgetOverlaps(c->fixtureId_);
                // Destroying the body ends its contacts, and recorded ignores those that carry a
                // 0.
                c->fixture_->GetUserData().pointer = 0;
                c->fixture_ = nullptr;
                c->fixtureId_ = 0;
                c->built_ = {};
            }
        // Read while body_ is still set, because both getters ask Box2D. A body made later for the
        // same component goes on at this speed.
        b.pendingVelocity_ = b.velocity();
        b.pendingAngular_ = b.angularVelocity();
        // Box2D does not allow bodies to be destroyed while it is stepping, so the body waits for
        // destroyDoomed.
        if (world_->IsLocked())
            doomedBodies_.push_back(b.body_);
        else
            world_->DestroyBody(b.body_);
        b.body_ = nullptr;
    }
    std::erase(bodies_, &b);
    b.physics_ = nullptr;
}

// Copies the component's fields into an existing body, changing just what differs. It is called by
// the setters and hooks, and for each body at every step, so writing a public field directly also
// takes effect at the next step.
void Box2DPhysics::applyBodyState(Body& b) {
    if (!b.body_ || world_->IsLocked()) return; // made, or brought up to date, by the next step
    b2Body* body = b.body_;
    const b2BodyType type = toB2(b.type);
    bool changed = false;
    // A change of type makes Box2D drop the body's contacts, so pairs that go on touching begin
    // again.
    if (body->GetType() != type) body->SetType(type);
    if (body->GetGravityScale() != b.gravityScale) {
        body->SetGravityScale(b.gravityScale);
        changed = true;
    }
    if (body->GetLinearDamping() != b.linearDamping) body->SetLinearDamping(b.linearDamping);
    if (body->GetAngularDamping() != b.angularDamping) body->SetAngularDamping(b.angularDamping);
    if (body->IsBullet() != b.bullet) body->SetBullet(b.bullet);
    if (body->IsFixedRotation() != b.fixedRotation) body->SetFixedRotation(b.fixedRotation);
    // Worked out afresh each time, so a Body whose object has been marked for removal is switched
    // off at the next step, before its hooks run.
    const bool on = b.simulated && participates(b);
    if (body->IsEnabled() != on) {
        body->SetEnabled(on);
        changed = true;
    }
    // A sleeping body would not react to a new gravity scale. New damping needs no wake-up, as it
    // matters just while the body moves.
    if (changed && on) wake(body);
}

void Box2DPhysics::addCollider(Collider& c) {
    // A second registration would sync the collider twice per step.
    if (c.physics_ == this) return;
    c.physics_ = this;
    colliders_.push_back(&c);
}

void Box2DPhysics::dropCollider(Collider& c) {
    // The fixture may sit on a Body's b2Body, which dropFollower does not touch, so it has to be
    // dropped in its own right.
    dropFixture(c);
    dropFollower(c);
    std::erase(colliders_, &c);
    c.physics_ = nullptr;
}

// ---------------------------------------------------------------------------------------
// Box2D objects

void Box2DPhysics::createBody(Body& b) {
    GameObject& o = b.gameObject();
    const Vec3 p = o.position();
    const float deg = o.eulerAngles().z;
    b2BodyDef def;
    def.type = toB2(b.type);
    def.position.Set(p.x, p.y);
    def.angle = deg * kDegToRad;
    // Starts from the velocity set before the body existed, or the one saved by dropBody.
    def.linearVelocity.Set(b.pendingVelocity_.x, b.pendingVelocity_.y);
    def.angularVelocity = b.pendingAngular_ * kDegToRad;
    def.linearDamping = b.linearDamping;
    def.angularDamping = b.angularDamping;
    def.gravityScale = b.gravityScale;
    def.bullet = b.bullet;
    def.fixedRotation = b.fixedRotation;
    def.enabled = b.simulated && participates(b);
    b.body_ = world_->CreateBody(&def);
    // Remembers the starting pose, so that syncBody does not take it for a move made by code.
    b.seenPos_ = p.xy();
    b.seenAngle_ = deg;
}

// Brings one body up to date before the step. seenPos_ and seenAngle_ hold the object's pose as
// physics last knew it; a difference means that code has moved the object and the body has to
// follow.
void Box2DPhysics::syncBody(Body& b, float dt) {
    if (!b.body_)
        createBody(b);
    else
        applyBodyState(b);
    b2Body* body = b.body_;
    GameObject& o = b.gameObject();
    const Vec2 p = o.position().xy();
    const float deg = o.eulerAngles().z;
    b.following_ = false;
    if (!samePose(p, deg, b.seenPos_, b.seenAngle_)) {
        // Moved by code since the physics last left it.
        if (body->GetType() == b2_kinematicBody) {
            follow(body, p, deg, dt);
            b.following_ = true;
        } else {
            // Dynamic and static bodies jump straight to the new pose. Their velocity is left
            // alone, so a falling object that is moved goes on falling.
            body->SetTransform({p.x, p.y}, deg * kDegToRad);
            wake(body);
        }
        b.seenPos_ = p;
        b.seenAngle_ = deg;
    }
    // The pose just before the step, in Box2D's own numbers. writeBack compares with it to tell
    // whether the step moved the body.
    b.stepPos_ = {body->GetPosition().x, body->GetPosition().y};
    b.stepAngle_ = body->GetAngle();
}

// Brings one collider up to date before the step, in four stages: find the body that carries it,
// work out the shape in that body's frame, build or reshape the fixture, then pass on material and
// layer.
void Box2DPhysics::syncCollider(Collider& c, float dt) {
    if (!participates(c)) {
        // Its object is marked for removal: it takes no part until its hooks let go of it.
        dropFixture(c);
        dropFollower(c);
        return;
    }
    GameObject& o = c.gameObject();
    Body* owner = c.attachedBody();
    b2Body* body = nullptr;
    GameObject* frame = nullptr; // the object whose pose is the body's
    if (owner) {
        if (owner->physics_ != this) addBody(*owner); // a Body never switched on still carries its shapes
        // A Body registered on the line above comes too late for this step's loop over bodies_, so
        // it is synced here; the fixture needs its b2Body.
        if (!owner->body_) syncBody(*owner, dt);
        // The collider stood alone before and now has a Body above it, so its private body goes,
        // along with the fixture on it.
        if (c.ownBody_) dropFollower(c);
        body = owner->body_;
        frame = &owner->gameObject();
    } else {
        const Vec2 p = o.position().xy();
        const float deg = o.eulerAngles().z;
        if (!c.ownBody_) {
            dropFixture(c); // it was on a Body that has gone
            b2BodyDef def;
            // A collider without a Body gets a private kinematic body: forces do not move it, but
            // moving its object by code still pushes dynamic bodies.
            def.type = b2_kinematicBody;
            def.position.Set(p.x, p.y);
            def.angle = deg * kDegToRad;
            c.ownBody_ = world_->CreateBody(&def);
            c.followPos_ = p;
            c.followAngle_ = deg;
        } else if (!samePose(p, deg, c.followPos_, c.followAngle_)) {
            follow(c.ownBody_, p, deg, dt);
            // Tells writeBack to settle the body on followPos_ after the step.
            c.following_ = true;
            c.followPos_ = p;
            c.followAngle_ = deg;
        }
        body = c.ownBody_;
        frame = &o;
    }

    // The shape in the body's frame, from the collider object's scale and pose.
    Collider::Built want;
    want.body = body;
    want.sensor = c.isTrigger;
    const Vec3 s = o.lossyScale();
    // The body has the object's own position and turn, so just the scale is left to apply: offset
    // (1, 0) at scale (2, 1) gives a centre of (2, 0), and the angle stays 0.
    if (frame == &o) {
        want.cx = c.offset.x * s.x;
        want.cy = c.offset.y * s.y;
    } else {
        const Vec3 w = o.transformPoint({c.offset.x, c.offset.y, 0});
        const Vec3 fp = frame->position();
        const float fdeg = frame->eulerAngles().z;
        const float fa = fdeg * kDegToRad, cs = std::cos(fa), sn = std::sin(fa);
        // Takes the world point back into the body's frame: subtract its position, then turn by
        // minus its angle. With the body at (10, 0) turned 90 degrees, the point (10, 3) becomes
        // (3, 0).
        const float dx = w.x - fp.x, dy = w.y - fp.y;
        want.cx = cs * dx + sn * dy;
        want.cy = -sn * dx + cs * dy;
        want.angle = wrap180(o.eulerAngles().z - fdeg) * kDegToRad;
    }
    // A circle cannot be stretched, so the larger axis decides: radius 0.5 at scale (2, 3) becomes
    // 1.5.
    const float maxScale = std::max(std::fabs(s.x), std::fabs(s.y));
    if (c.kind_ == Collider::Kind::Box) {
        const auto& box = static_cast<const BoxCollider&>(c);
        // Box2D takes half extents, and a mirrored object has a negative scale: size 2 at scale
        // -1.5 gives 1.5.
        want.hx = std::max(std::fabs(box.size.x * s.x) * 0.5f, kMinExtent);
        want.hy = std::max(std::fabs(box.size.y * s.y) * 0.5f, kMinExtent);
        // The rounding comes on top of Box2D's polygon skin and lies outside the box, so the
        // collider grows by it on each side.
        want.radius = b2_polygonRadius + std::max(0.0f, box.edgeRadius) * maxScale;
    } else {
        const auto& circle = static_cast<const CircleCollider&>(c);
        want.radius = std::max(std::fabs(circle.radius) * maxScale, kMinExtent);
    }

    // Layer filter: our own 32-bit one (Box2D's is 16-bit), from the layer read every step.
    int layer = o.layer();
    if (layer < 0 || layer > 31) {
        // syncCollider runs every step, so the error is logged when the wrong number first appears
        // or changes, not each time.
        if (c.reportedLayer_ != layer)
            log::error("physics: object \"" + o.name() + "\" is on layer " + std::to_string(layer) +
                       ", outside 0 to 31; it collides as layer 0");
        c.reportedLayer_ = layer;
        layer = 0;
    }
    // One bit per layer: layer 3 has category 8.
    const std::uint32_t category = 1u << layer;
    const std::uint32_t mask = masks_[layer];

    // A fixture cannot change bodies. Switching between solid and trigger also goes through a new
    // fixture, so old overlaps are forgotten and a pair still touching is reported as its new
    // kind.
    if (!c.fixture_ || c.built_.body != body || c.built_.sensor != want.sensor) {
        dropFixture(c);
        buildFixture(c, body, want, category, mask);
    } else {
        const Collider::Built& had = c.built_;
        // Compared with a tolerance because the values come out of rotation and scale maths again
        // each step; an exact test would reshape colliders that stand still.
        const bool same = nearLength(had.cx, want.cx) && nearLength(had.cy, want.cy) && nearLength(had.angle, want.angle) &&
                          nearLength(had.hx, want.hx) && nearLength(had.hy, want.hy) && nearLength(had.radius, want.radius);
        if (!same) {
            // Reshaped in place (same vertex count, as Box2D allows): its contacts carry on, so a
            // pulsing obstacle does not report a new contact every frame.
            b2Shape* shape = c.fixture_->GetShape();
            if (c.kind_ == Collider::Kind::Box) {
                auto* poly = static_cast<b2PolygonShape*>(shape);
                poly->SetAsBox(want.hx, want.hy, {want.cx, want.cy}, want.angle);
                poly->m_radius = want.radius;
            } else {
                auto* circle = static_cast<b2CircleShape*>(shape);
                circle->m_p.Set(want.cx, want.cy);
                circle->m_radius = want.radius;
            }
            // Box2D does not notice when a shape is edited directly, so mass, bounds and sleep
            // state have to be updated by hand.
            body->ResetMassData();
            refreshProxies(body);
            wake(body);
            // Stored just when the shape is really applied. Slow changes below the tolerance
            // therefore add up against the last applied shape until they count.
            c.built_ = want;
        }
    }

    b2Fixture* f = c.fixture_;
    const float density = std::max(0.0f, c.density);
    if (f->GetDensity() != density) {
        f->SetDensity(density);
        // SetDensity alone leaves the mass of the body as it was.
        body->ResetMassData();
    }
    // Box2D mixes friction and bounciness into a contact when it begins, so pairs already touching
    // keep their old values.
    if (f->GetFriction() != c.friction) f->SetFriction(c.friction);
    if (f->GetRestitution() != c.bounciness) f->SetRestitution(c.bounciness);

    // The entry exists by now, as buildFixture adds it. For a fixture built a moment ago it
    // already matches, and nothing is done.
    Entry& e = fixtures_[c.fixtureId_];
    if (e.category != category || e.mask != mask) {
        e.category = category;
        e.mask = mask;
        // Has existing contacts checked against the filter again, which ends pairs that may no
        // longer collide.
        f->Refilter();
        refreshProxies(body); // pairs it was kept out of are looked for at the next step
        wake(body);
    }
}

void Box2DPhysics::buildFixture(Collider& c, b2Body* body, const Collider::Built& shape, std::uint32_t category,
                                std::uint32_t mask) {
    // Both shapes are declared out here because def.shape points to one of them until
    // CreateFixture has copied it.
    b2PolygonShape poly;
    b2CircleShape circle;
    b2FixtureDef def;
    if (c.kind_ == Collider::Kind::Box) {
        poly.SetAsBox(shape.hx, shape.hy, {shape.cx, shape.cy}, shape.angle);
        poly.m_radius = shape.radius;
        def.shape = &poly;
    } else {
        circle.m_p.Set(shape.cx, shape.cy);
        circle.m_radius = shape.radius;
        def.shape = &circle;
    }
    def.density = std::max(0.0f, c.density);
    def.friction = c.friction;
    def.restitution = c.bounciness;
    def.isSensor = shape.sensor;
    // Each fixture takes the next number, so a record about a dropped fixture cannot be mistaken
    // for one about its successor.
    const std::uintptr_t id = nextFixtureId_++;
    def.userData.pointer = id;
    // Entered before the fixture is made, since shouldCollide refuses ids it cannot find.
    fixtures_[id] = Entry{&c, category, mask};
    c.fixture_ = body->CreateFixture(&def);
    c.fixtureId_ = id;
    c.built_ = shape;
    // A sleeping body would not take part with its new shape until something else woke it.
    wake(body);
}

void Box2DPhysics::dropFixture(Collider& c) {
    if (!c.fixture_) return;
    b2Fixture* f = c.fixture_;
    // The bookkeeping is cleared before Box2D is called, because destroying a fixture can report
    // ended contacts straight away.
    fixtures_.erase(c.fixtureId_);
    forgetOverlaps(c.fixtureId_);
    f->GetUserData().pointer = 0; // whatever Box2D still reports about it is ignored
    c.fixture_ = nullptr;
    c.fixtureId_ = 0;
    c.built_ = {};
    // While Box2D is stepping, the fixture is just queued; c is already free of it either way.
    if (world_->IsLocked())
        doomedFixtures_.push_back(f);
    else
        f->GetBody()->DestroyFixture(f);
}

void Box2DPhysics::dropFollower(Collider& c) {
    if (!c.ownBody_) return;
    // Destroying the body would free this fixture as well and leave c.fixture_ pointing at
    // nothing.
    if (c.fixture_ && c.fixture_->GetBody() == c.ownBody_) dropFixture(c);
    if (world_->IsLocked())
        doomedBodies_.push_back(c.ownBody_);
    else
        world_->DestroyBody(c.ownBody_);
    c.ownBody_ = nullptr;
    c.following_ = false;
}

void Box2DPhysics::destroyDoomed() {
    // Fixtures first: a doomed fixture may sit on a doomed body.
    for (b2Fixture* f : doomedFixtures_) f->GetBody()->DestroyFixture(f);
    doomedFixtures_.clear();
    for (b2Body* b : doomedBodies_) world_->DestroyBody(b);
    doomedBodies_.clear();
}

// ---------------------------------------------------------------------------------------
// the step

void Box2DPhysics::step(float dt) {
    // follow divides by dt.
    if (dt <= 0) return;
    // Index loops: syncing a collider may register (append) a Body no hook has announced.
    for (std::size_t i = 0; i < bodies_.size(); ++i) syncBody(*bodies_[i], dt);
    // Comes after the bodies, because a fixture needs the b2Body it sits on and the current pose
    // of its frame.
    for (std::size_t i = 0; i < colliders_.size(); ++i) syncCollider(*colliders_[i], dt);

    // Lets recorded tell contacts found by the step from those ended by changes made between
    // steps.
    inStep_ = true;
    world_->Step(dt, kVelocityIterations, kPositionIterations);
    inStep_ = false;
    // The world is unlocked again once Step has returned, so what was queued meanwhile can go now.
    destroyDoomed();
    writeBack();
}

// Passes the result of the step on to the objects. Bodies that followed their object are settled
// on its pose; the others are written back if the step moved them.
void Box2DPhysics::writeBack() {
    for (Body* b : bodies_) {
        b2Body* body = b->body_;
        if (!body) continue;
        if (b->following_) {
            // The object is already where code put it, so nothing is written back to it.
            snap(body, b->seenPos_, b->seenAngle_);
            b->following_ = false;
            continue;
        }
        if (body->GetType() == b2_staticBody) continue;
        const b2Vec2 p = body->GetPosition();
        const float angle = body->GetAngle();
        // An exact comparison is right here, as both sides are Box2D's own numbers. Resting
        // objects keep their transform untouched and gather no rounding error.
        if (p.x == b->stepPos_.x && p.y == b->stepPos_.y && angle == b->stepAngle_) continue; // did not move
        GameObject& o = b->gameObject();
        o.setPosition({p.x, p.y, o.position().z});
        // Only z turns; x and y of the local angles stay as authored.
        Vec3 local = o.localEuler();
        // World z minus the object's own z leaves what the parents add: world 90 with local 30
        // gives 60, so a body at 100 degrees needs a local 40.
        const float parentZ = o.eulerAngles().z - wrapDegrees(local.z);
        local.z = wrapDegrees(angle * kRadToDeg - parentZ);
        o.setLocalEuler(local);
        // Read back through the transform and not taken from Box2D: the trip through the parents
        // rounds, and syncBody would otherwise see a move made by code.
        b->seenPos_ = o.position().xy();
        b->seenAngle_ = o.eulerAngles().z;
    }
    for (Collider* c : colliders_) {
        // Colliders on a Body have no private body and were handled with it above.
        if (!c->following_ || !c->ownBody_) continue;
        snap(c->ownBody_, c->followPos_, c->followAngle_);
        c->following_ = false;
    }
}

// ---------------------------------------------------------------------------------------
// events

void Box2DPhysics::forgetOverlaps(std::uintptr_t id) {
    std::erase_if(overlaps_, [id](const Overlap& o) { return o.a == id || o.b == id; });
}

void Box2DPhysics::removeOverlap(std::uintptr_t a, std::uintptr_t b) {
    // Matches the pair in either order, since Box2D may name the fixtures the other way round when
    // it ends.
    std::erase_if(overlaps_, [a, b](const Overlap& o) { return (o.a == a && o.b == b) || (o.a == b && o.b == a); });
}

// Turns a recorded id back into a collider that may still receive events. It gives null once the
// fixture is dropped, its body is switched off, or the object is disabled or about to go.
Collider* Box2DPhysics::liveCollider(std::uintptr_t id) const {
    const auto it = fixtures_.find(id);
    if (it == fixtures_.end()) return nullptr;
    Collider* c = it->second.collider;
    if (!c->fixture_ || !c->fixture_->GetBody()->IsEnabled() || !participates(*c)) return nullptr;
    return c;
}

// Tells both objects about one overlapping pair, as an enter or, with stay set, as a stay.
void Box2DPhysics::deliverTriggers(std::uintptr_t a, std::uintptr_t b, bool stay) {
    // Checked again before the second side: the first side's hooks may switch either one off.
    Collider* ca = liveCollider(a);
    Collider* cb = liveCollider(b);
    if (!ca || !cb) return;
    scene_.deliverTrigger(ca->gameObject(), *cb, stay);
    ca = liveCollider(a);
    cb = liveCollider(b);
    if (!ca || !cb) return;
    scene_.deliverTrigger(cb->gameObject(), *ca, stay);
}

// Tells both objects about one solid contact, each from its own side: the normal points from self
// to other, and the velocity is that of other relative to self. If A moves at (3, 0) into a
// resting B, A is given (-3, 0) and B (3, 0).
void Box2DPhysics::deliverContact(const Record& r) {
    Collider* ca = liveCollider(r.a);
    Collider* cb = liveCollider(r.b);
    if (!ca || !cb) return;
    Contact toA;
    toA.self = ca;
    toA.other = cb;
    toA.otherObject = &cb->gameObject();
    toA.normal = r.normal; // Box2D's normal points from A to B
    toA.point = r.point;
    toA.relativeVelocity = r.velocityB - r.velocityA;
    scene_.deliverContact(ca->gameObject(), toA);

    // Looked up again because A's hooks may have dropped either collider, which would leave the
    // old pointers stale.
    ca = liveCollider(r.a);
    cb = liveCollider(r.b);
    if (!ca || !cb) return;
    Contact toB;
    toB.self = cb;
    toB.other = ca;
    toB.otherObject = &ca->gameObject();
    toB.normal = r.normal * -1.0f;
    toB.point = r.point;
    toB.relativeVelocity = r.velocityA - r.velocityB;
    scene_.deliverContact(cb->gameObject(), toB);
}

// Runs the hooks for what the steps recorded. Enters and solid contacts come first, in the order
// they happened, and then the stays for older overlaps. A pair that begins gets its enter in this
// call and its first stay in the next.
void Box2DPhysics::dispatchEvents() {
    // Taken out first: hooks may cause more records (none inside a step, but keep it safe).
    std::vector<Record> records;
    records.swap(records_);
    for (const Record& r : records) {
        if (r.sensor) {
            if (r.begin) {
                // A pair whose fixture went meanwhile never stays.
                if (fixtures_.count(r.a) && fixtures_.count(r.b)) overlaps_.push_back({r.a, r.b, true});
                deliverTriggers(r.a, r.b, false);
            } else {
                // The end of an overlap has no hook; it just stops the stays. A pair that began
                // and ended in the same batch gets its enter and nothing more.
                removeOverlap(r.a, r.b);
            }
        } else if (r.begin) {
            deliverContact(r);
        }
    }

    // Stays for the pairs that began before these steps; hooks may end pairs meanwhile.
    const std::vector<Overlap> staying = overlaps_;
    for (const Overlap& o : staying) {
        if (o.fresh) continue;
        // Looks the pair up in the current list, as a hook earlier in the loop may have ended it.
        const bool still = std::any_of(overlaps_.begin(), overlaps_.end(),
                                       [&o](const Overlap& x) { return x.a == o.a && x.b == o.b; });
        if (still) deliverTriggers(o.a, o.b, true);
    }
    // Cleared last, so that pairs begun in this call were skipped above and count as staying from
    // the next one.
    for (Overlap& o : overlaps_) o.fresh = false;
}

} // namespace eng
