#include "level/LevelLayout.hpp"

#include <set>

#include "engine/assets.hpp"
#include "engine/fields.hpp"

namespace zentrik::level {

namespace {

struct LayoutError {
    std::string what;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw LayoutError{where + ": " + what}; }

float number(const nlohmann::json& j, const std::string& where) {
    if (!j.is_number()) fail(where, "expected a number, found " + eng::jsonKind(j));
    return j.get<float>();
}

std::pair<float, float> pair(const nlohmann::json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 2) fail(where, "expected [x, y], found " + eng::jsonKind(j));
    return {number(j[0], where), number(j[1], where)};
}

void checkKeys(const nlohmann::json& j, const std::set<std::string>& allowed, const std::string& where) {
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!allowed.count(it.key())) fail(where, "unknown key \"" + it.key() + "\"");
}

// One obstacle; `dy` turns level heights into the parent's local heights.
nlohmann::json obstacle(const nlohmann::json& o, const std::string& where, float dy, int& serial) {
    if (!o.is_object()) fail(where, "expected an obstacle object, found " + eng::jsonKind(o));
    checkKeys(o, {"shape", "size", "radius", "at", "rotation", "material", "tag", "name", "behaviours", "children"}, where);
    const std::string shape = o.value("shape", std::string("box"));
    static const std::set<std::string> shapes = {"box", "rounded", "saw", "circle"};
    if (!shapes.count(shape)) fail(where + " \"shape\"", "expected box, rounded, saw or circle, found \"" + shape + "\"");
    if (!o.contains("at")) fail(where, "every obstacle needs \"at\": [x, y]");
    const auto [x, y] = pair(o["at"], where + " \"at\"");

    int material = 1;
    if (o.contains("material")) {
        if (!o["material"].is_number_integer() || o["material"].get<int>() < 1 || o["material"].get<int>() > 3)
            fail(where + " \"material\"", "expected 1, 2 or 3, found " + eng::jsonKind(o["material"]));
        material = o["material"].get<int>();
    }
    const char* materialName = material == 1 ? "Obstacles" : material == 2 ? "Obstacles2" : "Obstacles3";

    nlohmann::json shapeComp = {{"type", "Shape"}, {"material", materialName}, {"order", 2}};
    nlohmann::json collider;
    if (shape == "box" || shape == "rounded") {
        if (!o.contains("size")) fail(where, "a " + shape + " needs \"size\": [w, h]");
        const auto [w, h] = pair(o["size"], where + " \"size\"");
        if (w <= 0 || h <= 0) fail(where + " \"size\"", "sizes must be above 0");
        shapeComp["kind"] = shape == "box" ? "box" : "rounded";
        shapeComp["size"] = {w, h};
        shapeComp["cornerRadius"] = std::min(w, h) * 0.22f;
        collider = {{"type", "BoxCollider"}, {"size", {w, h}}};
    } else {
        if (!o.contains("radius")) fail(where, "a " + shape + " needs \"radius\"");
        const float r = number(o["radius"], where + " \"radius\"");
        if (r <= 0) fail(where + " \"radius\"", "the radius must be above 0");
        shapeComp["kind"] = shape;
        shapeComp["size"] = {2 * r, 2 * r};
        if (shape == "saw") shapeComp["teeth"] = 12;
        // A saw's teeth are drawn beyond its deadly disc, as a blade looks sharper than it is.
        collider = {{"type", "CircleCollider"}, {"radius", shape == "saw" ? r * 0.86f : r}};
    }

    nlohmann::json node;
    node["name"] = o.contains("name") ? o["name"] : nlohmann::json("Obstacle " + std::to_string(++serial));
    if (!node["name"].is_string()) fail(where + " \"name\"", "expected a text");
    node["tag"] = o.value("tag", std::string("Obstacle"));
    node["position"] = {x, y + dy};
    if (o.contains("rotation")) node["rotation"] = number(o["rotation"], where + " \"rotation\"");
    nlohmann::json comps = nlohmann::json::array({shapeComp, collider});
    if (o.contains("behaviours")) {
        if (!o["behaviours"].is_array()) fail(where + " \"behaviours\"", "expected a list");
        for (std::size_t i = 0; i < o["behaviours"].size(); ++i) {
            const auto& b = o["behaviours"][i];
            if (!b.is_object() || !b.contains("type") || !b["type"].is_string())
                fail(where + " behaviour " + std::to_string(i), "expected {\"type\": name, fields...}");
            comps.push_back(b);
        }
    }
    node["components"] = comps;
    if (o.contains("children")) {
        if (!o["children"].is_array()) fail(where + " \"children\"", "expected a list");
        nlohmann::json kids = nlohmann::json::array();
        for (std::size_t i = 0; i < o["children"].size(); ++i)
            kids.push_back(obstacle(o["children"][i], where + " child " + std::to_string(i), 0, serial));
        node["children"] = kids;
    }
    return node;
}

} // namespace

std::optional<nlohmann::json> layoutToTemplate(const nlohmann::json& layout, std::string& error) {
    try {
        if (!layout.is_object()) fail("top level", "expected a level object, found " + eng::jsonKind(layout));
        checkKeys(layout, {"name", "length", "obstacles", "deadZones", "floors", "notes"}, "top level");
        if (!layout.contains("length")) fail("top level", "a level needs \"length\", the height of its end line");
        const float length = number(layout["length"], "\"length\"");
        if (length < 5) fail("\"length\"", "a level is at least 5 units long");
        const float dy = kStartY - kRootY; // level heights to the root's local heights

        nlohmann::json children = nlohmann::json::array();
        int serial = 0;
        if (layout.contains("obstacles")) {
            if (!layout["obstacles"].is_array()) fail("\"obstacles\"", "expected a list");
            for (std::size_t i = 0; i < layout["obstacles"].size(); ++i)
                children.push_back(obstacle(layout["obstacles"][i], "obstacle " + std::to_string(i), dy, serial));
        }
        if (layout.contains("deadZones")) {
            if (!layout["deadZones"].is_array()) fail("\"deadZones\"", "expected a list");
            for (std::size_t i = 0; i < layout["deadZones"].size(); ++i) {
                const auto& z = layout["deadZones"][i];
                const std::string where = "dead zone " + std::to_string(i);
                if (!z.is_object()) fail(where, "expected an object");
                checkKeys(z, {"at", "size", "name"}, where);
                if (!z.contains("at") || !z.contains("size")) fail(where, "needs \"at\" and \"size\"");
                const auto [x, y] = pair(z["at"], where + " \"at\"");
                const auto [w, h] = pair(z["size"], where + " \"size\"");
                children.push_back({{"name", z.value("name", std::string("DeadZone"))},
                                    {"tag", "DeadZone"},
                                    {"position", {x, y + dy}},
                                    {"components",
                                     {{{"type", "Shape"}, {"kind", "box"}, {"size", {w, h}}, {"tint", {1, 0.25, 0.3, 0.35}}, {"order", 1}},
                                      {{"type", "BoxCollider"}, {"size", {w, h}}, {"isTrigger", true}}}}});
            }
        }
        if (layout.contains("floors")) {
            if (!layout["floors"].is_array()) fail("\"floors\"", "expected a list");
            for (std::size_t i = 0; i < layout["floors"].size(); ++i) {
                const auto& f = layout["floors"][i];
                const std::string where = "floor " + std::to_string(i);
                if (!f.is_object() || !f.contains("at") || !f.contains("number")) fail(where, "needs \"at\" and \"number\"");
                const float y = number(f["at"], where + " \"at\"");
                if (!f["number"].is_number_integer()) fail(where + " \"number\"", "expected a whole number");
                children.push_back({{"name", "Floor " + std::to_string(f["number"].get<int>())},
                                    {"position", {0, y + dy}},
                                    {"components",
                                     {{{"type", "Shape"}, {"kind", "box"}, {"size", {5.6, 0.04}}, {"material", "UnderLevelText"}, {"order", 0}}}}});
            }
        }
        // The end line: the blue ball crossing it finishes the level.
        children.push_back({{"name", "EndLine"},
                            {"tag", "END"},
                            {"position", {0, length + dy}},
                            {"components",
                             {{{"type", "Shape"}, {"kind", "box"}, {"size", {5.6, 0.14}}, {"material", "EndPoint"}, {"order", 1}},
                              {{"type", "BoxCollider"}, {"size", {5.6, 0.3}}, {"isTrigger", true}}}}});

        return nlohmann::json{{"name", "Level"}, {"children", children}};
    } catch (const LayoutError& e) {
        error = e.what;
        return std::nullopt;
    }
}

namespace {
const eng::TemplateSource levelSource("levels/", "levels", &layoutToTemplate);
} // namespace

} // namespace zentrik::level
