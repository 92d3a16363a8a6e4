#pragma once
// The world: every live scene object, the lifecycle of their components, finding, template
// copies, removal at the end of the frame and scene loads by index.
//
// Contract:
//  - Removal (destroy) marks at once and takes effect at the end of the frame: until then the
//    object is still found, still runs its hooks and can still be read.
//  - A scene load requested during a frame runs at the end of that frame: every root object not
//    marked to survive is removed (disable, then destroy hooks), then the scene file is built.
//    Class-level (static) state of the game is untouched by a load.
//  - Objects built from a file are fully wired (fields, references) before any hook runs; then
//    each component gets onCreate and onEnable, in execution order.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.hpp"
#include "engine/object.hpp"
#include "engine/scheduler.hpp"
#include "engine/time.hpp"

namespace eng {

class Physics;

class World {
public:
    explicit World(Assets& assets);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Assets& assets() { return assets_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    Physics* physics() const { return physics_; }
    void setPhysics(Physics* p) { physics_ = p; }

    // --- creating ----------------------------------------------------------------------
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // Copy of a template at a world position, unrotated, without a parent. Logs the error and
    // returns null when the template is missing or malformed.
    GameObject* instantiate(Template& tpl, Vec3 position);
    GameObject* instantiate(const std::string& templateName, Vec3 position);

    // While building, hooks are held back; endBuild delivers them for what was built.
    void beginBuild();
    void endBuild();
    // Removes what a failed build made, without running any hook.
    void discardBuild();

    // --- removing ----------------------------------------------------------------------
    void destroy(GameObject& obj);
    void destroy(Component& c);
    // Keep this object's root across scene loads.
    void keepOnLoad(GameObject& obj);

    // --- scenes ------------------------------------------------------------------------
    void requestSceneLoad(int index);
    std::optional<int> pendingSceneLoad() const { return pendingLoad_; }
    int currentScene() const { return currentScene_; }
    // Loads a scene now (the frame loop calls this at the end of a frame). False on a bad file.
    bool loadScene(int index);

    // --- finding (active objects, in creation order) --------------------------------------
    GameObject* find(std::string_view nameOrPath) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // By kind: components of that class on shown objects (enabled or not).
    template <class T> T* findObjectOfType() const {
        for (const auto& o : objects_)
            if (o->activeInHierarchy())
                if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> findObjectsOfType() const {
        std::vector<T*> out;
        for (const auto& o : objects_)
            if (o->activeInHierarchy())
                for (T* t : o->getComponents<T>()) out.push_back(t);
        return out;
    }
    // Every object, active or not, in creation order.
    std::vector<GameObject*> allObjects() const;
    std::vector<GameObject*> roots() const;
    std::size_t objectCount() const { return objects_.size(); }

    // --- frame phases, called by the frame loop -----------------------------------------
    void runStarts();
    void runFixedUpdate();
    void runUpdate();
    void runLateUpdate();
    void sendFocus(bool focused);
    // End of frame: removals, then a requested scene load.
    void endFrame();
    // Calls `fn` for each component that is enabled on an active object and has started.
    void forEachLive(const std::function<void(Component&)>& fn);
    // Physics events (the physics calls these after its step): the hook runs on every
    // component of `obj` that is active and enabled at that moment.
    void deliverContact(GameObject& obj, const Contact& contact);
    void deliverTrigger(GameObject& obj, Collider& other, bool stay);

    // Internal, used by GameObject and Component.
    void attachComponent(GameObject& obj, std::unique_ptr<Component> c);
    void activeChanged(GameObject& obj);
    void enabledChanged(Component& c);

private:
    void reconcile(Component& c);
    void reconcileTree(GameObject& obj);
    void collectTree(GameObject& obj, std::vector<Component*>& out);
    void flushRemovals();
    void removeNow(GameObject& obj, bool runHooks);
    void mergeInserts();
    void dropFromOrder(Component* c);
    bool anyPendingStart() const;

    Assets& assets_;
    Time time_;
    Scheduler scheduler_;
    Physics* physics_ = nullptr;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::uint64_t serial_ = 0;

    // Components in execution order (order value, then creation); null once removed.
    std::vector<Component*> ordered_;
    std::vector<Component*> inserts_;
    int iterating_ = 0;
    bool orderDirty_ = false;

    std::vector<Component*> pendingStart_;
    std::vector<std::vector<Component*>> builds_;
    std::vector<std::vector<GameObject*>> buildObjects_;
    std::vector<GameObject*> removals_;
    std::vector<Component*> componentRemovals_;

    std::optional<int> pendingLoad_;
    int currentScene_ = -1;
};

} // namespace eng
