#pragma once
// Sits on a pivot object and rolls a box about it: the box is turned a quarter turn at a time
// with the pivot, and between turns the box is let go while the pivot moves up or down, so that
// the box tumbles along a line and, after `LoopNumber` turns, back the other way.

#include <memory>
#include <vector>

#include "engine/object.hpp"

namespace zentrik {

class PivotBox : public eng::Behaviour {
public:
    eng::GameObject* Box = nullptr; // the rolling box; a child of the pivot between steps
    float Speed = 2;                // easing rate, as for RotateBox
    float Wait = 2;                 // seconds between quarter turns
    float CHangePos = 0.6f;         // how far the pivot moves (world y) before each turn
    int LoopNumber = 4;             // quarter turns per direction
    bool Down = false;              // false: turning counter-clockwise, true: clockwise
    bool Right = false;             // counter-clockwise phase moves the pivot down when true, up when false

    float Rot = 0;                  // target angle of the pivot
    float Loop = 0;                 // quarter turns made in the current direction
    bool GetReload = false;         // the next step starts without the wait
    eng::GameObject* LevelRoot = nullptr; // the pivot's parent on the first frame

    // One rolling step, ending by starting the next one (unless the box has gone).
    eng::Sequence AddRotation();
    void ChangeRot();  // a quarter turn counter-clockwise, then a step
    void ChangeRot2(); // a quarter turn clockwise, then a step
    void Reload();     // a step without the wait

protected:
    void onStart() override;
    void onUpdate() override;

private:
    // Whether `Box` still names a live object that has not been removed.
    bool boxPresent();
    void detach();
    void attach();
    void movePivot(float dy);

    // Life tokens of the components the box had when it was first seen, so that an object made
    // later at the same address is not taken for it (a box without components of its own is
    // known by its address alone).
    eng::GameObject* seenBox_ = nullptr;
    std::vector<std::weak_ptr<void>> boxLife_;
};

} // namespace zentrik
