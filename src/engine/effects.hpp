#pragma once
// Short visual effects: objects that remove themselves after a while, and particle bursts.

#include <vector>

#include "engine/object.hpp"

namespace eng {

struct Material;

// Removes its object after `seconds` of game time (effects end themselves).
class Lifetime : public Component {
public:
    float seconds = 1;

protected:
    void onUpdate() override;

private:
    float age_ = 0;
};

// Fades the shapes of its object and children out over `duration` (ease-out), while the object
// grows from its scale to `scaleTo` times it. Pair with Lifetime to remove it afterwards.
class ShapeFade : public Component {
public:
    float duration = 0.3f;
    float scaleTo = 1;
    float delay = 0;

protected:
    void onStart() override;
    void onUpdate() override;

private:
    struct Entry {
        class Shape* shape;
        float alpha;
    };
    std::vector<Entry> shapes_;
    Vec3 scale0_{1, 1, 1};
    float age_ = 0;
};

// A burst of round particles thrown out from the object's position when it starts; each
// slows, falls, shrinks and fades over its life. Drawn by the renderer with the world shapes.
class ParticleBurst : public Component {
public:
    int count = 24;
    float speedMin = 2, speedMax = 6;   // world units per second
    float directionDeg = 90;            // centre of the spread
    float spreadDeg = 360;              // full cone angle
    float life = 0.6f;                  // seconds
    float sizeStart = 0.22f, sizeEnd = 0.02f;
    Color colorStart{1, 1, 1, 1};
    Color colorEnd{1, 1, 1, 0};
    Material* material = nullptr;       // when set, its colour tints colorStart and colorEnd
    float gravity = 0;                  // world units per second squared, downward
    float drag = 2;                     // fraction of speed lost per second
    bool glow = false;                  // soft-edged particles
    int order = 5;

    struct Particle {
        Vec2 pos, vel;
        float age = 0, life = 1, size = 0.1f;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    float progress(const Particle& p) const { return p.life > 0 ? p.age / p.life : 1; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    std::vector<Particle> particles_;
};

} // namespace eng
