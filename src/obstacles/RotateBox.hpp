#pragma once
// A box that turns a quarter turn counter-clockwise every `Wait` seconds, easing into each new
// angle.

#include "engine/object.hpp"

namespace zentrik {

// One frame of easing the object's view-axis angle towards `target` (degrees, any size): the
// frame covers `speed` x frame time of what is left, the shorter way round (exactly half a turn
// goes counter-clockwise). The other two angles are set to 0.
void easeRotation(eng::GameObject& o, float target, float speed);

class RotateBox : public eng::Behaviour {
public:
    float Speed = 2;   // easing rate: each frame covers Speed x frame time of what is left
    float Wait = 2;    // seconds between quarter turns

    float Rot = 0;     // target angle; grows by 90 with every quarter turn, never wrapped

    // Waits `Wait` seconds, sets the next quarter turn and starts the next one of itself.
    eng::Sequence AddRotation();
    // A quarter turn at once, then the usual chain.
    void ChangeRot();

protected:
    void onStart() override;
    void onUpdate() override;
};

} // namespace zentrik
