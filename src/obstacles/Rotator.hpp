#pragma once
// Spins its object about the view axis at a constant speed.

#include "engine/object.hpp"

namespace zentrik {

class Rotator : public eng::Behaviour {
public:
    float Speed = 100; // degrees per second, counter-clockwise when positive

protected:
    void onUpdate() override;
};

} // namespace zentrik
