#include "presentation/CameraFollow.hpp"

#include <limits>

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/random.hpp"
#include "game/GameManager.hpp"

namespace zentrik {

ENG_CLASS(CameraFollow) {
    // Its first frame finds the camera whose background the level loader's theme sets in its
    // own first frame, so it comes before the level loader.
    c.order(-300);
    c.field("target1", &CameraFollow::target1);
    c.field("target2", &CameraFollow::target2);
    c.field("smoothDampTime", &CameraFollow::smoothDampTime);
    c.field("cameraOffset", &CameraFollow::cameraOffset);
    c.field("Colors", &CameraFollow::Colors);
    c.op("SetColor", &CameraFollow::SetColor);
    c.op("ColorChange", &CameraFollow::ColorChange);
    c.op("Shake", &CameraFollow::Shake);
    c.op("Win", &CameraFollow::Win);
    c.op("Restart", &CameraFollow::Restart);
    c.op("RandomColor", &CameraFollow::RandomColor);
}

void CameraFollow::onStart() {
    const eng::Vec3 p = gameObject().position();
    Zpos = p.z;
    MinY = p.y;
    Cam = eng::Camera::main(world());
    cameraOffset.y += 1.4f;
    FirstPos = p.y;
    animator = gameObject().getComponent<eng::Animator>();
}

void CameraFollow::onFixedUpdate() {
    if (!GameManager::Enable || !target1 || !target2) return;
    // Equal heights follow the second target.
    const eng::GameObject* followed = target1->position().y > target2->position().y ? target1 : target2;
    TargeY = followed->position().y;
    const eng::Vec3 target{0 - cameraOffset.x, TargeY - cameraOffset.y, Zpos - cameraOffset.z};
    const float step = eng::time().fixedDeltaTime;
    eng::Vec3 p = eng::smoothDamp(gameObject().position(), target, _smoothDampVelocity, smoothDampTime * step, -1, step);
    gameObject().setPosition(p);
    if (p.y - 5 > MinY) MinY = p.y - 5;
    if (p.y < MinY) {
        p.y = MinY;
        gameObject().setPosition(p);
    }
}

void CameraFollow::SetColor(int index) {
    if (index < 0 || index >= static_cast<int>(Colors.size())) {
        eng::log::error("CameraFollow: no background colour " + std::to_string(index) + " (there are " +
                        std::to_string(Colors.size()) + ")");
        return;
    }
    if (Cam) Cam->backgroundColor = Colors[static_cast<std::size_t>(index)];
}

void CameraFollow::ColorChange(eng::Color colour) {
    if (Cam) Cam->backgroundColor = colour;
}

void CameraFollow::Shake() {
    if (animator) animator->play("Shake");
}

void CameraFollow::Win() { startSequence(WinCam()); }

eng::Sequence CameraFollow::WinCam() {
    const float target = GameManager::EndPos - 0.2f;
    for (;;) {
        eng::Vec3 p = gameObject().position();
        if (!(p.y > target + 0.02f || p.y < target - 0.02f)) break;
        p.y = p.y + (target - p.y) * eng::clamp01(4 * eng::time().frameDelta);
        gameObject().setPosition(p);
        co_await eng::endOfFrame();
    }
}

void CameraFollow::Restart() {
    eng::Vec3 p = gameObject().position();
    p.y = FirstPos;
    gameObject().setPosition(p);
    MinY = p.y;
}

void CameraFollow::RandomColor() {
    if (Colors.empty()) return;
    int r = eng::random::range(0, static_cast<int>(Colors.size()));
    if (r == static_cast<int>(LastColor)) r = r + 1 < static_cast<int>(Colors.size()) ? r + 1 : 0;
    if (Cam) Cam->backgroundColor = Colors[static_cast<std::size_t>(r)];
    LastColor = static_cast<float>(r);
}

} // namespace zentrik
