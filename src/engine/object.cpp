/*
 * Implements the parts of components and scene objects that need the world, the class information
 * or the parent chain. Calls by name look the operation up in the component's ClassInfo, check its
 * argument, and then run it at once or hand it to the world's scheduler. Objects store local
 * transform values; world values are worked out on demand by walking the parents, so nothing has
 * to be refreshed when an ancestor moves. Changes of the enabled flag, the active flag or the
 * parent are stored first and then reported to the world, which follows up with the hooks.
 */
#include "engine/object.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/log.hpp"
#include "engine/world.hpp"

namespace eng {

// ---------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

World& Component::world() const { return object_->world(); }

void Component::setEnabled(bool on) {
    // Setting the flag to the value it already has must not reach the world, or hooks could be
    // considered twice.
    if (enabled_ == on) return;
    enabled_ = on;
    object_->world().enabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && !removed_ && object_->activeInHierarchy(); }

// Fails with a logged error and false when the component has no ClassInfo, the operation is
// unknown, or the argument cannot be converted to the kind the operation declares.
bool Component::callOp(std::string_view op, const Arg& arg) {
    const OpInfo* info = info_ ? info_->findOp(op) : nullptr;
    if (!info) {
        log::error("call by name: " + std::string(info_ ? info_->name : "component") + " on \"" + object_->name() +
                   "\" has no operation \"" + std::string(op) + "\"");
        return false;
    }
    Arg converted;
    if (!convertArg(arg, info->argKind, converted)) {
        log::error("call by name: " + info_->name + "." + info->name + " takes " + kindName(info->argKind) +
                   ", was given " + describe(arg));
        return false;
    }
    info->call(*this, converted);
    return true;
}

void Component::invoke(std::string_view op, float delay) {
    const OpInfo* info = info_ ? info_->findOp(op) : nullptr;
    // A timer carries no argument, so an operation that needs one is refused here, when the call
    // is requested, and not when the delay runs out.
    if (!info || info->argKind != ArgKind::None) {
        log::error("delayed call: " + std::string(info_ ? info_->name : "component") + " on \"" + object_->name() +
                   "\" has no operation \"" + std::string(op) + "\" without arguments");
        return;
    }
    // The last argument is the period. 0 makes this a single call; invokeRepeating cannot pass it,
    // as it refuses periods of 0 or less.
    world().scheduler().addTimer(*this, *info, delay, 0);
}

void Component::invokeRepeating(std::string_view op, float first, float period) {
    const OpInfo* info = info_ ? info_->findOp(op) : nullptr;
    if (!info || info->argKind != ArgKind::None) {
        log::error("repeating call: " + std::string(info_ ? info_->name : "component") + " on \"" + object_->name() +
                   "\" has no operation \"" + std::string(op) + "\" without arguments");
        return;
    }
    if (period <= 0) {
        log::error("repeating call \"" + std::string(op) + "\" needs a period above 0");
        return;
    }
    world().scheduler().addTimer(*this, *info, first, period);
}

void Component::cancelInvoke() { world().scheduler().cancelTimers(*this); }
void Component::cancelInvoke(std::string_view op) {
    // An empty name cancels nothing; cancelling without picking an operation is left to the
    // overload without a name.
    if (!op.empty()) world().scheduler().cancelTimers(*this, op);
}
bool Component::isInvoking(std::string_view op) const { return object_->world().scheduler().hasTimer(*this, op); }

void Component::startSequence(Sequence seq) {
    if (removed_ || object_->isRemoved()) return; // it would end with its object anyway
    world().scheduler().start(*this, std::move(seq));
}

void Component::stopAllSequences() { world().scheduler().stopSequences(*this); }

// ---------------------------------------------------------------------------------------
// Transform math: a 2D affine map per object, z carried along.

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// Scales first, then turns, then moves. With scale (2, 1), 90 degrees and position (5, 0), the
// local point (1, 0) becomes (2, 0), then (0, 2), then (5, 2). Just the z angle takes part.
Affine localAffine(Vec3 pos, float rotZ, Vec3 scale) {
    const float r = rotZ * kDegToRad;
    const float cs = std::cos(r), sn = std::sin(r);
    Affine m;
    m.a = cs * scale.x;
    m.b = sn * scale.x;
    m.c = -sn * scale.y;
    m.d = cs * scale.y;
    m.tx = pos.x;
    m.ty = pos.y;
    m.zs = scale.z;
    m.tz = pos.z;
    return m;
}

} // namespace

// Recurses to the root, with the parent's map applied after the local one. The cost grows with the
// depth of the hierarchy, as nothing is cached.
Affine GameObject::worldAffine() const {
    const Affine local = localAffine(localPos_, localEuler_.z, localScale_);
    return parent_ ? parent_->worldAffine().then(local) : local;
}

// ---------------------------------------------------------------------------------------
// GameObject

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::setActive(bool on) {
    if (active_ == on) return;
    // Set before the world is told, so that activeInHierarchy already gives the new answer while
    // the change is handled.
    active_ = on;
    world_->activeChanged(*this);
}

// Looks at direct children and returns the first match in child order, whether or not it is
// active.
GameObject* GameObject::child(std::string_view n) const {
    for (GameObject* c : children_)
        if (c->name_ == n) return c;
    return nullptr;
}

GameObject* GameObject::findPath(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        // Empty parts and "." stay on the current object, so "./Arm//Hand" equals "Arm/Hand" and
        // an empty path gives this object. A missing part makes cur null, which ends the search.
        if (!part.empty() && part != ".") cur = cur->child(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

void GameObject::setParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    // The walk starts at newParent itself, so parenting an object to itself is refused too. A
    // cycle would make the loops over parent_ run forever.
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) {
            log::error("cannot parent \"" + name_ + "\" under its own child \"" + newParent->name_ + "\"");
            return;
        }
    // These are read before relinking, because they are all worked out through the old parent.
    const bool wasActive = activeInHierarchy();
    const Vec3 wp = position();
    const Vec3 we = eulerAngles();
    const Vec3 ws = lossyScale();

    if (parent_) std::erase(parent_->children_, this);
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);

    if (keepWorld) {
        setPosition(wp);
        setEulerAngles(we);
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
        // World scale is a product along the chain: a world scale of 6 under a parent of 2 needs a
        // local 3. A parent scale of 0 cannot be divided out, so the world value is stored as it
        // is.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    // Moving under an inactive parent, or out from one, changes the effective state without
    // touching active_.
    if (wasActive != activeInHierarchy()) world_->activeChanged(*this);
}

Vec3 GameObject::position() const { return parent_ ? parent_->transformPoint(localPos_) : localPos_; }

// When the parent's map cannot be inverted, for example at scale 0, inverseApply gives the zero
// vector and the local position becomes zero.
void GameObject::setPosition(Vec3 p) { localPos_ = parent_ ? parent_->inverseTransformPoint(p) : p; }

// Adds the angles per axis up the chain and wraps the sum: 350 under a parent at 20 reads as 10.
Vec3 GameObject::eulerAngles() const {
    Vec3 e = localEuler_;
    for (const GameObject* p = parent_; p; p = p->parent_) e = e + p->localEuler_;
    return {wrapDegrees(e.x), wrapDegrees(e.y), wrapDegrees(e.z)};
}

void GameObject::setEulerAngles(Vec3 e) {
    Vec3 pe{};
    for (const GameObject* p = parent_; p; p = p->parent_) pe = pe + p->localEuler_;
    // Stored unwrapped: asking for 10 under parents that add up to 350 stores -340, which
    // eulerAngles reads back as 10.
    localEuler_ = e - pe;
}

Vec3 GameObject::lossyScale() const {
    Vec3 s = localScale_;
    for (const GameObject* p = parent_; p; p = p->parent_) s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
    return s;
}

// Turns d by the world z angle but does not scale it, so distances are in world units. At 90
// degrees, (1, 0) moves the object by (0, 1).
void GameObject::translateLocalAxes(Vec3 d) {
    const float r = eulerAngles().z * kDegToRad;
    const float cs = std::cos(r), sn = std::sin(r);
    const Vec3 p = position();
    setPosition({p.x + cs * d.x - sn * d.y, p.y + sn * d.x + cs * d.y, p.z + d.z});
}

Vec3 GameObject::transformPoint(Vec3 local) const { return worldAffine().apply(local); }
Vec3 GameObject::inverseTransformPoint(Vec3 world) const { return worldAffine().inverseApply(world); }

Component* GameObject::addComponent(const ClassInfo& info) {
    std::unique_ptr<Component> c = info.create();
    Component* raw = c.get();
    // Set before the world takes the component over, so a hook that runs on attaching can already
    // call operations by name.
    raw->info_ = &info;
    world_->attachComponent(*this, std::move(c));
    return raw;
}

bool GameObject::sendMessage(std::string_view op, const Arg& arg) {
    bool any = false;
    // Index loop: an operation may add components to this object.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        const OpInfo* info = c->info_ ? c->info_->findOp(op) : nullptr;
        if (!info) continue;
        // Counts as found even when callOp then refuses the argument. The loop goes on, so further
        // components with the same operation are called as well.
        any = true;
        c->callOp(op, arg);
    }
    if (!any) log::error("call by name: no component of \"" + name_ + "\" has an operation \"" + std::string(op) + "\"");
    return any;
}

bool sendMessageTo(GameObject* target, std::string_view who, std::string_view op, const Arg& arg) {
    if (!target) {
        log::error("call by name \"" + std::string(op) + "\": there is no " + std::string(who));
        return false;
    }
    return target->sendMessage(op, arg);
}

// ---------------------------------------------------------------------------------------
// Field helpers that need the object model

std::string missingComponentText(GameObject* o, const std::type_info& type) {
    const ClassInfo* info = Registry::find(std::type_index(type));
    return "object \"" + o->name() + "\" has no " + (info ? info->name : std::string(type.name())) + " component";
}

void FieldCodec<GameObject*>::load(GameObject*& f, const nlohmann::json& j, LoadContext& ctx) {
    f = nullptr;
    if (j.is_null()) return;
    if (!j.is_string()) throw FieldError{"expected an object path, found " + jsonKind(j)};
    // The path is resolved later, and the callback writes through a reference to the field, so the
    // field's owner must still be at the same address then. The empty string returned means no
    // error.
    ctx.deferObject(j.get<std::string>(), [&f](GameObject* o) -> std::string {
        f = o;
        return {};
    });
}

} // namespace eng
