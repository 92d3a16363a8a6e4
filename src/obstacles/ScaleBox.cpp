#include "obstacles/ScaleBox.hpp"

#include <cmath>

#include "engine/engine.hpp"

namespace zentrik {

ENG_CLASS(ScaleBox) {
    c.field("ScaleRate", &ScaleBox::ScaleRate);
    c.field("ScaleSpeed", &ScaleBox::ScaleSpeed);
    c.field("canRotate", &ScaleBox::canRotate);
    c.field("RotateSpeed", &ScaleBox::RotateSpeed);
}

float pingPong(float u, float length) {
    const float span = 2 * length;
    float r = u - std::floor(u / span) * span;
    // Into 0..span; written so that a span of 0 (where r is not a number) gives 0.
    if (!(r >= 0)) r = 0;
    if (r > span) r = span;
    return length - std::fabs(r - length);
}

void spinAboutViewAxis(eng::GameObject& o, float degreesPerSecond) {
    eng::Vec3 e = o.localEuler();
    e.z += degreesPerSecond * eng::time().frameDelta;
    o.setLocalEuler(e);
}

void ScaleBox::onStart() { FirstScale = gameObject().localScale(); }

void ScaleBox::onUpdate() {
    // The phase is the game clock's, so equal boxes pulse in step wherever they appeared.
    const float u = static_cast<float>(eng::time().clock) * ScaleSpeed;
    scale = FirstScale.x + pingPong(u, ScaleRate);
    gameObject().setLocalScale({scale, scale, 1});
    if (canRotate) spinAboutViewAxis(gameObject(), RotateSpeed);
}

} // namespace zentrik
