#include "obstacles/Shuttle.hpp"

#include "engine/engine.hpp"

namespace zentrik {

void Shuttle::Moveable() { startSequence(MoveState()); }

bool Shuttle::legStep(Axis axis, Toward toward, float bound, float speed, float driftY) {
    eng::Vec3 p = place();
    float& coord = axis == Axis::X ? p.x : p.y;
    const bool going = toward == Toward::Lower ? coord > bound : coord < bound;
    if (!going) return false;

    // Inside a sequence resumed at the end of the frame this is still that frame's duration.
    const float dt = eng::time().frameDelta;
    coord += (toward == Toward::Lower ? -speed : speed) * dt;
    p.y += driftY * dt;
    setPlace(p);
    return true;
}

void Shuttle::spin(float degreesPerSecond) {
    // Turning the local angle turns the world angle by the same amount (rotation about the view
    // axis composes by addition), without the engine's wrapping of world angles creeping in.
    eng::GameObject& o = gameObject();
    eng::Vec3 e = o.localEuler();
    e.z += degreesPerSecond * eng::time().frameDelta;
    o.setLocalEuler(e);
}

eng::Vec3 Shuttle::place() const {
    return space_ == Space::Local ? gameObject().localPosition() : gameObject().position();
}

void Shuttle::setPlace(eng::Vec3 p) {
    if (space_ == Space::Local)
        gameObject().setLocalPosition(p);
    else
        gameObject().setPosition(p);
}

} // namespace zentrik
