/*
 * Moves a value one time step towards a target with a critically damped spring whose velocity the
 * caller keeps between calls; the scalar overload runs the vector one on the x axis, so both share
 * one speed limit and overshoot rule.
 */
#include "engine/math.hpp"

#include <limits>

namespace eng {

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    Vec3 change = current - target;
    const Vec3 originalTarget = target;
    if (maxSpeed >= 0) {
        // With maxSpeed 10 and smoothTime 0.3, a gap longer than 3 is treated as 3.
        const float maxChange = maxSpeed * smoothTime;
        const float len = change.length();
        if (len > maxChange && len > 0) change = change * (maxChange / len);
    }
    target = current - change;

    const Vec3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * e;
    Vec3 out = target + (change + temp) * e;

    // No overshoot: a result past the target lands on it with zero velocity.
    const Vec3 toTarget = originalTarget - current;
    const Vec3 past = out - originalTarget;
    if (toTarget.x * past.x + toTarget.y * past.y + toTarget.z * past.z > 0) {
        out = originalTarget;
        velocity = (out - originalTarget) * (1.0f / std::max(dt, std::numeric_limits<float>::min()));
    }
    return out;
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    Vec3 v{velocity, 0, 0};
    const Vec3 r = smoothDamp(Vec3{current, 0, 0}, Vec3{target, 0, 0}, v, smoothTime, maxSpeed, dt);
    velocity = v.x;
    return r.x;
}

} // namespace eng
