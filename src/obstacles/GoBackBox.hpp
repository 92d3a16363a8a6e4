#pragma once
// A box that travels sideways from where it was placed (optionally drifting up or down as it
// goes), pauses at the far end, jumps back to where it was placed and sets off again at once.

#include "obstacles/Shuttle.hpp"

namespace zentrik {

class GoBackBox : public Shuttle {
public:
    float ChangePos = 0;      // travel distance
    float speed = 0.1f;
    float Wait = 0.5f;        // pause at the far end
    bool Invers = false;      // false: travel left, true: travel right
    bool Rotate = false;      // spin at 500 degrees per second
    bool Angle = false;       // also drift vertically while travelling
    float AngleSpeed = 0.1f;  // vertical drift speed
    bool AngleInvers = false; // reverses the sense of the drift

    float PosA = 0;           // world x at the first frame
    float PosB = 0;           // world x of the far end
    float YPos = 0;           // world y at the first frame

    eng::Sequence MoveState() override;

protected:
    void onStart() override;
    void onUpdate() override;

private:
    // Vertical drift in units per second, signed.
    float drift() const;
};

} // namespace zentrik
