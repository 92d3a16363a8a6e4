#pragma once
// A box that travels down (or up) from where it was placed, pauses at the far end, jumps back
// to its start height and sets off again at once.

#include "obstacles/Shuttle.hpp"

namespace zentrik {

class FallBox : public Shuttle {
public:
    float ChangePos = 0;   // travel distance
    float speed = 0.1f;
    float Wait = 0.5f;     // pause at the far end
    bool Invers = false;   // false: travel down, true: travel up
    bool Rotate = false;   // spin at 500 degrees per second
    float FirstWait = 0;   // delay before the first run

    float PosA = 0;        // world y at the first frame
    float PosB = 0;        // world y of the far end

    eng::Sequence MoveState() override;

protected:
    void onStart() override;
    void onUpdate() override;
};

} // namespace zentrik
