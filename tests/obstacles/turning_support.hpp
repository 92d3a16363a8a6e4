#pragma once
// Helpers for the tests of the turning, scaling and wandering obstacles.

#include <string>

#include "engine/math.hpp"
#include "engine/object.hpp"
#include "engine/world.hpp"

namespace turning {

// Quarter-second frames keep the clock, the waits and most steps exact in floats.
inline constexpr float kDt = 0.25f;

// How far angle `a` lies counter-clockwise of `b`, in (-180, 180] degrees.
inline float angleGap(float a, float b) {
    const float d = eng::wrapDegrees(a - b);
    return d > 180 ? d - 360 : d;
}

// The view-axis angle as the engine reports it (world, 0 up to 360).
inline float angleOf(const eng::GameObject& o) { return o.eulerAngles().z; }

// A new object (under `parent` when given) at local position `at` carrying the behaviour T,
// whose fields the caller sets before the first frame.
template <class T> T* place(eng::World& w, eng::Vec3 at, eng::GameObject* parent = nullptr,
                            const std::string& name = "obstacle") {
    eng::GameObject* o = w.createObject(name, parent);
    o->setLocalPosition(at);
    return o->addComponent<T>();
}

} // namespace turning
