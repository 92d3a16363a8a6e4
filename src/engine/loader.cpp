#include "engine/loader.hpp"

#include <functional>
#include <set>

#include "engine/assets.hpp"
#include "engine/object.hpp"
#include "engine/world.hpp"

namespace eng {
namespace {

struct BuildError {
    std::string what;
};

class FileContext : public LoadContext {
public:
    FileContext(World& world, std::string file) : world_(world), file_(std::move(file)) {}

    void deferObject(const std::string& path, std::function<std::string(GameObject*)> set) override {
        deferred_.push_back({path, std::move(set), place_});
    }
    Template* templateNamed(const std::string& name) override {
        Template* t = world_.assets().templateNamed(name);
        if (!t) throw FieldError{"no template \"" + name + "\" in the data folder"};
        return t;
    }
    Material* materialNamed(const std::string& name) override { return &world_.assets().material(name); }

    std::string place_; // "object "A/B", MyPlayer field "Velocity""

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw BuildError{file_ + ": " + where + ": " + what};
    }

    GameObject* buildObject(const nlohmann::json& node, GameObject* parent, const std::string& parentPath) {
        if (!node.is_object()) fail(parentPath.empty() ? "top level" : "children of \"" + parentPath + "\"",
                                    "expected an object, found " + jsonKind(node));
        auto name = node.find("name");
        if (name == node.end() || !name->is_string())
            fail(parentPath.empty() ? "top level" : "child of \"" + parentPath + "\"", "every object needs a \"name\" text");
        const std::string path = parentPath.empty() ? name->get<std::string>() : parentPath + "/" + name->get<std::string>();
        const std::string where = "object \"" + path + "\"";

        static const std::set<std::string> keys = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                                   "components", "children"};
        for (auto it = node.begin(); it != node.end(); ++it)
            if (!keys.count(it.key())) fail(where, "unknown key \"" + it.key() + "\"");

        GameObject* obj = world_.createObject(name->get<std::string>(), parent);
        try {
            if (auto t = node.find("tag"); t != node.end()) {
                std::string s;
                FieldCodec<std::string>::load(s, *t, *this);
                obj->setTag(s);
            }
            if (auto l = node.find("layer"); l != node.end()) {
                int v = 0;
                FieldCodec<int>::load(v, *l, *this);
                if (v < 0 || v > 31) throw FieldError{"layers go from 0 to 31"};
                obj->setLayer(v);
            }
            if (auto a = node.find("active"); a != node.end()) {
                bool v = true;
                FieldCodec<bool>::load(v, *a, *this);
                obj->setActive(v);
            }
            if (auto p = node.find("position"); p != node.end()) {
                Vec3 v;
                FieldCodec<Vec3>::load(v, *p, *this);
                obj->setLocalPosition(v);
            }
            if (auto r = node.find("rotation"); r != node.end()) {
                if (r->is_number()) {
                    obj->setLocalEuler({0, 0, r->get<float>()});
                } else {
                    Vec3 v;
                    FieldCodec<Vec3>::load(v, *r, *this);
                    obj->setLocalEuler(v);
                }
            }
            if (auto s = node.find("scale"); s != node.end()) {
                if (s->is_number()) {
                    const float v = s->get<float>();
                    obj->setLocalScale({v, v, 1});
                } else if (s->is_array() && s->size() == 2) {
                    Vec2 v;
                    FieldCodec<Vec2>::load(v, *s, *this);
                    obj->setLocalScale({v.x, v.y, 1});
                } else {
                    Vec3 v;
                    FieldCodec<Vec3>::load(v, *s, *this);
                    obj->setLocalScale(v);
                }
            }
        } catch (FieldError& e) {
            fail(where, e.what);
        }

        if (auto cs = node.find("components"); cs != node.end()) {
            if (!cs->is_array()) fail(where, "\"components\" must be a list, found " + jsonKind(*cs));
            for (std::size_t i = 0; i < cs->size(); ++i) buildComponent(*obj, (*cs)[i], where, i);
        }
        if (auto ch = node.find("children"); ch != node.end()) {
            if (!ch->is_array()) fail(where, "\"children\" must be a list, found " + jsonKind(*ch));
            for (const auto& c : *ch) buildObject(c, obj, path);
        }
        return obj;
    }

    void buildComponent(GameObject& obj, const nlohmann::json& node, const std::string& where, std::size_t index) {
        const std::string at = where + ", component " + std::to_string(index);
        if (!node.is_object()) fail(at, "expected an object, found " + jsonKind(node));
        auto type = node.find("type");
        if (type == node.end() || !type->is_string()) fail(at, "every component needs a \"type\" text");
        const ClassInfo* info = Registry::find(type->get<std::string>());
        if (!info) fail(at, "unknown component type \"" + type->get<std::string>() + "\"");

        Component* c = obj.addComponent(*info);
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.key() == "type") continue;
            place_ = where + ", " + info->name + " field \"" + it.key() + "\"";
            if (it.key() == "enabled") {
                bool on = true;
                try {
                    FieldCodec<bool>::load(on, it.value(), *this);
                } catch (FieldError& e) {
                    fail(place_, e.what);
                }
                c->setEnabled(on);
                continue;
            }
            const FieldInfo* field = info->findField(it.key());
            if (!field) fail(where + ", " + info->name, "unknown field \"" + it.key() + "\"");
            try {
                field->load(*c, it.value(), *this);
            } catch (FieldError& e) {
                fail(place_, e.what);
            }
        }
    }

    void resolve(const std::vector<GameObject*>& roots) {
        for (const Deferred& d : deferred_) {
            GameObject* target = nullptr;
            const auto slash = d.path.find('/');
            const std::string first = d.path.substr(0, slash);
            for (GameObject* r : roots)
                if (r->name() == first) {
                    target = slash == std::string::npos ? r : r->findPath(d.path.substr(slash + 1));
                    if (target) break;
                }
            if (!target) fail(d.place, "no object \"" + d.path + "\" in this file");
            const std::string err = d.set(target);
            if (!err.empty()) fail(d.place, err);
        }
    }

private:
    struct Deferred {
        std::string path;
        std::function<std::string(GameObject*)> set;
        std::string place;
    };
    World& world_;
    std::string file_;
    std::vector<Deferred> deferred_;
};

} // namespace

BuildResult buildScene(World& world, const nlohmann::json& scene, const std::string& file,
                       const std::function<void(const std::vector<GameObject*>&)>& beforeHooks) {
    BuildResult result;
    FileContext ctx(world, file);
    world.beginBuild();
    try {
        if (!scene.is_object()) ctx.fail("top level", "expected an object with \"objects\", found " + jsonKind(scene));
        for (auto it = scene.begin(); it != scene.end(); ++it)
            if (it.key() != "objects") ctx.fail("top level", "unknown key \"" + it.key() + "\"");
        auto objs = scene.find("objects");
        if (objs == scene.end() || !objs->is_array()) ctx.fail("top level", "expected an \"objects\" list");
        for (const auto& node : *objs) result.roots.push_back(ctx.buildObject(node, nullptr, ""));
        ctx.resolve(result.roots);
    } catch (BuildError& e) {
        world.discardBuild();
        return {{}, e.what};
    }
    if (beforeHooks) beforeHooks(result.roots);
    world.endBuild();
    return result;
}

BuildResult buildTemplate(World& world, const nlohmann::json& tree, const std::string& file, Vec3 position) {
    BuildResult result;
    FileContext ctx(world, file);
    world.beginBuild();
    try {
        GameObject* root = ctx.buildObject(tree, nullptr, "");
        root->setLocalPosition(position);
        root->setLocalEuler({0, 0, 0});
        result.roots.push_back(root);
        ctx.resolve(result.roots);
    } catch (BuildError& e) {
        world.discardBuild();
        return {{}, e.what};
    }
    world.endBuild();
    return result;
}

} // namespace eng
