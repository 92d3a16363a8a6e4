/*
 * Turns object and component state into ordered hook calls. Components created or switched pass
 * through reconcile, which compares what should be running with what is and fires the difference.
 * Phase loops walk ordered_ by index; while one runs, additions wait in inserts_ and removals only
 * null their slot, so the list never shifts under it. An open build holds back hooks until
 * endBuild. Destroy calls queue up and endFrame carries them out before loading a requested scene.
 */
#include "engine/world.hpp"

#include <algorithm>

#include "engine/loader.hpp"
#include "engine/log.hpp"

namespace eng {

namespace {
// Execution order: the class's order value, then creation.
bool runsBefore(const Component* a, const Component* b) {
    // A component without class info counts as order 0. An order of -100 runs before 0; two
    // components at 0 go by serial, so the older one runs first.
    const int oa = a->classInfo() ? a->classInfo()->order : 0;
    const int ob = b->classInfo() ? b->classInfo()->order : 0;
    return oa != ob ? oa < ob : a->serial() < b->serial();
}
} // namespace

World::World(Assets& assets) : assets_(assets) {}

World::~World() {
    // Tear down without hooks: the process (or test) is ending. Sequences first, as their
    // frames point at components.
    scheduler_.clear();
    objects_.clear();
}

// ---------------------------------------------------------------------------------------
// creating

GameObject* World::createObject(std::string name, GameObject* parent) {
    auto obj = std::unique_ptr<GameObject>(new GameObject());
    obj->world_ = this;
    obj->name_ = std::move(name);
    // Objects and components draw from one counter, so serials are unique across both and grow
    // with creation.
    obj->serial_ = serial_++;
    GameObject* raw = obj.get();
    // Appending keeps objects_ in creation order, which the finders rely on to return the oldest
    // match.
    objects_.push_back(std::move(obj));
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(raw);
    }
    if (!builds_.empty()) buildObjects_.back().push_back(raw);
    return raw;
}

// The object takes ownership; the world's lists keep raw pointers. Outside a build, onCreate and
// onEnable can run before this returns, so the links and the serial must be set first.
void World::attachComponent(GameObject& obj, std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->object_ = &obj;
    raw->serial_ = serial_++;
    obj.components_.push_back(std::move(c));
    // Goes to inserts_ because a hook may be creating this while a phase walks ordered_. The
    // component joins the phases at the next merge.
    inserts_.push_back(raw);
    orderDirty_ = true;
    if (!builds_.empty())
        builds_.back().push_back(raw);
    else
        reconcile(*raw);
}

void World::dropFromOrder(Component* c) {
    // The slot is nulled, not erased, so the indexes of a running phase stay valid. No loop walks
    // inserts_, so erasing there is fine.
    std::replace(ordered_.begin(), ordered_.end(), c, static_cast<Component*>(nullptr));
    std::erase(inserts_, c);
    orderDirty_ = true;
}

void World::mergeInserts() {
    // Inside a phase the dirty flag stays set, so the next merge outside one still does the work.
    if (!orderDirty_ || iterating_ > 0) return;
    orderDirty_ = false;
    // Nulls must go before the sort, since runsBefore dereferences both of its arguments.
    std::erase(ordered_, nullptr);
    ordered_.insert(ordered_.end(), inserts_.begin(), inserts_.end());
    inserts_.clear();
    std::stable_sort(ordered_.begin(), ordered_.end(), runsBefore);
}

GameObject* World::instantiate(Template& tpl, Vec3 position) {
    std::string error;
    const nlohmann::json* tree = tpl.tree(error);
    if (!tree) {
        log::error("template copy failed: " + error);
        return nullptr;
    }
    BuildResult r = buildTemplate(*this, *tree, tpl.file().string(), position);
    if (!r.ok()) {
        log::error("template copy failed: " + r.error);
        return nullptr;
    }
    // Only the first root is handed back, so this counts on a successful build having at least
    // one.
    return r.roots.front();
}

GameObject* World::instantiate(const std::string& templateName, Vec3 position) {
    Template* t = assets_.templateNamed(templateName);
    if (!t) {
        log::error("template copy failed: no template \"" + templateName + "\"");
        return nullptr;
    }
    return instantiate(*t, position);
}

// Opens one level on both stacks, which must stay equally deep. Pair each call with exactly one
// endBuild or discardBuild; both of those read back() and need an open level.
void World::beginBuild() {
    builds_.emplace_back();
    buildObjects_.emplace_back();
}

void World::endBuild() {
    std::vector<Component*> built = std::move(builds_.back());
    // The level must be popped before the hooks below, because reconcile returns at once while any
    // build is open.
    builds_.pop_back();
    buildObjects_.pop_back();
    std::stable_sort(built.begin(), built.end(), runsBefore);
    if (!builds_.empty()) {
        // Nested build: the outer one delivers the hooks.
        builds_.back().insert(builds_.back().end(), built.begin(), built.end());
        return;
    }
    // Each component gets onCreate and onEnable together before the next one's turn, so an early
    // onEnable can run ahead of a later onCreate. A hook may destroy a component further down the
    // list; that one is skipped.
    for (Component* c : built)
        if (!c->removed_) reconcile(*c);
}

void World::discardBuild() {
    std::vector<GameObject*> made = std::move(buildObjects_.back());
    std::vector<Component*> comps = std::move(builds_.back());
    builds_.pop_back();
    buildObjects_.pop_back();
    // Components leave the order lists first, because erasing their objects below frees them.
    for (Component* c : comps) dropFromOrder(c);
    // Children were made after their parents: drop in reverse.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        GameObject* o = *it;
        // The parent may predate the build and outlive it, so its child list must not keep this
        // pointer.
        if (o->parent_) std::erase(o->parent_->children_, o);
        std::erase_if(objects_, [o](const std::unique_ptr<GameObject>& p) { return p.get() == o; });
    }
}

// ---------------------------------------------------------------------------------------
// lifecycle

void World::reconcile(Component& c) {
    if (!builds_.empty()) return; // delivered by endBuild
    GameObject& o = *c.object_;
    const bool objectActive = o.activeInHierarchy() && !c.removed_;
    // Creation needs an active object but not an enabled component: a disabled one still gets
    // onCreate, once, and onEnable later.
    if (objectActive && !c.created_) {
        c.created_ = true;
        c.onCreate();
    }
    // Activity is read again because onCreate may have switched the object or the component off.
    const bool shouldLive = !c.removed_ && c.enabled_ && o.activeInHierarchy() && c.created_;
    if (shouldLive && !c.live_) {
        // Set before the hook, so a nested reconcile sees the new state. If onEnable disables its
        // own component, the nested call runs onDisable and does not repeat onEnable.
        c.live_ = true;
        c.onEnable();
        // Switching off and on before the first frame queues the component twice. runStarts sorts
        // that out: the second entry finds started_ already set.
        if (!c.started_) pendingStart_.push_back(&c);
    } else if (!shouldLive && c.live_) {
        c.live_ = false;
        c.onDisable();
    }
}

// Depth first, with an object's own components ahead of those of its children. Inactive branches
// are included; reconcile decides what applies to them.
void World::collectTree(GameObject& obj, std::vector<Component*>& out) {
    for (auto& c : obj.components_) out.push_back(c.get());
    for (GameObject* ch : obj.children_) collectTree(*ch, out);
}

void World::activeChanged(GameObject& obj) {
    if (!builds_.empty()) return;
    // The tree is copied out first because hooks may add components or children while the list is
    // walked. Hooks here follow tree order, not execution order.
    std::vector<Component*> comps;
    collectTree(obj, comps);
    for (Component* c : comps) reconcile(*c);
}

void World::enabledChanged(Component& c) {
    if (!builds_.empty()) return;
    reconcile(c);
}

bool World::anyPendingStart() const { return !pendingStart_.empty(); }

void World::runStarts() {
    // First-frame hooks in execution order; ones made by a first-frame hook run in this frame too.
    while (!pendingStart_.empty()) {
        // The queue is moved out because onStart may enable or create components, which append to
        // pendingStart_. Those form the next batch, sorted on its own.
        std::vector<Component*> batch = std::move(pendingStart_);
        pendingStart_.clear();
        std::stable_sort(batch.begin(), batch.end(), runsBefore);
        for (Component* c : batch) {
            if (c->started_ || !c->live_) continue; // disabled meanwhile: it waits for its enable
            c->started_ = true;
            c->onStart();
        }
    }
}

// The pattern shared by the phases: merge while no loop runs, then raise iterating_ so nested
// calls cannot merge. Null slots belong to components dropped during the walk, and a component
// that has not had onStart is passed over.
void World::runFixedUpdate() {
    mergeInserts();
    ++iterating_;
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
        Component* c = ordered_[i];
        if (c && c->started_ && c->live_) c->onFixedUpdate();
    }
    --iterating_;
}

void World::runUpdate() {
    mergeInserts();
    // A counter and not a flag, because a hook may call forEachLive: when the inner walk ends, the
    // outer one must still block merging.
    ++iterating_;
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
        Component* c = ordered_[i];
        if (c && c->started_ && c->live_) c->onUpdate();
    }
    --iterating_;
}

void World::runLateUpdate() {
    mergeInserts();
    ++iterating_;
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
        Component* c = ordered_[i];
        if (c && c->started_ && c->live_) c->onLateUpdate();
    }
    --iterating_;
}

void World::sendFocus(bool focused) {
    mergeInserts();
    ++iterating_;
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
        Component* c = ordered_[i];
        // Unlike the update phases this does not ask for started_, so an enabled component hears
        // about focus even before its onStart.
        if (c && c->live_) c->onFocus(focused);
    }
    --iterating_;
}

// May be called from within a hook. The merge is then skipped, so components created during the
// current phase are not visited.
void World::forEachLive(const std::function<void(Component&)>& fn) {
    mergeInserts();
    ++iterating_;
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
        Component* c = ordered_[i];
        if (c && c->started_ && c->live_) fn(*c);
    }
    --iterating_;
}

void World::deliverContact(GameObject& obj, const Contact& contact) {
    // A snapshot: a hook may add components to the object (removal waits for the frame's end).
    std::vector<Component*> comps;
    for (auto& c : obj.components_) comps.push_back(c.get());
    // Activity is checked right before each call: if the first component's hook disables the
    // second, the second is not told.
    for (Component* c : comps)
        if (c->isActiveAndEnabled()) c->onContact(contact);
}

void World::deliverTrigger(GameObject& obj, Collider& other, bool stay) {
    // Copied for the same reason as in deliverContact: a hook may grow the object's component
    // list.
    std::vector<Component*> comps;
    for (auto& c : obj.components_) comps.push_back(c.get());
    for (Component* c : comps) {
        if (!c->isActiveAndEnabled()) continue;
        if (stay)
            c->onTriggerStay(other);
        else
            c->onTriggerEnter(other);
    }
}

// ---------------------------------------------------------------------------------------
// removing

void World::destroy(GameObject& obj) {
    // A repeated destroy in one frame is ignored, so the object is queued once. Children are not
    // marked here; removeNow takes them along.
    if (obj.removed_) return;
    obj.removed_ = true;
    removals_.push_back(&obj);
}

void World::destroy(Component& c) {
    if (c.removed_) return;
    c.removed_ = true;
    componentRemovals_.push_back(&c);
}

// The mark goes on the root because loadScene checks only roots. Keeping one child therefore keeps
// its whole tree.
void World::keepOnLoad(GameObject& obj) { obj.root()->survives_ = true; }

// Each recursive call unlinks its object from the parent's children_, which is what ends the loop
// below. `obj` is freed by the last statement, so callers must not touch it afterwards.
void World::removeNow(GameObject& obj, bool runHooks) {
    // Children first, so a parent's destroy hook still sees nothing half-removed above it.
    while (!obj.children_.empty()) removeNow(*obj.children_.back(), runHooks);
    for (auto& up : obj.components_) {
        Component& c = *up;
        if (runHooks) {
            if (c.live_) {
                c.live_ = false;
                c.onDisable();
            }
            // A component whose object was never active had no onCreate, so it gets no onDestroy
            // either.
            if (c.created_) c.onDestroy();
        }
        // The scheduler, the order lists and the start queue hold pointers to the component and
        // must let go before it is freed.
        scheduler_.forget(c);
        dropFromOrder(&c);
        std::erase(pendingStart_, &c);
    }
    if (obj.parent_) std::erase(obj.parent_->children_, &obj);
    obj.parent_ = nullptr;
    GameObject* raw = &obj;
    // A child may have been destroyed on its own as well as through its parent; its queue entry
    // must go with it. This also lets flushRemovals make progress.
    std::erase(removals_, raw);
    std::erase_if(objects_, [raw](const std::unique_ptr<GameObject>& p) { return p.get() == raw; });
}

void World::flushRemovals() {
    // Hooks of a removal may remove more: go on until nothing is left.
    while (!removals_.empty() || !componentRemovals_.empty()) {
        // Moved out because onDisable and onDestroy may destroy further components, which then
        // wait for the next round.
        std::vector<Component*> comps = std::move(componentRemovals_);
        componentRemovals_.clear();
        for (Component* c : comps) {
            GameObject& o = *c->object_;
            if (o.removed_) continue; // goes with its object
            if (c->live_) {
                c->live_ = false;
                c->onDisable();
            }
            if (c->created_) c->onDestroy();
            scheduler_.forget(*c);
            dropFromOrder(c);
            std::erase(pendingStart_, c);
            std::erase_if(o.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        if (!removals_.empty()) {
            // One object per round, read afresh from the queue, since removing it can also take
            // out other queued objects.
            GameObject* o = removals_.front();
            removeNow(*o, true);
        }
    }
}

// ---------------------------------------------------------------------------------------
// scenes

void World::requestSceneLoad(int index) { pendingLoad_ = index; }

bool World::loadScene(int index) {
    // Cleared first, so a failed load is not retried every frame and a request made by a hook
    // during this load is kept for a later frame.
    pendingLoad_.reset();
    std::string error;
    const std::filesystem::path file = assets_.scenePath(index, error);
    if (file.empty()) {
        log::error("scene load failed: " + error);
        return false;
    }
    std::optional<nlohmann::json> json = readJsonFile(file, error);
    if (!json) {
        log::error("scene load failed: " + error);
        return false;
    }

    // The new scene is built first, without hooks; only when it is sound does everything that
    // does not survive go (with its hooks), and then the new objects get theirs.
    const std::vector<GameObject*> old = roots();
    // `old` was listed before the build, so the new scene's roots are not in it and cannot be
    // destroyed here. flushRemovals completes the removal at once instead of at the next frame's
    // end.
    BuildResult built = buildScene(*this, *json, file.string(), [&](const std::vector<GameObject*>&) {
        for (GameObject* r : old)
            if (!r->survives_) destroy(*r);
        flushRemovals();
    });
    if (!built.ok()) {
        log::error("scene load failed: " + built.error + "; the current scene stays");
        return false;
    }
    // Set only after success. Disable and destroy hooks of the outgoing scene still read the old
    // index.
    currentScene_ = index;
    log::info("scene " + std::to_string(index) + " loaded (" + file.filename().string() + ")");
    return true;
}

void World::endFrame() {
    flushRemovals();
    // Checked after the removals, so a load requested by a destroy hook happens in this same
    // frame.
    if (pendingLoad_) loadScene(*pendingLoad_);
}

// ---------------------------------------------------------------------------------------
// finding

GameObject* World::find(std::string_view nameOrPath) const {
    // "Canvas/Panel/Title" splits at the first slash: a root named "Canvas" is asked for
    // "Panel/Title". If its match is missing or inactive, the next root of that name is tried.
    const auto slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view first = nameOrPath.substr(0, slash);
        for (const auto& o : objects_)
            if (!o->parent_ && o->name_ == first)
                if (GameObject* t = o->findPath(nameOrPath.substr(slash + 1)); t && t->activeInHierarchy()) return t;
        return nullptr;
    }
    // Without a slash the object may sit at any depth, and the oldest active one wins.
    for (const auto& o : objects_)
        if (o->name_ == nameOrPath && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* World::findWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->tag_ == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o->tag_ == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::allObjects() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (const auto& o : objects_) out.push_back(o.get());
    return out;
}

// Inactive roots are included, so a scene load removes those too.
std::vector<GameObject*> World::roots() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (!o->parent_) out.push_back(o.get());
    return out;
}

} // namespace eng
