#include "obstacles/Saw.hpp"

namespace zentrik {

ENG_CLASS(Saw) {
    c.field("Move", &Saw::Move);
    c.field("Horizontal", &Saw::Horizontal);
    c.field("Rotate", &Saw::Rotate);
    c.field("Invers", &Saw::Invers);
    c.field("ChangePos", &Saw::ChangePos);
    c.field("speed", &Saw::speed);
    c.field("Wait", &Saw::Wait);
    c.field("FirstWait", &Saw::FirstWait);
    c.op("Moveable", &Saw::Moveable);
}

void Saw::onStart() {
    const eng::Vec3 p = gameObject().position();
    PosA = {p.x - ChangePos.x, p.y + ChangePos.y, p.z};
    PosB = {p.x + ChangePos.x, p.y - ChangePos.y, p.z};
    if (Invers) Direction = 1;
    // A blade that does not move still spins.
    if (Move) invoke("Moveable", FirstWait);
}

void Saw::onUpdate() {
    if (Rotate) spin(400);
}

eng::Sequence Saw::MoveState() {
    // Only the travel axis is compared; the other coordinate is left alone.
    if (Direction == -1) {
        if (Horizontal)
            while (legStep(Axis::X, Toward::Lower, PosA.x, speed)) co_await eng::endOfFrame();
        else
            while (legStep(Axis::Y, Toward::Higher, PosA.y, speed)) co_await eng::endOfFrame();
    } else {
        if (Horizontal)
            while (legStep(Axis::X, Toward::Higher, PosB.x, speed)) co_await eng::endOfFrame();
        else
            while (legStep(Axis::Y, Toward::Lower, PosB.y, speed)) co_await eng::endOfFrame();
    }
    Direction = Direction == -1 ? 1 : -1;
    co_await eng::seconds(Wait);
    Moveable();
}

} // namespace zentrik
