#include "obstacles/ShakeBox.hpp"

namespace zentrik {

ENG_CLASS(ShakeBox) {
    c.field("ChangePos", &ShakeBox::ChangePos);
    c.field("speed", &ShakeBox::speed);
    c.field("Wait", &ShakeBox::Wait);
    c.field("Invers", &ShakeBox::Invers);
    c.field("Rotate", &ShakeBox::Rotate);
    c.field("RotateSpeed", &ShakeBox::RotateSpeed);
    c.op("Moveable", &ShakeBox::Moveable);
}

void ShakeBox::onStart() {
    FirstPos = gameObject().localPosition().x;
    PosA = FirstPos - ChangePos;
    PosB = FirstPos + ChangePos;
    Moveable();
}

void ShakeBox::onUpdate() {
    if (Rotate) spin(RotateSpeed);
}

eng::Sequence ShakeBox::MoveState() {
    if (!Invers) {
        while (legStep(Axis::X, Toward::Lower, PosA, speed)) co_await eng::endOfFrame();
        while (legStep(Axis::X, Toward::Higher, FirstPos, speed)) co_await eng::endOfFrame();
        while (legStep(Axis::X, Toward::Higher, PosB, speed)) co_await eng::endOfFrame();
        while (legStep(Axis::X, Toward::Lower, FirstPos, speed)) co_await eng::endOfFrame();
    } else {
        while (legStep(Axis::X, Toward::Higher, PosB, speed)) co_await eng::endOfFrame();
        while (legStep(Axis::X, Toward::Lower, FirstPos, speed)) co_await eng::endOfFrame();
        while (legStep(Axis::X, Toward::Lower, PosA, speed)) co_await eng::endOfFrame();
        while (legStep(Axis::X, Toward::Higher, FirstPos, speed)) co_await eng::endOfFrame();
    }

    // Snaps to local x 0, not to the first position; the turning points stay as they were.
    eng::Vec3 p = gameObject().localPosition();
    p.x = 0;
    gameObject().setLocalPosition(p);
    co_await eng::seconds(Wait);
    Moveable();
}

} // namespace zentrik
