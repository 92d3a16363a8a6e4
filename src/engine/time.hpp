#pragma once
// Frame time, fixed step, game clock and time scale.

#include <cstdint>

namespace eng {

struct Time {
    // Game clock: scaled seconds since the application started. Stops at time scale 0.
    double clock = 0;
    // Scaled duration of the current frame (0 at time scale 0). Inside fixed-step hooks this
    // reads the fixed step, as behaviours expect there.
    float deltaTime = 0;
    // Scaled duration of the current frame, wherever it is read.
    float frameDelta = 0;
    // Real duration of the frame (clamped), before the time scale.
    float unscaledDelta = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    // Largest real frame duration taken into account; longer stalls are cut to it.
    float maxDelta = 1.0f / 3.0f;
    // Frames per second the loop aims for when a window is shown; -1 for the display's rate.
    int targetFrameRate = -1;
    std::uint64_t frameCount = 0;
    double realtime = 0;
    bool inFixedStep = false;
};

} // namespace eng
