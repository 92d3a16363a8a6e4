#pragma once
// A box whose width and height pulse separately, in step with the game clock, once a first
// wait is over; it may spin from then on too.

#include "engine/math.hpp"
#include "engine/object.hpp"

namespace zentrik {

class ScaleSideBox : public eng::Behaviour {
public:
    float ScaleRate_X = 1;   // added to the width at the peak of its pulse
    float ScaleRate_Y = 1;   // added to the height at the peak of its pulse
    float ScaleSpeed_X = 1;  // pulse rate of the width
    float ScaleSpeed_Y = 1;  // pulse rate of the height
    bool canRotate = false;
    float RotateSpeed = 0;   // degrees per second, when canRotate
    float firstWait = 0;     // seconds before the pulse starts

    eng::Vec3 FirstScale{1, 1, 1}; // local scale on the first frame
    eng::Vec2 scale{1, 1};         // current width and height
    bool scaleActive = false;      // whether the pulse has started

    // Starts the pulse (the delayed call "ActiveMovement", `firstWait` after the first frame).
    void ActiveMovement();

protected:
    void onStart() override;
    void onUpdate() override;
};

} // namespace zentrik
