/*
 * Records what each frame shows by appending its object's positions and local angles.
 */
#include "obstacles/shuttling_support.hpp"

namespace shuttling {

ENG_CLASS(ShuttleProbe) {}

void ShuttleProbe::onLateUpdate() {
    const eng::GameObject& o = gameObject();
    seen.push_back({o.position(), o.localPosition(), o.localEuler()});
}

} // namespace shuttling
