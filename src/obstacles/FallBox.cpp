#include "obstacles/FallBox.hpp"

namespace zentrik {

ENG_CLASS(FallBox) {
    c.field("ChangePos", &FallBox::ChangePos);
    c.field("speed", &FallBox::speed);
    c.field("Wait", &FallBox::Wait);
    c.field("Invers", &FallBox::Invers);
    c.field("Rotate", &FallBox::Rotate);
    c.field("FirstWait", &FallBox::FirstWait);
    c.op("Moveable", &FallBox::Moveable);
}

void FallBox::onStart() {
    PosA = gameObject().position().y;
    PosB = Invers ? PosA + ChangePos : PosA - ChangePos;
    invoke("Moveable", FirstWait);
}

void FallBox::onUpdate() {
    if (Rotate) spin(500);
}

eng::Sequence FallBox::MoveState() {
    if (!Invers)
        while (legStep(Axis::Y, Toward::Lower, PosB, speed)) co_await eng::endOfFrame();
    else
        while (legStep(Axis::Y, Toward::Higher, PosB, speed)) co_await eng::endOfFrame();

    co_await eng::seconds(Wait);
    eng::Vec3 p = gameObject().position();
    p.y = PosA;
    gameObject().setPosition(p);
    Moveable();
}

} // namespace zentrik
