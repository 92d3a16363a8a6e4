#include "obstacles/RotateBox.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"

namespace zentrik {

ENG_CLASS(RotateBox) {
    c.field("Speed", &RotateBox::Speed);
    c.field("Wait", &RotateBox::Wait);
    c.op("ChangeRot", &RotateBox::ChangeRot);
}

void easeRotation(eng::GameObject& o, float target, float speed) {
    const float a = o.eulerAngles().z; // as the engine reports it, 0 up to 360
    const float diff = target - a;
    float d = std::clamp(diff - std::floor(diff / 360.0f) * 360.0f, 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    const float t = std::clamp(speed * eng::time().frameDelta, 0.0f, 1.0f);
    o.setEulerAngles({0, 0, a + d * t});
}

void RotateBox::onStart() { startSequence(AddRotation()); }

void RotateBox::onUpdate() { easeRotation(gameObject(), Rot, Speed); }

eng::Sequence RotateBox::AddRotation() {
    co_await eng::seconds(Wait);
    Rot += 90;
    startSequence(AddRotation());
}

void RotateBox::ChangeRot() {
    Rot += 90;
    startSequence(AddRotation());
}

} // namespace zentrik
