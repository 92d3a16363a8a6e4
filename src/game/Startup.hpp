#pragma once
// The start-up scene's one behaviour: fixes the frame rate, keeps the launch counters, asks the
// reminder sender to schedule the next reminders and loads the game scene.

#include "engine/object.hpp"

namespace zentrik {

class Startup : public eng::Behaviour {
public:
    // Loads the game scene (index 1). Reached through a delayed call by name.
    void StartGame();

protected:
    void onStart() override;
};

} // namespace zentrik
