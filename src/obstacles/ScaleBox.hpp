#pragma once
// A box whose size pulses evenly, in step with the game clock, and that may spin.

#include "engine/math.hpp"
#include "engine/object.hpp"

namespace zentrik {

// Goes from 0 up to `length` as `u` goes from 0 to `length`, back down to 0 at twice `length`,
// and so on (negative `u` continues the pattern backwards). 0 when `length` is 0.
float pingPong(float u, float length);

// Turns the object about the view axis by `degreesPerSecond` x frame time, keeping its other
// two angles.
void spinAboutViewAxis(eng::GameObject& o, float degreesPerSecond);

class ScaleBox : public eng::Behaviour {
public:
    float ScaleRate = 1;     // added to the size at the peak of a pulse
    float ScaleSpeed = 1;    // one rise takes ScaleRate / ScaleSpeed seconds
    bool canRotate = false;
    float RotateSpeed = 0;   // degrees per second, when canRotate

    eng::Vec3 FirstScale{1, 1, 1}; // local scale on the first frame
    float scale = 1;               // current size (both width and height)

protected:
    void onStart() override;
    void onUpdate() override;
};

} // namespace zentrik
