#include "obstacles/GoBackBox.hpp"

namespace zentrik {

ENG_CLASS(GoBackBox) {
    c.field("ChangePos", &GoBackBox::ChangePos);
    c.field("speed", &GoBackBox::speed);
    c.field("Wait", &GoBackBox::Wait);
    c.field("Invers", &GoBackBox::Invers);
    c.field("Rotate", &GoBackBox::Rotate);
    c.field("Angle", &GoBackBox::Angle);
    c.field("AngleSpeed", &GoBackBox::AngleSpeed);
    c.field("AngleInvers", &GoBackBox::AngleInvers);
    c.op("Moveable", &GoBackBox::Moveable);
}

void GoBackBox::onStart() {
    const eng::Vec3 p = gameObject().position();
    YPos = p.y;
    PosA = p.x;
    PosB = Invers ? PosA + ChangePos : PosA - ChangePos;
    Moveable();
}

void GoBackBox::onUpdate() {
    if (Rotate) spin(500);
}

float GoBackBox::drift() const {
    // Travelling left drifts down and travelling right drifts up, unless AngleInvers.
    if (!Angle) return 0;
    return Invers != AngleInvers ? AngleSpeed : -AngleSpeed;
}

eng::Sequence GoBackBox::MoveState() {
    if (!Invers)
        while (legStep(Axis::X, Toward::Lower, PosB, speed, drift())) co_await eng::endOfFrame();
    else
        while (legStep(Axis::X, Toward::Higher, PosB, speed, drift())) co_await eng::endOfFrame();

    co_await eng::seconds(Wait);
    // The drift has no bound of its own; the jump back undoes it.
    gameObject().setPosition({PosA, YPos, gameObject().position().z});
    Moveable();
}

} // namespace zentrik
