#include "obstacles/ScaleSideBox.hpp"

#include "engine/engine.hpp"
#include "obstacles/ScaleBox.hpp"

namespace zentrik {

ENG_CLASS(ScaleSideBox) {
    c.field("ScaleRate_X", &ScaleSideBox::ScaleRate_X);
    c.field("ScaleRate_Y", &ScaleSideBox::ScaleRate_Y);
    c.field("ScaleSpeed_X", &ScaleSideBox::ScaleSpeed_X);
    c.field("ScaleSpeed_Y", &ScaleSideBox::ScaleSpeed_Y);
    c.field("canRotate", &ScaleSideBox::canRotate);
    c.field("RotateSpeed", &ScaleSideBox::RotateSpeed);
    c.field("firstWait", &ScaleSideBox::firstWait);
    c.op("ActiveMovement", &ScaleSideBox::ActiveMovement);
}

void ScaleSideBox::ActiveMovement() { scaleActive = true; }

void ScaleSideBox::onStart() {
    FirstScale = gameObject().localScale();
    invoke("ActiveMovement", firstWait);
}

void ScaleSideBox::onUpdate() {
    if (!scaleActive) return;
    // Taken up at the clock's phase (less the first wait), not from the authored size.
    const float u = static_cast<float>(eng::time().clock) - firstWait;
    scale.x = FirstScale.x + pingPong(u * ScaleSpeed_X, ScaleRate_X);
    scale.y = FirstScale.y + pingPong(u * ScaleSpeed_Y, ScaleRate_Y);
    gameObject().setLocalScale({scale.x, scale.y, 1});
    if (canRotate) spinAboutViewAxis(gameObject(), RotateSpeed);
}

} // namespace zentrik
