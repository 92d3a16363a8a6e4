#pragma once
// Scene objects and their components.
//
// A GameObject has a name, a tag, a layer, an active flag, a transform (parent, local
// position / rotation / scale) and components. Components are created from their ClassInfo
// (see reflect.hpp) and receive the lifecycle hooks below from the World, never directly.
//
// Hook contract (all on the main thread):
//  - onCreate: once, when the object is first active in the hierarchy after the component
//    was added (a template copy or scene object placed active gets it at once).
//  - onEnable / onDisable: whenever the component becomes enabled-and-active or stops being so;
//    onDisable also runs before onDestroy.
//  - onStart: once, on the first frame the component is enabled and active, before its first
//    onUpdate / onFixedUpdate; components waiting for it run in execution order.
//  - onUpdate every frame; onFixedUpdate every fixed step (0.02 s of game time);
//    onLateUpdate every frame after delayed calls and sequences (animation).
//  - onContact / onTriggerEnter / onTriggerStay: after a physics step, never inside it.
//  - onFocus: the application gained (true) or lost (false) focus.
//  - onDestroy: at the end of the frame in which the object or component was removed.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/arg.hpp"
#include "engine/math.hpp"
#include "engine/reflect.hpp"
#include "engine/sequence.hpp"

namespace eng {

class World;
class GameObject;
class Collider;
struct Contact;

class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *object_; }
    const ClassInfo* classInfo() const { return info_; }
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, on an object active in the hierarchy, not removed.
    bool isActiveAndEnabled() const;
    // Creation order across the world.
    std::uint64_t serial() const { return serial_; }

    // Calls an operation of this component by name (logs an error when it has none or the
    // argument does not fit). Returns whether it ran.
    bool callOp(std::string_view op, const Arg& arg = {});

    // Delayed call of an operation of this component, after `delay` seconds of game time.
    // A delay of 0 runs after the current hook has finished, later in the same frame.
    void invoke(std::string_view op, float delay);
    // Repeating call: first after `first` seconds, then every `period` seconds.
    void invokeRepeating(std::string_view op, float first, float period);
    void cancelInvoke();
    void cancelInvoke(std::string_view op);
    bool isInvoking(std::string_view op) const;

    // Runs the sequence at once up to its first wait; it then belongs to this component and
    // ends when the component's object goes.
    void startSequence(Sequence seq);
    void stopAllSequences();

    // Expires when this component is destroyed; see Weak.
    std::weak_ptr<void> lifeToken() const { return life_; }

protected:
    Component() = default;

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onFixedUpdate() {}
    // After delayed calls and sequences: animators and tweens advance here.
    virtual void onLateUpdate() {}
    virtual void onContact(const Contact&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onFocus(bool) {}
    virtual void onDestroy() {}

private:
    friend class World;
    friend class GameObject;

    GameObject* object_ = nullptr;
    const ClassInfo* info_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;   // onCreate delivered
    bool live_ = false;      // onEnable delivered and onDisable not since
    bool started_ = false;   // onStart delivered
    bool removed_ = false;   // marked for removal at the end of the frame
    std::uint64_t serial_ = 0; // creation order, for stable execution order
    std::shared_ptr<void> life_ = std::make_shared<int>(0);
};

// A reference to a component that reads as null once the component is gone. Use it for
// callbacks that may arrive after a scene load (ads, services).
template <class T> class Weak {
public:
    Weak() = default;
    Weak(T* p) : ptr_(p) {
        if (p) token_ = p->lifeToken();
    }
    T* get() const { return token_.expired() ? nullptr : ptr_; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> token_;
};

// Engine components and game behaviours alike derive from Component.
using Behaviour = Component;

class GameObject {
public:
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return *world_; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    // Shows or hides the object (and so its children); enable/disable hooks follow.
    void setActive(bool on);
    bool isRemoved() const { return removed_; }

    // --- transform ---------------------------------------------------------------------
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* child(std::string_view name) const;
    // Finds a descendant by "/"-separated path of names.
    GameObject* findPath(std::string_view path) const;
    // Re-parents; keepWorld keeps the world position, rotation and scale.
    void setParent(GameObject* newParent, bool keepWorld = true);
    GameObject* root();

    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p) { localPos_ = p; }
    // Euler angles in degrees; only z (the view axis, counter-clockwise positive) turns 2D art.
    Vec3 localEuler() const { return localEuler_; }
    void setLocalEuler(Vec3 e) { localEuler_ = e; }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; }

    Vec3 position() const;
    void setPosition(Vec3 p);
    // World euler angles, each wrapped into [0, 360) as the engine reports them.
    Vec3 eulerAngles() const;
    void setEulerAngles(Vec3 e);
    float rotationZ() const { return eulerAngles().z; }
    Vec3 lossyScale() const;
    // Moves along the object's own (rotated) axes.
    void translateLocalAxes(Vec3 d);
    // World point of a local point, and the reverse.
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    // Local-to-world map of this object.
    Affine worldAffine() const;

    // --- components ----------------------------------------------------------------------
    template <class T> T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->removed_) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->removed_) out.push_back(t);
        return out;
    }
    // The component in this object or its descendants (active ones unless includeInactive).
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> T* addComponent() {
        return static_cast<T*>(addComponent(*Registry::of<T>()));
    }
    Component* addComponent(const ClassInfo& info);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Call by name: runs the first operation of that name among this object's components.
    // Logs an error (and returns false) when none has it.
    bool sendMessage(std::string_view op, const Arg& arg = {});

private:
    friend class World;
    GameObject() = default;

    World* world_ = nullptr;
    std::string name_;
    std::string tag_;
    int layer_ = 0;
    bool active_ = true;
    bool removed_ = false;
    bool survives_ = false;
    std::uint64_t serial_ = 0;

    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Vec3 localPos_{};
    Vec3 localEuler_{};
    Vec3 localScale_{1, 1, 1};

    std::vector<std::unique_ptr<Component>> components_;
};

// Call by name on an object that may be missing: when it is, logs an error naming `who` and
// the operation, and returns false.
bool sendMessageTo(GameObject* target, std::string_view who, std::string_view op, const Arg& arg = {});

template <class T> T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (GameObject* c : children_)
        if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>>::load(T*& f, const nlohmann::json& j,
                                                                           LoadContext& ctx) {
    f = nullptr;
    if (j.is_null()) return;
    if (!j.is_string()) throw FieldError{"expected an object path, found " + jsonKind(j)};
    ctx.deferObject(j.get<std::string>(), [&f](GameObject* o) -> std::string {
        f = o->getComponent<T>();
        return f ? std::string() : missingComponentText(o, typeid(T));
    });
}

} // namespace eng
