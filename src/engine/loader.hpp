#pragma once
// Builds scene objects from JSON: scene files (a list of root objects) and templates (one
// root object). Format of an object:
//
//   { "name": "Ball", "tag": "Ball", "layer": 0, "active": true,
//     "position": [x, y, z], "rotation": degrees | [x, y, z], "scale": s | [x, y] | [x, y, z],
//     "components": [ { "type": "MyPlayer", "enabled": true, "Velocity": 8.5, ... } ],
//     "children": [ ... ] }
//
// Component keys other than "type" and "enabled" are the class's editor fields. References to
// other objects are "/"-separated name paths from the file's top level. Unknown keys, unknown
// classes, wrong value kinds and dangling references are errors naming the file, the object
// path, the component and the field.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math.hpp"

namespace eng {

class World;
class GameObject;

struct BuildResult {
    std::vector<GameObject*> roots;
    std::string error; // empty on success; on error nothing of the build stays in the world
    bool ok() const { return error.empty(); }
};

// `file` labels errors. Hooks of what is built run when the result returns; `beforeHooks`, when
// given, runs after a successful build and before those hooks (a scene load removes the old
// scene there, so a bad file leaves the old scene in place).
BuildResult buildScene(World& world, const nlohmann::json& scene, const std::string& file,
                       const std::function<void(const std::vector<GameObject*>&)>& beforeHooks = {});
BuildResult buildTemplate(World& world, const nlohmann::json& tree, const std::string& file, Vec3 position);

} // namespace eng
