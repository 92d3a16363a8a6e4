#pragma once
// A box that makes full swings relative to its parent: out to one side, through the centre to
// the other side and back to the centre; then it snaps to local x 0 and pauses.

#include "obstacles/Shuttle.hpp"

namespace zentrik {

class ShakeBox : public Shuttle {
public:
    float ChangePos = 0;    // half the travel
    float speed = 0.1f;
    float Wait = 0.5f;      // pause after each full swing
    bool Invers = false;    // start the swing to the right instead of the left
    bool Rotate = false;    // spin at RotateSpeed
    float RotateSpeed = 0;  // degrees per second

    float FirstPos = 0;     // local x at the first frame
    float PosA = 0;         // left turning point (local)
    float PosB = 0;         // right turning point (local)

    ShakeBox() : Shuttle(Space::Local) {}

    eng::Sequence MoveState() override;

protected:
    void onStart() override;
    void onUpdate() override;
};

} // namespace zentrik
