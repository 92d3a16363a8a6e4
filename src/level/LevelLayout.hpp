#pragma once
// The level layout format: one JSON file per level under data/levels/ (easy/NN.json,
// hard/NNN.json), read as the template "levels/easy/NN" or "levels/hard/NNN".
//
//   { "name": "Side step",
//     "length": 40,                       // height of the end line above the balls' start
//     "obstacles": [
//       { "shape": "box" | "rounded" | "saw" | "circle",
//         "size": [w, h],                 // box and rounded; "radius": r for saw and circle
//         "at": [x, y],                   // y counts up from the balls' start line
//         "rotation": degrees,            // optional, counter-clockwise
//         "material": 1 | 2 | 3,          // theme colour slot, default 1
//         "tag": "Obstacle",              // default; anything else is scenery
//         "name": "Gate",                 // optional
//         "behaviours": [ { "type": "CenterBox", "ChangePos": 1.2, "speed": 1.5 } ],
//         "children": [ ...obstacles placed relative to this one... ] } ],
//     "deadZones": [ { "at": [x, y], "size": [w, h], "name": "DeadZone" } ],
//     "floors": [ { "at": y, "number": n } ] }
//
// Coordinates are world units: the shaft runs from x -2.8 to 2.8 between the walls, the balls
// start at x +-0.37 on the start line. Behaviours take their editor fields by name, as in any
// template; a wrong field is reported with the level file, the object and the field.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zentrik::level {

// Height of the balls' start line and of the layout root in the game scene.
inline constexpr float kStartY = -3.0f;
inline constexpr float kRootY = 43.0f;

// The object tree of a layout; null with `error` ("place: what") when it is malformed.
std::optional<nlohmann::json> layoutToTemplate(const nlohmann::json& layout, std::string& error);

} // namespace zentrik::level
