#pragma once
// What the shuttling obstacles (CenterBox, FallBox, GoBackBox, ShakeBox, Saw) share.
//
// A run of `MoveState` is a few legs. A leg moves one coordinate a step of speed x frame time
// per frame, for as long as the coordinate has not yet passed the leg's turning point; it is
// never clamped, so it ends at most one step beyond it. After the last leg the run pauses and
// starts a fresh run of itself, so exactly one run is active at a time.

#include "engine/math.hpp"
#include "engine/object.hpp"

namespace zentrik {

class Shuttle : public eng::Behaviour {
public:
    // Starts a new run of the motion (also the target of the delayed call "Moveable").
    void Moveable();
    // One run of the motion, ending by starting the next one.
    virtual eng::Sequence MoveState() = 0;

protected:
    enum class Axis { X, Y };
    // Lower: decreasing coordinate (left, down); Higher: increasing (right, up).
    enum class Toward { Lower, Higher };
    // Which position the obstacle moves: its world position or the one relative to its parent.
    enum class Space { World, Local };

    explicit Shuttle(Space space = Space::World) : space_(space) {}

    // One pass of a leg. While the coordinate has not passed `bound` (strictly above it when
    // heading lower, strictly below it when heading higher) it moves one step and the answer is
    // true: the caller waits for the end of the frame and asks again, so the bound, the speed
    // and the position are read afresh every frame. False ends the leg without moving.
    // `driftY` (units per second) moves y in the same step; it has no bound of its own.
    bool legStep(Axis axis, Toward toward, float bound, float speed, float driftY = 0);

    // Turns the obstacle about the view axis, keeping its other two angles.
    void spin(float degreesPerSecond);

    eng::Vec3 place() const;
    void setPlace(eng::Vec3 p);

private:
    Space space_;
};

} // namespace zentrik
