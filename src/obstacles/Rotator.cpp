#include "obstacles/Rotator.hpp"

#include "engine/engine.hpp"

namespace zentrik {

ENG_CLASS(Rotator) { c.field("Speed", &Rotator::Speed); }

void Rotator::onUpdate() {
    // Turning the local angle turns the world angle by the same amount; the other two angles
    // stay as they are.
    eng::GameObject& o = gameObject();
    eng::Vec3 e = o.localEuler();
    e.z += Speed * eng::time().frameDelta;
    o.setLocalEuler(e);
}

} // namespace zentrik
