#pragma once
// Lets an object wander inside a rectangle (relative to its parent) in random directions that
// change every second or so, bouncing off the rectangle's edges.

#include "engine/object.hpp"

namespace zentrik {

class RandomMovement : public eng::Behaviour {
public:
    float moveSpeed = 0;  // speed factor: up to 2 x moveSpeed per axis
    float maxX = 6.1f;    // the rectangle, in local position
    float minX = -6.1f;
    float maxY = 4.2f;
    float minY = -4.2f;

    float tChange = 0;    // game clock time of the next change of direction
    float randomX = 0;    // current velocity factors along the object's own axes
    float randomY = 0;

protected:
    void onUpdate() override;
};

} // namespace zentrik
