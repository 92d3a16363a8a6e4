#pragma once
// Helpers for the shuttling obstacle tests: obstacles made in code on a fresh engine, and a
// probe that notes where each obstacle is drawn every frame.

#include <functional>
#include <string>
#include <vector>

#include "engine/object.hpp"
#include "engine/world.hpp"

namespace shuttling {

// Frames of a quarter second keep every step (speed 1 x 0.25) and every pause exact in floats.
inline constexpr float kDt = 0.25f;

// Notes its object's position and angles every frame after delayed calls and sequences have
// run and before the frame ends, i.e. what the frame shows.
class ShuttleProbe : public eng::Behaviour {
public:
    struct Seen {
        eng::Vec3 world;
        eng::Vec3 local;
        eng::Vec3 euler; // local angles
    };
    std::vector<Seen> seen;

protected:
    void onLateUpdate() override;
};

// A new object (under `parent` when given) at local position `at`, with a probe and then the
// obstacle T, whose fields the caller sets before the first frame.
template <class T> T* place(eng::World& w, eng::Vec3 at, eng::GameObject* parent = nullptr,
                            const std::string& name = "obstacle") {
    eng::GameObject* o = w.createObject(name, parent);
    o->setLocalPosition(at);
    o->addComponent<ShuttleProbe>();
    return o->addComponent<T>();
}

inline const ShuttleProbe& probeOf(const eng::Component& c) {
    return *c.gameObject().getComponent<ShuttleProbe>();
}

// One value per frame noted by the probe.
inline std::vector<float> column(const eng::Component& c, const std::function<float(const ShuttleProbe::Seen&)>& pick) {
    std::vector<float> out;
    for (const auto& s : probeOf(c).seen) out.push_back(pick(s));
    return out;
}
inline std::vector<float> xs(const eng::Component& c) {
    return column(c, [](const ShuttleProbe::Seen& s) { return s.world.x; });
}
inline std::vector<float> ys(const eng::Component& c) {
    return column(c, [](const ShuttleProbe::Seen& s) { return s.world.y; });
}
inline std::vector<float> zs(const eng::Component& c) {
    return column(c, [](const ShuttleProbe::Seen& s) { return s.world.z; });
}
inline std::vector<float> localXs(const eng::Component& c) {
    return column(c, [](const ShuttleProbe::Seen& s) { return s.local.x; });
}
inline std::vector<float> angles(const eng::Component& c) {
    return column(c, [](const ShuttleProbe::Seen& s) { return s.euler.z; });
}

// `base` + `sign` x each offset.
inline std::vector<float> offsets(float base, float sign, const std::vector<float>& d) {
    std::vector<float> out;
    for (float v : d) out.push_back(base + sign * v);
    return out;
}
inline std::vector<float> repeated(float v, std::size_t n) { return std::vector<float>(n, v); }

} // namespace shuttling
