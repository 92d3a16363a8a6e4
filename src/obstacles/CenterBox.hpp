#pragma once
// A box that swings out to one side of where it was placed and back to the centre, pauses
// there, then swings out to the other side and back, and so on.

#include "obstacles/Shuttle.hpp"

namespace zentrik {

class CenterBox : public Shuttle {
public:
    float ChangePos = 0;   // half the travel: the turning points lie this far either side
    float speed = 0.1f;
    float Wait = 0.5f;     // pause at the centre between half-cycles

    float FirstPos = 0;    // world x at the first frame
    float PosA = 0;        // left turning point
    float PosB = 0;        // right turning point
    int Direction = -1;    // -1: the next half-cycle goes left, +1: right

    eng::Sequence MoveState() override;

protected:
    void onStart() override;
};

} // namespace zentrik
