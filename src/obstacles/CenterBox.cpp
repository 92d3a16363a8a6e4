#include "obstacles/CenterBox.hpp"

namespace zentrik {

ENG_CLASS(CenterBox) {
    c.field("ChangePos", &CenterBox::ChangePos);
    c.field("speed", &CenterBox::speed);
    c.field("Wait", &CenterBox::Wait);
    c.op("Moveable", &CenterBox::Moveable);
}

void CenterBox::onStart() {
    FirstPos = gameObject().position().x;
    PosA = FirstPos - ChangePos;
    PosB = FirstPos + ChangePos;
    Moveable();
}

eng::Sequence CenterBox::MoveState() {
    if (Direction == -1) {
        while (legStep(Axis::X, Toward::Lower, PosA, speed)) co_await eng::endOfFrame();
        while (legStep(Axis::X, Toward::Higher, FirstPos, speed)) co_await eng::endOfFrame();
    } else {
        while (legStep(Axis::X, Toward::Higher, PosB, speed)) co_await eng::endOfFrame();
        while (legStep(Axis::X, Toward::Lower, FirstPos, speed)) co_await eng::endOfFrame();
    }
    Direction = Direction == -1 ? 1 : -1;
    co_await eng::seconds(Wait);
    Moveable();
}

} // namespace zentrik
