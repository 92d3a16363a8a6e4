#pragma once
// A saw blade that spins and, when it moves, shuttles end to end along x or y through where
// it was placed, pausing at each end. Its first run goes half the way, to one end.

#include "obstacles/Shuttle.hpp"

namespace zentrik {

class Saw : public Shuttle {
public:
    bool Move = false;        // whether the blade travels at all
    bool Horizontal = false;  // true: travel along x, false: along y
    bool Rotate = true;       // spin at 400 degrees per second
    bool Invers = false;      // true: the first run goes towards PosB
    eng::Vec2 ChangePos{0, 0}; // half the horizontal (x) and vertical (y) travel
    float speed = 0.1f;
    float Wait = 0.5f;        // pause at each end
    float FirstWait = 0;      // delay before the first run

    eng::Vec3 PosA{};         // left end or upper end (world)
    eng::Vec3 PosB{};         // right end or lower end (world)
    int Direction = -1;       // -1: the next run goes towards PosA, +1: towards PosB

    eng::Sequence MoveState() override;

protected:
    void onStart() override;
    void onUpdate() override;
};

} // namespace zentrik
