#pragma once
// The physics world as the frame loop sees it: one fixed step, then the events recorded during
// it, dispatched to behaviours after the step (never inside the physics engine's callbacks).

namespace eng {

class Collider;
class GameObject;

struct Contact {
    Collider* other = nullptr;       // the other body's collider
    GameObject* otherObject = nullptr;
};

class Physics {
public:
    virtual ~Physics() = default;
    virtual void step(float dt) = 0;
    virtual void dispatchEvents() = 0;
};

} // namespace eng
