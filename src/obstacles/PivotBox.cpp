#include "obstacles/PivotBox.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "obstacles/RotateBox.hpp"

namespace zentrik {

ENG_CLASS(PivotBox) {
    c.field("Box", &PivotBox::Box);
    c.field("Speed", &PivotBox::Speed);
    c.field("Wait", &PivotBox::Wait);
    c.field("CHangePos", &PivotBox::CHangePos);
    c.field("LoopNumber", &PivotBox::LoopNumber);
    c.field("Down", &PivotBox::Down);
    c.field("Right", &PivotBox::Right);
    c.op("ChangeRot", &PivotBox::ChangeRot);
    c.op("ChangeRot2", &PivotBox::ChangeRot2);
    c.op("Reload", &PivotBox::Reload);
}

void PivotBox::onStart() {
    LevelRoot = gameObject().parent();
    boxPresent(); // notes what the box is made of while it is surely alive
    Rot += Down ? -90.0f : 90.0f;
    startSequence(AddRotation());
}

void PivotBox::onUpdate() { easeRotation(gameObject(), Rot, Speed); }

eng::Sequence PivotBox::AddRotation() {
    if (!boxPresent()) co_return;
    if (GetReload)
        GetReload = false;
    else
        co_await eng::seconds(Wait);

    // Drop what the easing has left over.
    gameObject().setEulerAngles({0, 0, Rot});
    const float s = Right ? -CHangePos : CHangePos;

    if (!Down) {
        if (Loop < LoopNumber) {
            Loop += 1;
            if (!boxPresent()) co_return;
            detach();
            co_await eng::endOfFrame();
            movePivot(s);
            co_await eng::endOfFrame();
            if (!boxPresent()) co_return;
            attach();
            co_await eng::endOfFrame();
            Rot += 90;
            startSequence(AddRotation());
            co_return;
        }
        // Far end: out and straight back, then the other way round within this step.
        Loop = 0;
        Down = true;
        if (!boxPresent()) co_return;
        detach();
        co_await eng::endOfFrame();
        movePivot(s);
        co_await eng::endOfFrame();
        if (!boxPresent()) co_return;
        attach();
    }

    if (Loop < LoopNumber) {
        Loop += 1;
        if (!boxPresent()) co_return;
        detach();
        co_await eng::endOfFrame();
        movePivot(-s);
        co_await eng::endOfFrame();
        if (!boxPresent()) co_return;
        attach();
        co_await eng::endOfFrame();
        Rot -= 90;
        startSequence(AddRotation());
        co_return;
    }
    // Near end: back without a turn; the next step begins at once and turns the first way.
    Loop = 0;
    Down = false;
    if (!boxPresent()) co_return;
    detach();
    co_await eng::endOfFrame();
    movePivot(-s);
    co_await eng::endOfFrame();
    if (!boxPresent()) co_return;
    attach();
    GetReload = true;
    startSequence(AddRotation());
}

void PivotBox::ChangeRot() {
    Rot += 90;
    startSequence(AddRotation());
}

void PivotBox::ChangeRot2() {
    Rot -= 90;
    startSequence(AddRotation());
}

void PivotBox::Reload() {
    GetReload = true;
    startSequence(AddRotation());
}

bool PivotBox::boxPresent() {
    if (!Box) return false;
    // Compare addresses only: `Box` may name an object that is gone.
    const std::vector<eng::GameObject*> all = world().allObjects();
    if (std::find(all.begin(), all.end(), Box) == all.end()) return false;
    if (Box != seenBox_) {
        seenBox_ = Box;
        boxLife_.clear();
        for (const auto& c : Box->components()) boxLife_.push_back(c->lifeToken());
    }
    if (!boxLife_.empty() &&
        std::all_of(boxLife_.begin(), boxLife_.end(), [](const std::weak_ptr<void>& w) { return w.expired(); }))
        return false; // a newer object in the place of the one that went
    return !Box->isRemoved();
}

void PivotBox::detach() { Box->setParent(LevelRoot, true); }

void PivotBox::attach() { Box->setParent(&gameObject(), true); }

void PivotBox::movePivot(float dy) {
    eng::Vec3 p = gameObject().position();
    p.y += dy;
    gameObject().setPosition(p);
}

} // namespace zentrik
