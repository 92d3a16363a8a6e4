#include "obstacles/RandomMovement.hpp"

#include "engine/engine.hpp"
#include "engine/random.hpp"

namespace zentrik {

namespace {
// Into lo..hi, without assuming lo <= hi of authored bounds.
float between(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace

ENG_CLASS(RandomMovement) {
    c.field("moveSpeed", &RandomMovement::moveSpeed);
    c.field("maxX", &RandomMovement::maxX);
    c.field("minX", &RandomMovement::minX);
    c.field("maxY", &RandomMovement::maxY);
    c.field("minY", &RandomMovement::minY);
}

void RandomMovement::onUpdate() {
    const double clock = eng::time().clock;
    if (clock >= tChange) {
        randomX = eng::random::range(-2.0f, 2.0f);
        randomY = eng::random::range(-2.0f, 2.0f);
        tChange = static_cast<float>(clock + eng::random::range(0.5f, 1.5f));
    }

    eng::GameObject& o = gameObject();
    const float dt = eng::time().frameDelta;
    o.translateLocalAxes({randomX * moveSpeed * dt, randomY * moveSpeed * dt, 0});

    // Bounce off an edge reached or crossed, and stand on it.
    const eng::Vec3 p = o.localPosition();
    if (p.x >= maxX || p.x <= minX) randomX = -randomX;
    if (p.y >= maxY || p.y <= minY) randomY = -randomY;
    o.setLocalPosition({between(p.x, minX, maxX), between(p.y, minY, maxY), p.z});
}

} // namespace zentrik
